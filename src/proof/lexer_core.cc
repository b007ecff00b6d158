#include "proof/lexer_core.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kempt::proof {

LexerCore::LexerCore(ByteSource* source, std::string_view text, const TokenRules& rules)
    : source_(source),
      rules_(rules),
      joinsStrings_(rules.wrapAllowances && JoinedLiteralsAreOneConstant(rules.dialect)),
      commentsNest_(CommentsNest(rules.dialect)),
      text_(text),
      inText_(source == nullptr),
      buffer_(new char[kInputSize + kPadding]),
      out_(new char[kChunkSize + kInputSize + kPadding]) {
  in_ = buffer_.get();
  std::memset(buffer_.get(), 0, kPadding);
  lineMarks_.reserve(1024);
}

// ---- Input ----

// The next block in the text itself, when there is one: it ends before a line feed that has
// kPadding bytes of the text after it. The line feed ends every run of blanks or word letters
// there as a 0 would, and every read a few bytes past the block stays inside the text.
bool LexerCore::MoveWindow() {
  const std::size_t from = base_ + pos_;
  if (text_.size() < kPadding) return false;
  const std::size_t last = std::min(from + kInputSize, text_.size() - kPadding);
  const std::size_t grown = base_ + end_ + 1;  // the block has to take in at least one byte more
  for (std::size_t cut = last; cut >= grown && cut > from; --cut) {
    if (text_[cut] == '\n') {
      in_ = text_.data() + from;
      base_ = from;
      end_ = cut - from;
      pos_ = 0;
      return true;
    }
  }
  return false;
}

std::size_t LexerCore::ReadSource(char* buffer, std::size_t capacity, Status* error) {
  if (source_ != nullptr) return source_->Read(buffer, capacity, error);
  const std::size_t count = std::min(capacity, text_.size() - textRead_);
  if (count == 0) return 0;  // an empty text may have no bytes at all to point to
  std::memcpy(buffer, text_.data() + textRead_, count);
  textRead_ += count;
  return count;
}

bool LexerCore::Refill() {
  if (sourceDone_) return false;
  if (inText_) {
    if (MoveWindow()) return true;
    // The rest of the text is read into the lexer's block, with zeros after it.
    inText_ = false;
    const std::size_t kept = end_ - pos_;
    if (kept > 0) std::memcpy(buffer_.get(), in_ + pos_, kept);
    textRead_ = base_ + end_;
    base_ += pos_;
    end_ = kept;
    pos_ = 0;
    in_ = buffer_.get();
  }
  if (pos_ > 0) {
    std::memmove(buffer_.get(), in_ + pos_, end_ - pos_);
    base_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == kInputSize) return true;
  Status error = 0;
  std::size_t got = ReadSource(buffer_.get() + end_, kInputSize - end_, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
  }
  end_ += got;
  // Ends every run of blanks or word letters at the end of the block, and reads as the
  // missing bytes wherever a decision looks ahead past it.
  std::memset(buffer_.get() + end_, 0, kPadding);
  return got != 0;
}

// ---- Output ----

void LexerCore::FlushPendingPlus() {
  between_.pendingPlus = false;
  if (log_ != nullptr) {
    log_->push_back({chunkOffset_ + outSize_, pendingPlusRaw_, pendingPlusLine_, kSymbolToken});
  }
  Emit(kSymbolToken);
  Emit('+');
  between_.lastKind = kSymbolToken;
}

void LexerCore::NewLine() {
  ++line_;
  MarkLine(chunkOffset_ + outSize_, line_);
}

void LexerCore::Note(std::string_view what, std::uint32_t line) {
  if (note_.empty()) note_ = "line " + std::to_string(line) + ": " + std::string(what);
}

// Another dialect's operator of two bytes (+=, **, ...).
__attribute__((noinline)) void LexerCore::NoteOperator(char c, char next, std::uint32_t line) {
  const char text[] = {c, next, ' ', 'i', 'n', ' ', 'c', 'o', 'd', 'e'};
  Note(std::string_view(text, sizeof text), line);
}

std::string_view LexerCore::Fill() {
  chunkOffset_ += outSize_;
  outSize_ = 0;
  lineMarks_.clear();
  chunkFirstLine_ = line_;
  while (state_ != State::Ended && Room() >= 2 * kMargin) Step();
  return {out_.get(), outSize_};
}

std::uint32_t LexerCore::LineAt(std::uint64_t offset) const {
  auto after = std::upper_bound(
      lineMarks_.begin(), lineMarks_.end(), offset,
      [](std::uint64_t value, const LineMark& mark) { return value < mark.offset; });
  return after == lineMarks_.begin() ? chunkFirstLine_ : (after - 1)->line;
}

std::size_t LexerCore::ReadTail(char* buffer, std::size_t capacity) {
  if (pos_ < end_) {
    std::size_t count = std::min(capacity, end_ - pos_);
    std::memcpy(buffer, in_ + pos_, count);
    pos_ += count;
    return count;
  }
  if (sourceDone_) return 0;
  if (inText_) {
    // The text goes on after the block.
    inText_ = false;
    textRead_ = base_ + end_;
  }
  Status error = 0;
  std::size_t got = ReadSource(buffer, capacity, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
  }
  return got;
}

void LexerCore::EndText() {
  if (between_.pendingPlus) FlushPendingPlus();
  state_ = State::Ended;
}

}  // namespace kempt::proof
