#include "shell/line_ends.h"

#include <cstring>
#include <memory>

#include "platform/text_bytes.h"

namespace kempt {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The one place --eol is decided.
bool WritesLf(EolMode mode, bool sourceHoldsCr) {
  switch (mode) {
    case EolMode::Crlf:
      return false;
    case EolMode::Lf:
      return true;
    case EolMode::Keep:
      return !sourceHoldsCr;
  }
  return false;
}

}  // namespace

bool WritesLf(EolMode mode, std::string_view source) {
  return WritesLf(mode, mode == EolMode::Keep && source.find('\r') != std::string_view::npos);
}

Status WritesLf(EolMode mode, FileSystem& files, const std::string& path, bool* lf) {
  if (mode != EolMode::Keep) {
    *lf = WritesLf(mode, false);
    return 0;
  }
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(path, &status);
  if (status != 0) return status;
  bool holdsCr = false;
  char buffer[kBlock];
  while (std::size_t count = input->Read(buffer, sizeof buffer, &status)) {
    if (std::memchr(buffer, '\r', count) != nullptr) {
      holdsCr = true;
      break;
    }
  }
  if (status != 0) return status;
  *lf = WritesLf(mode, holdsCr);
  return input->Close();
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
      converted_ += '\r';
    }
    if (c == kEndOfFileMark) {
      ++endOfFileBytesHeld_;
      continue;
    }
    // Text after them: they were not the end.
    converted_.append(endOfFileBytesHeld_, kEndOfFileMark);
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

Status CopyWithLfLineEndsBeforeMark(KeptTail& tail) {
  LfLineEnds converted(tail.sink());
  std::unique_ptr<char[]> block(new char[kBlock]);
  Status status = 0;
  bool atTail = false;
  while (std::size_t got = tail.source().Read(block.get(), kBlock, &status)) {
    if (atTail) continue;  // read on all the same: the tail is judged as a whole
    const void* mark = std::memchr(block.get(), kEndOfFileMark, got);
    std::size_t text = mark == nullptr
                           ? got
                           : static_cast<std::size_t>(static_cast<const char*>(mark) - block.get());
    atTail = mark != nullptr;
    if (text > 0 && !converted.Write(block.get(), text, &status)) return status;
  }
  if (status != 0) return status;
  converted.Finish(&status);
  return status;
}

std::string WithLfLineEndsBeforeMark(std::string_view text) {
  MemorySource source(text);
  MemorySink sink;
  KeptTail tail(source, sink);
  // Nothing in memory fails to be read or written.
  if (CopyWithLfLineEndsBeforeMark(tail) == 0) tail.Finish(text);
  return sink.TakeText();
}

}  // namespace kempt
