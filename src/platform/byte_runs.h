// Runs of bytes handled eight or more at a time: counting the blanks that begin a text and
// moving a short run with fixed-size loads and stores. Both passes of the formatter meet
// such runs at every line start and every piece; a call of the C library per run would
// cost more than the run.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text_bytes.h"

namespace kempt {

/// How many blanks begin `text`, counted eight at a time. The blanks must end in a byte
/// that is no blank (a text's 0x1A mark will do), with 7 bytes behind it that may be read.
inline std::size_t CountBlanks(const char* text) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  for (std::size_t count = 0;; count += 8) {
    std::uint64_t notBlank = Load8(text + count) ^ kEightBlanks;
    if (notBlank != 0) {
      // The first byte that is no blank is the lowest in memory: the low end of the number
      // on a little-endian machine, the high end on a big-endian one.
      int bits = std::endian::native == std::endian::little ? std::countr_zero(notBlank)
                                                            : std::countl_zero(notBlank);
      return count + static_cast<std::size_t>(bits) / 8;
    }
  }
}

/// Moves `count` bytes; the two ranges may overlap. Most pieces and words are short: up to
/// 16 bytes are moved as two overlapping loads and then two stores of a fixed size, with no
/// call.
inline void MoveBytes(char* to, const char* from, std::size_t count) {
  if (count > 16) {
    std::memmove(to, from, count);
  } else if (count >= 8) {
    std::uint64_t head = Load8(from), tail = Load8(from + count - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    std::uint32_t head = Load4(from), tail = Load4(from + count - 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 4, &tail, 4);
  } else if (count > 0) {
    char first = from[0], middle = from[count / 2], last = from[count - 1];
    to[0] = first;
    to[count / 2] = middle;
    to[count - 1] = last;
  }
}

}  // namespace kempt
