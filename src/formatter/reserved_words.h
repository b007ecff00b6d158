// Telling a reserved word from an identifier: the reserved words of block_words.h by the
// hash the word scan makes as it reads a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keywords/word_key.h"

namespace kempt {

/// The reserved words (kBlockWords of block_words.h) by the dictionary's key hash, so that a word
/// hashed once is told by one or two probes: most identifiers meet a free slot at once.
struct ReservedWordIndex {
  static constexpr std::size_t kSlots = 1024;  // a power of two, twenty times the rows
  static constexpr std::size_t kMaxRows = 64;
  static constexpr std::size_t kKeyBytes = 16;  // the longest word and its last chunk's zeros

  struct Row {
    char key[kKeyBytes] = {};  // the word in upper case, zero-filled
    std::uint8_t length = 0;
    bool movesBlocks = false;  // the word opens or closes blocks, or starts assembler code
  };

  std::uint8_t slots[kSlots] = {};  // 0 (free) or row + 1
  Row rows[kMaxRows];
};

extern const ReservedWordIndex kReservedWordIndex;

/// The row + 1 of a reserved word of kReservedWordIndex; 0 for an identifier.
inline std::size_t FindReservedWord(const WordKey& word) {
  constexpr std::size_t kMask = ReservedWordIndex::kSlots - 1;
  for (std::size_t slot = word.hash & kMask;; slot = (slot + 1) & kMask) {
    std::size_t found = kReservedWordIndex.slots[slot];
    if (found == 0) return 0;
    const ReservedWordIndex::Row& row = kReservedWordIndex.rows[found - 1];
    if (row.length == word.length && SamePaddedKey(word, row.key)) return found;
  }
}

/// Whether an upper-case word is a reserved word of the language.
bool IsReservedWord(std::string_view upperWord);

}  // namespace kempt
