#include "formatter/word_handler.h"

#include "formatter/block_stack.h"
#include "formatter/block_words.h"
#include "formatter/lexical_rules.h"

namespace kempt {
namespace {

/// The row + 1 of a word of letters and '_' in any case among the file's dialect's words,
/// with `after` behind it; 0 for an identifier.
std::size_t Classify(const FormatterState& state, const WordKey& word, char after) {
  std::size_t found = FindReservedWord(state.reservedWords, word);
  return IsReservedWordBefore(found != 0, after) ? found : 0;
}

/// Whether the row + 1 `found` is a word Borland Pascal reserves: the rules that read the
/// text take every other word as a name.
bool IsReserved(const FormatterState& state, std::size_t found) {
  return found != 0 && !state.reservedWords.rows[found - 1].name;
}

/// Whether a word that a '^' begins (^Integer, ^Ato) leaves what follows it as a reserved
/// word would: when its letters but the first are one.
bool CaretWordRestIsReserved(const FormatterState& state, std::string_view text) {
  return IsReserved(state, Classify(state, MakeWordKey(text.substr(1)), state.currentChar));
}

/// Whether the word is the X of a control character ^X: a single letter right after a '^'
/// that starts one. Such a letter is copied as it is.
bool IsControlCharacterLetter(const FormatterState& state, const WordKey& word) {
  return state.tokenBefore == TokenBefore::CaretLetter && word.length == 1 &&
         !IsDigit(state.currentChar);
}

/// Whether the digits in front of the word are those of a character code (#13) or the X of a
/// control character (^1), which end where the word begins, unlike a number (1end, $0end).
/// The word begins a piece, so they have been written.
bool AfterCharacterCode(const FormatterState& state) {
  std::size_t back = 0;
  while (IsDigit(state.RecentBack(back))) ++back;
  char before = state.RecentBack(back);
  return before == '#' ||
         (before == '^' && back == 1 && state.tokenBefore == TokenBefore::Constant);
}

}  // namespace

namespace word_handler {

void HandleTakenWord(FormatterState& state, std::string_view text) {
  WordKey word = MakeWordKey(text);
  if (IsControlCharacterLetter(state, word)) {
    state.lineText += word.View();
    state.tokenBefore = TokenBefore::Constant;
    return;
  }
  std::size_t found = Classify(state, word, state.currentChar);
  // The X of a control character glues nothing to the word after it (^$do); digits are
  // told apart by AfterCharacterCode (^1do, but ^12do).
  char before = state.charBeforeWord;
  if (state.tokenBefore == TokenBefore::Constant && !IsDigit(before)) before = 0;
  WordGlue glue = GlueInFront(before, word.text[0], IsDigit(before) && !AfterCharacterCode(state));
  bool caretWord = state.tokenBefore == TokenBefore::CaretLetter;
  NoteWord(state, caretWord ? CaretWordRestIsReserved(state, text) : IsReserved(state, found),
           glue);
  if (IsEscapedName(before, state.asmDepth != 0, state.options.dialect)) {
    state.lineText += word.View();  // &end: a name spelt as written
  } else {
    WriteWord(state, word);
  }
  if (found != 0 && state.reservedWords.rows[found - 1].movesBlocks) {
    kempt::MoveBlocks(state, BlockWordOfRow(found - 1), glue);
  }
}

void MoveBlocks(FormatterState& state, std::size_t found) {
  if (!IsReserved(state, found)) state.tokenBefore = TokenBefore::Operand;
  kempt::MoveBlocks(state, BlockWordOfRow(found - 1), WordGlue::None);
}

}  // namespace word_handler
}  // namespace kempt
