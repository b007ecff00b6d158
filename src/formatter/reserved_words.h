// Telling a reserved word from an identifier: the reserved words of block_words.h by the
// hash the word scan makes as it reads a word, one index for each dialect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keywords/word_key.h"
#include "platform/dialect.h"

namespace kempt {

/// The words of a dialect that are reserved or move blocks (kBlockWords and the dialect's
/// rows of kDialectBlockWords in block_words.h) by the dictionary's key hash, so that a
/// word hashed once is told by one or two probes: most identifiers meet a free slot at once.
/// Rows are numbered alike in every dialect's index (BlockWordOfRow), and a row a dialect
/// does not know is in none of its slots.
struct ReservedWordIndex {
  static constexpr std::size_t kSlots = 1024;  // a power of two, ten times the rows
  static constexpr std::size_t kMaxRows = 96;
  static constexpr std::size_t kKeyBytes = 16;  // the longest word and its last chunk's zeros

  struct Row {
    char key[kKeyBytes] = {};  // the word in upper case, zero-filled
    std::uint8_t length = 0;
    bool movesBlocks = false;  // the word opens or closes blocks, or starts assembler code
    bool name = false;         // a word Borland Pascal does not reserve: a name to the
                               // rules that read the text (a '^' after it is a pointer)
  };

  std::uint8_t slots[kSlots] = {};  // 0 (free) or row + 1
  Row rows[kMaxRows];
};

/// The index of Borland Pascal's fifty reserved words.
extern const ReservedWordIndex kReservedWordIndex;

/// The index of a dialect: Borland Pascal's words and the dialect's own.
const ReservedWordIndex& ReservedWordsOf(Dialect dialect);

/// The row + 1 of a word of `index`; 0 for an identifier.
inline std::size_t FindReservedWord(const ReservedWordIndex& index, const WordKey& word) {
  constexpr std::size_t kMask = ReservedWordIndex::kSlots - 1;
  for (std::size_t slot = word.hash & kMask;; slot = (slot + 1) & kMask) {
    std::size_t found = index.slots[slot];
    if (found == 0) return 0;
    const ReservedWordIndex::Row& row = index.rows[found - 1];
    if (row.length == word.length && SamePaddedKey(word, row.key)) return found;
  }
}

/// Whether an upper-case word is a reserved word of Borland Pascal.
bool IsReservedWord(std::string_view upperWord);

}  // namespace kempt
