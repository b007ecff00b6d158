// What the first pass tells the wrap pass: the indentation the last pass gives a line that
// the wrap pass starts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kempt {

/// The indentation a line would get from the formatting rules if it began at a point of
/// the first pass's output: the rules' block there, or outside blocks the indentation of
/// the line the point is on. The first pass notes it where it changes; the wrap pass, which
/// reads that output, asks it at each break it puts in, so that it measures the line it
/// starts where the last pass, reading the same tokens, writes it. Without notes (a wrap
/// pass run by itself) every answer is 0.
class BreakIndents {
 public:
  /// Forgets every note; `noting`: the pass about to run notes (a wrap pass follows it).
  void Start(bool noting) {
    notes_.clear();
    opens_.clear();
    closes_.clear();
    noting_ = noting;
    last_ = kNone;
  }

  /// The notes are complete: from now on they are only asked.
  void StopNoting() { noting_ = false; }

  bool Noting() const { return noting_; }

  /// A line that begins at output offset `offset` or later (up to the next note) gets
  /// `indent`. Offsets never decrease; of two notes at one offset the later counts.
  void Note(std::size_t offset, std::uint8_t indent) {
    if (indent == last_) return;
    last_ = indent;
    notes_.push_back(offset << 8 | indent);
  }

  /// A block opens at output offset `offset` on a line indented by `lineIndent`, and its
  /// lines are indented from that line: begun by a line the wrap pass starts deeper, the
  /// block's lines go deeper with it.
  void NoteOpen(std::size_t offset, std::uint8_t lineIndent) {
    opens_.push_back(offset << 8 | lineIndent);
  }

  /// A closing word at output offset `offset`: moved to a line of its own, it takes what
  /// follows it to its block's indentation.
  void NoteClose(std::size_t offset) { closes_.push_back(offset); }

  /// Whether a block opens at an offset from `from` up to `to` (not included) on a line
  /// indented by `lineIndent`, with no closing word from `from` up to it.
  bool OpensBetween(std::size_t from, std::size_t to, std::uint8_t lineIndent) const {
    auto at = std::lower_bound(opens_.begin(), opens_.end(), std::uint64_t{from} << 8);
    for (; at != opens_.end() && (*at >> 8) < to; ++at) {
      if (static_cast<std::uint8_t>(*at) != lineIndent) continue;
      auto close = std::lower_bound(closes_.begin(), closes_.end(), from);
      return close == closes_.end() || *close > (*at >> 8);
    }
    return false;
  }

  /// The indentation of a line that begins at offset `at` of the noted output.
  std::uint8_t At(std::size_t at) const {
    // The last note at `at` or before: the notes after it have an offset, shifted up, of
    // more than `at` << 8 | 255.
    auto after = std::upper_bound(notes_.begin(), notes_.end(), std::uint64_t{at} << 8 | 255);
    return after == notes_.begin() ? 0 : static_cast<std::uint8_t>(after[-1]);
  }

 private:
  static constexpr unsigned kNone = 256;  // no indentation noted yet

  std::vector<std::uint64_t> notes_;  // the offset, shifted up 8 bits, and the indentation
  std::vector<std::size_t> closes_;   // the offsets of closing words
  std::vector<std::uint64_t> opens_;  // the offset, shifted up 8 bits, and the line's indentation
  bool noting_ = false;
  unsigned last_ = kNone;
};

}  // namespace kempt
