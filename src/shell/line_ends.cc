#include "shell/line_ends.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text_bytes.h"
#include "proof/token_proof.h"

namespace kempt {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The first CR or LF in [from, to), or `to`.
const char* FindLineEnd(const char* from, const char* to) {
  const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(to - from));
  const char* end = lf == nullptr ? to : static_cast<const char*>(lf);
  const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
  return cr == nullptr ? end : static_cast<const char*>(cr);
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

// Text of one line, without its line end: written up to its last blank or tab, which are
// held until more text follows on the line. A 0x1A (in a pass's output only at its end) is
// held the same way, byte by byte.
void UnixTextSink::TakeLineText(const char* from, const char* to) {
  if (std::memchr(from, kEndOfFileMark, static_cast<std::size_t>(to - from)) != nullptr) {
    for (const char* p = from; p < to; ++p) {
      if (*p == kEndOfFileMark) {
        ++endOfFileMarksHeld_;
        continue;
      }
      anyText_ = true;
      if (endOfFileMarksHeld_ > 0) WriteHeld();  // they were not the end
      if (IsBlank(*p)) {
        blanksHeld_ += *p;
      } else {
        WriteHeld();
        converted_ += *p;
      }
    }
    return;
  }
  anyText_ = true;
  if (endOfFileMarksHeld_ > 0) WriteHeld();
  const char* text = to;
  while (text > from && IsBlank(text[-1])) --text;
  if (text > from) {
    WriteHeld();
    converted_.append(from, static_cast<std::size_t>(text - from));
  }
  blanksHeld_.append(text, static_cast<std::size_t>(to - text));
}

bool UnixTextSink::Write(const char* data, std::size_t size, std::uint16_t* error) {
  converted_.clear();
  const char* const end = data + size;
  for (const char* p = data; p < end;) {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (*p == '\n') {  // the second half of a CR LF
        ++p;
        continue;
      }
    }
    const char* lineEnd = FindLineEnd(p, end);
    if (lineEnd > p) TakeLineText(p, lineEnd);
    if (lineEnd == end) break;
    if (endOfFileMarksHeld_ > 0) WriteHeld();
    blanksHeld_.clear();
    ++lineEndsHeld_;
    anyText_ = true;
    afterCarriageReturn_ = *lineEnd == '\r';
    p = lineEnd + 1;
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
  const std::size_t mark = std::min(text.find(kEndOfFileMark), text.size());
  MemorySink sink;
  sink.Reserve(mark + 1);
  UnixTextSink converted(sink);
  Status error = 0;  // nothing in memory fails to be written
  converted.Write(text.data(), mark, &error);
  converted.Finish(&error);
  std::string written = sink.TakeText();
  // As KeptTail keeps it.
  const std::string_view tail = text.substr(mark);
  if (HoldsKeptText(tail.data(), tail.size())) written += tail;
  return written;
}

}  // namespace kempt
