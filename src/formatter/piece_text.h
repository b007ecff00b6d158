// The writer's output buffer, with the piece being assembled at its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/byte_runs.h"

namespace kempt {

/// The writer's output buffer. It holds the kept tail of what was flushed, what was
/// written since, and at its end the piece being assembled: the piece's bytes are put
/// where they will be written, so that they are copied only once more, to the sink. The
/// members a rule uses (size, [], back, +=) speak of the piece alone. It is kept as
/// pointers, which save the base's load in every byte put into the piece.
class PieceText {
 public:
  std::size_t size() const { return end_ - start_; }
  bool empty() const { return end_ == start_; }
  char operator[](std::size_t i) const { return start_[i]; }
  char back() const { return end_[-1]; }
  char& back() { return end_[-1]; }
  std::string_view view() const { return {start_, size()}; }

  void clear() { end_ = start_; }
  void push_back(char c) {
    if (end_ == limit_) Grow(1);
    *end_++ = c;
  }
  PieceText& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void append(const char* text, std::size_t count) {
    if (static_cast<std::size_t>(limit_ - end_) < count) Grow(count);
    MoveBytes(end_, text, count);
    end_ += count;
  }
  PieceText& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  PieceText& operator=(std::string_view text) {
    clear();
    return *this += text;
  }

 private:
  friend class LineWriter;
  friend class RecentText;

  /// Empties the whole buffer; makes it at the first call, with room for `capacity` bytes,
  /// and WrittenFull true from `full` bytes of written text on.
  void Reset(std::size_t capacity, std::size_t full);
  /// The written text the buffer holds.
  std::size_t Written() const { return start_ - data_.get(); }
  /// Whether the written text has reached the size given to Reset.
  bool WrittenFull() const { return start_ >= full_; }
  /// Makes room for `count` more bytes at the end.
  void Grow(std::size_t count);
  /// Moves the piece's bytes from `offset` on by `count` bytes, and returns where the
  /// gap begins, for the caller to fill.
  char* OpenGap(std::size_t offset, std::size_t count);
  /// Puts CR LF, when `lineBreak`, and `blanks` blanks in front of the piece, as OpenGap
  /// and a fill would. Most pieces are short, and so are most prefixes: the piece's first
  /// kHead bytes are kept aside while the prefix is written with stores of 16 bytes, which
  /// may reach into their place, and are then put behind it; the bytes behind a shorter
  /// piece go along. Only a longer piece's bytes behind its head are moved as such.
  void PutInFront(bool lineBreak, std::size_t blanks) {
    std::size_t prefix = (lineBreak ? 2 : 0) + blanks;
    if (static_cast<std::size_t>(limit_ - end_) < prefix + kHead) Grow(prefix + kHead);
    std::size_t size = end_ - start_;
    char* at = start_;
    char head[kHead];
    std::memcpy(head, at, kHead);
    if (size > kHead) std::memmove(at + kHead + prefix, at + kHead, size - kHead);
    char* fill = at;
    if (lineBreak) {
      fill[0] = '\r';
      fill[1] = '\n';
      fill += 2;
    }
    // Two stores cover most indentations. The blanks begin no further in than the prefix
    // is long, so what the stores put behind the prefix lies in the head's place.
    std::memcpy(fill, kBlanks.data(), kBlanks.size());
    std::memcpy(fill + kBlanks.size(), kBlanks.data(), kBlanks.size());
    for (fill += 2 * kBlanks.size(); fill < at + prefix; fill += kBlanks.size()) {
      std::memcpy(fill, kBlanks.data(), kBlanks.size());
    }
    std::memcpy(at + prefix, head, kHead);
    end_ += prefix;
  }
  /// The piece becomes written text; the next piece begins empty behind it.
  void Commit() { start_ = end_; }
  /// Keeps only the last `kept` bytes of the written text, and the piece behind them.
  void DropWrittenBefore(std::size_t kept);

  static constexpr std::size_t kHead = 32;
  static constexpr std::array<char, 16> kBlanks = [] {
    std::array<char, 16> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  static_assert(kHead >= 2 * kBlanks.size(), "the head covers what the first stores put behind it");

  std::unique_ptr<char[]> data_;
  char* limit_ = nullptr;  // the end of the room
  char* full_ = nullptr;   // WrittenFull from here on
  char* start_ = nullptr;  // where the piece begins: the end of the written text
  char* end_ = nullptr;
};

}  // namespace kempt
