#include "shell/line_ends.h"

#include <array>
#include <cstring>
#include <memory>

#include "platform/text_bytes.h"

namespace kempt {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// The bytes UnixTextSink looks at one by one; a run of any others is copied whole.
constexpr std::array<bool, 256> kHeldBytes = [] {
  std::array<bool, 256> held{};
  for (char c : {' ', '\t', '\r', '\n', kEndOfFileMark}) held[static_cast<unsigned char>(c)] = true;
  return held;
}();

bool IsHeld(char c) {
  return kHeldBytes[static_cast<unsigned char>(c)];
}

}  // namespace

// The one place --eol is decided.
bool WritesUnixText(EolMode mode, bool sourceHoldsCr) {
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

bool WritesUnixTextFor(EolMode mode, std::string_view source) {
  return WritesUnixText(mode, mode == EolMode::Keep && source.find('\r') != std::string_view::npos);
}

// What was held back turns out to stand before more text: written as it came.
void UnixTextSink::WriteHeld() {
  converted_.append(lineEndsHeld_, '\n');
  converted_ += blanksHeld_;
  converted_.append(endOfFileMarksHeld_, kEndOfFileMark);
  lineEndsHeld_ = 0;
  blanksHeld_.clear();
  endOfFileMarksHeld_ = 0;
}

bool UnixTextSink::Write(const char* data, std::size_t size, std::uint16_t* error) {
  converted_.clear();
  const char* const end = data + size;
  for (const char* p = data; p < end;) {
    const char c = *p;
    const bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = false;
    if (endOfFileMarksHeld_ > 0 && c != kEndOfFileMark) WriteHeld();  // they were not the end
    if (!IsHeld(c)) {
      const char* run = p + 1;
      while (run < end && !IsHeld(*run)) ++run;
      WriteHeld();
      converted_.append(p, static_cast<std::size_t>(run - p));
      anyText_ = true;
      p = run;
      continue;
    }
    switch (c) {
      case '\n':
        if (afterCarriageReturn) break;  // the second half of a CR LF
        [[fallthrough]];
      case '\r':
        blanksHeld_.clear();
        ++lineEndsHeld_;
        afterCarriageReturn_ = c == '\r';
        anyText_ = true;
        break;
      case kEndOfFileMark:
        ++endOfFileMarksHeld_;
        break;
      default:  // a blank or a tab
        blanksHeld_ += c;
        anyText_ = true;
        break;
    }
    ++p;
  }
  return converted_.empty() || next_.Write(converted_.data(), converted_.size(), error);
}

bool UnixTextSink::Finish(std::uint16_t* error) {
  lineEndsHeld_ = 0;
  blanksHeld_.clear();
  endOfFileMarksHeld_ = 0;
  afterCarriageReturn_ = false;
  return !anyText_ || next_.Write("\n", 1, error);
}

Status CopyAsUnixText(KeptTail& tail) {
  UnixTextSink converted(tail.sink());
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

std::string AsUnixText(std::string_view text) {
  MemorySource source(text);
  MemorySink sink;
  sink.Reserve(text.size() + 1);
  KeptTail tail(source, sink);
  // Nothing in memory fails to be read or written.
  if (CopyAsUnixText(tail) == 0) tail.Finish(text);
  return sink.TakeText();
}

}  // namespace kempt
