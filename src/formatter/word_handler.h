// The formatting pass's handling of a word. The common word, an identifier or a reserved
// word that moves no block, is handled inline where the pass meets it, at the cost of no
// call; every other word goes out of line, to the block rules of block_stack.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "keywords/dictionary.h"
#include "keywords/word_key.h"

namespace kempt {

/// The reserved words (the table of block words in block_stack.cc) by the dictionary's key
/// hash, so that a word hashed once is told by one or two probes: most identifiers meet a
/// free slot at once.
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

namespace word_handler {

/// Handles any word just taken, `text` as the source has it, the look-ahead behind it read.
void HandleTakenWord(FormatterState& state, std::string_view text);

/// Opens, closes or pops blocks for the reserved word of row + 1 `found`, written as the
/// first word of its piece with nothing glued to it in front.
void MoveBlocks(FormatterState& state, std::size_t found);

}  // namespace word_handler

/// Takes the word that begins at the look-ahead and writes it, as the source has it, or its
/// display form, into the piece, and opens, closes or pops blocks for it.
[[gnu::always_inline]] inline void HandleWord(FormatterState& state) {
  WordKey word = state.TakeBufferedWord();
  if (word.length == 0) [[unlikely]] {
    word_handler::HandleTakenWord(state, state.TakeWord().View());
    return;
  }
  // A word after a '^' or after a number (it may be the letters of $FF), or glued to
  // digits or a prefix in front (MayGlueWord), needs a closer look.
  if (state.tokenBefore == TokenBefore::CaretLetter || state.tokenBefore == TokenBefore::Number ||
      MayGlueWord(state.charBeforeWord)) [[unlikely]] {
    word_handler::HandleTakenWord(state, word.View());
    return;
  }
  std::size_t reserved = FindReservedWord(word);
  // The word is the token before what follows it.
  state.tokenBefore = reserved != 0 ? TokenBefore::Reserved : TokenBefore::Operand;
  const KeywordNode* known =
      state.options.convertKeywords ? FindWord(state.dictionary, word) : nullptr;
  // The display form has the word's length.
  state.lineText.append(known != nullptr ? known->displayForm : word.text, word.length);
  if (reserved != 0 && kReservedWordIndex.rows[reserved - 1].movesBlocks) [[unlikely]] {
    word_handler::MoveBlocks(state, reserved);
  }
}

}  // namespace kempt
