// The formatting pass's handling of a word. The common word, an identifier or a reserved
// word that moves no block, is handled inline where the pass meets it, at the cost of no
// call; every other word goes out of line, to word_handler.cc and the block rules of
// block_stack.cc. Both ways note and write a word with NoteWord and WriteWord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/lexical_rules.h"
#include "formatter/reserved_words.h"
#include "keywords/dictionary.h"
#include "keywords/word_key.h"

namespace kempt {

/// Notes the word, a reserved word or not, as the token before what follows it, `glue`
/// being what the character in front of it makes of it.
[[gnu::always_inline]] inline void NoteWord(RuleState& rules, bool reserved, WordGlue glue) {
  TokenBefore& token = rules.tokenBefore;
  switch (glue) {
    case WordGlue::NumberTail: {
      // Digits reach no handler, so the token before them is the one before the number or
      // the identifier they belong to.
      bool identifier = token == TokenBefore::Operand || token == TokenBefore::Reserved;
      token = identifier ? TokenBefore::Operand : TokenBefore::Number;  // x1y, or 1E5 and #$1B
      return;
    }
    case WordGlue::Name:
      token = TokenBefore::Operand;  // @Result, &end
      return;
    case WordGlue::HexDigits:
      if (token == TokenBefore::Number) return;  // the letters of $FF
      break;
    case WordGlue::None:
      break;
  }
  token = reserved ? TokenBefore::Reserved : TokenBefore::Operand;
}

/// Writes the word, or its display form where the file's dialect knows it, into the piece.
[[gnu::always_inline]] inline void WriteWord(FormatterState& state, const WordKey& word) {
  const KeywordNode* known =
      state.options.convertKeywords ? FindWord(state.dictionary, word) : nullptr;
  bool convert = known != nullptr && (known->dialects & state.dialectBit) != 0;
  // The display form has the word's length.
  state.lineText.append(convert ? known->displayForm : word.text, word.length);
}

namespace word_handler {

/// Handles any word just taken, `text` as the source has it, the look-ahead behind it read.
void HandleTakenWord(FormatterState& state, std::string_view text);

/// Opens, closes or pops blocks for the reserved word of row + 1 `found` of the file's
/// dialect, written as the first word of its piece with nothing glued to it in front; a
/// word Borland Pascal does not reserve is noted as a name.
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
  std::size_t reserved = FindReservedWord(state.reservedWords, word);
  if (!IsReservedWordBefore(reserved != 0, state.currentChar)) reserved = 0;
  // A word of a later dialect is noted as a name here: word_handler::MoveBlocks tells.
  NoteWord(state, reserved != 0, WordGlue::None);
  WriteWord(state, word);
  if (reserved != 0 && state.reservedWords.rows[reserved - 1].movesBlocks) [[unlikely]] {
    word_handler::MoveBlocks(state, reserved);
  }
}

}  // namespace kempt
