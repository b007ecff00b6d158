/*
 * Chooses between CR LF and LF and filters a pass's output down to LF. A CR or a run of 0x1A bytes
 * is held back until the next byte shows what it was, and that state lasts from one Write to the
 * next, so a CR LF split over two writes still becomes one LF. Finish settles what is held at the
 * end.
 */
#include "shell/line_ends.h"

namespace kempt {
namespace {

constexpr char kEndOfFile = 0x1A;

}  // namespace

bool WritesLf(EolMode mode, std::string_view source) {
  switch (mode) {
    case EolMode::Crlf:
      return false;
    case EolMode::Lf:
      return true;
    case EolMode::Keep:
      // An empty source holds no CR either and so gets LF.
      return source.find('\r') == std::string_view::npos;
  }
  return false;
}

bool LfLineEnds::Write(const char* data, std::size_t size, std::uint16_t* error) {
  converted_.clear();
  for (std::size_t i = 0; i < size; ++i) {
    char c = data[i];
    if (carriageReturnHeld_) {
      carriageReturnHeld_ = false;
      if (c == '\n') {
        converted_ += '\n';
        continue;
      }
      // The held CR was no part of a line end. In CR CR LF the first CR is written here and the
      // second is dropped with its LF.
      converted_ += '\r';
    }
    if (c == kEndOfFile) {
      ++endOfFileBytesHeld_;
      continue;
    }
    // Text after them: they were not the end.
    converted_.append(endOfFileBytesHeld_, kEndOfFile);
    endOfFileBytesHeld_ = 0;
    if (c == '\r') {
      carriageReturnHeld_ = true;
    } else {
      converted_ += c;
    }
  }
  return converted_.empty() || next_.Write(converted_.data(), converted_.size(), error);
}

bool LfLineEnds::Finish(std::uint16_t* error) {
  // A held CR and held marks never occur together, as each one arriving releases the other.
  endOfFileBytesHeld_ = 0;
  if (!carriageReturnHeld_) return true;
  carriageReturnHeld_ = false;
  return next_.Write("\r", 1, error);
}

std::string WithLfLineEnds(std::string_view text) {
  MemorySink sink;
  LfLineEnds filter(sink);
  std::uint16_t error = 0;
  filter.Write(text.data(), text.size(), &error);
  filter.Finish(&error);
  return sink.TakeText();
}

}  // namespace kempt
