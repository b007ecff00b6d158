#include "formatter/source_reader.h"

#include <cstring>

#include "formatter/piece_text.h"

namespace kempt {
namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
// Behind the 0x1A that ends the read bytes, the buffer has room for the reads of
// CountBlanks and FindQuotedScanStop, which the passes make from any byte before it.
constexpr std::size_t kInputPadding = 15;

}  // namespace

void SourceReader::BindSource(ByteSource& source) {
  if (!inBuffer_) inBuffer_.reset(new char[kInputBufferSize + 1 + kInputPadding]);
  wordText_.clear();
  currentChar = 0;
  previousChar = 0;
  source_ = &source;
  inPosition_ = 0;
  inEnd_ = 0;
  bufferOffset_ = 0;
  MarkEnd();
  sourceExhausted_ = false;
  readFromSource_ = false;
  read_ = 0;
  readError_ = 0;
}

void SourceReader::ReadAtStop() {
  if (inPosition_ < inEnd_ || Refill()) {
    currentChar = inBuffer_[inPosition_++];
    readFromSource_ = true;
    if (currentChar == kEndOfFileMark) EndText();
  } else {
    currentChar = kEndOfFileMark;
    readFromSource_ = false;
  }
}

void SourceReader::TakeQuotedRun(PieceText& out) {
  while (!IsQuotedRunStop(currentChar) && !AtEnd()) {
    // The look-ahead and the bytes after it up to a stop are taken at once, the look-ahead
    // lying in front of them; the stop becomes the look-ahead, or, where a 0x1A stops the
    // scan, the byte before it does, and the read after that decides.
    const char* buffer = inBuffer_.get();
    std::size_t start = inPosition_;
    if (start == 0) {
      TakeChar(out);
      continue;
    }
    std::size_t last = start + FindQuotedScanStop(buffer + start);
    if (buffer[last] == kEndOfFileMark) --last;  // start <= last: AtEnd saw no 0x1A at start
    std::size_t count = last - start + 1;
    out.append(buffer + start - 1, count);
    previousChar = last > start ? buffer[last - 1] : currentChar;
    currentChar = buffer[last];
    inPosition_ = last + 1;
    read_ = static_cast<std::uint8_t>(read_ + count);
  }
}

WordKey SourceReader::TakeWordSlowly() {
  if (readFromSource_ && inPosition_ > 0) {
    std::size_t begin = inPosition_ - 1;
    std::size_t end = inPosition_;
    // The 0x1A at the buffer's end stops the scan.
    while (IsIdentifierLetter(inBuffer_[end])) ++end;
    if (end < inEnd_ || sourceExhausted_) {
      std::size_t length = end - begin;
      currentChar = inBuffer_[end - 1];
      inPosition_ = end;
      read_ = static_cast<std::uint8_t>(read_ + length - 1);
      ReadChar();  // the look-ahead behind the word
      return MakeWordKey({inBuffer_.get() + begin, length});
    }
  }
  wordText_.clear();
  TakeRun(
      wordText_, [](char c) { return !IsIdentifierLetter(c); }, false);
  return MakeWordKey(wordText_);
}

void SourceReader::MarkEnd() {
  inBuffer_[inEnd_] = kEndOfFileMark;
  // The scans that read past the 0x1A find bytes with a value there, not what the memory
  // held before the first read.
  std::memset(inBuffer_.get() + inEnd_ + 1, 0, kInputPadding);
}

bool SourceReader::Refill() {
  if (sourceExhausted_) return false;
  Status error = 0;
  std::size_t count = source_->Read(inBuffer_.get(), kInputBufferSize, &error);
  if (count == 0) {
    sourceExhausted_ = true;
    if (error != 0 && readError_ == 0) readError_ = error;
    return false;
  }
  bufferOffset_ += inEnd_;
  inPosition_ = 0;
  inEnd_ = count;
  MarkEnd();
  return true;
}

std::uint8_t SourceReader::ReadLineEnd() {
  if (currentChar == '\r') ReadChar();
  if (currentChar == '\n') ReadChar();
  return SkipBlanks();
}

}  // namespace kempt
