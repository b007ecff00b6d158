#include "formatter/word_handler.h"

#include "formatter/block_stack.h"
#include "formatter/block_words.h"
#include "formatter/lexical_rules.h"

namespace kempt {
namespace {

/// The row of a word of letters and '_' in any case, with `after` behind it, null for an
/// identifier.
const BlockWord* Classify(const WordKey& word, char after) {
  std::size_t found = FindReservedWord(word);
  return IsReservedWordBefore(found != 0, after) ? &kBlockWords[found - 1] : nullptr;
}

/// Whether a word that a '^' begins (^Integer, ^Ato) leaves what follows it as a reserved
/// word would: when its letters but the first are one.
bool CaretWordRestIsReserved(const FormatterState& state, std::string_view text) {
  return Classify(MakeWordKey(text.substr(1)), state.currentChar) != nullptr;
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
  const BlockWord* block = Classify(word, state.currentChar);
  // The X of a control character glues nothing to the word after it (^$do); digits are
  // told apart by AfterCharacterCode (^1do, but ^12do).
  char before = state.charBeforeWord;
  if (state.tokenBefore == TokenBefore::Constant && !IsDigit(before)) before = 0;
  WordGlue glue = GlueInFront(before, word.text[0], IsDigit(before) && !AfterCharacterCode(state));
  bool caretWord = state.tokenBefore == TokenBefore::CaretLetter;
  NoteWord(state, caretWord ? CaretWordRestIsReserved(state, text) : block != nullptr, glue);
  if (IsEscapedName(before, state.asmDepth != 0, state.options.dialect)) {
    state.lineText += word.View();  // &end: a name spelt as written
  } else {
    WriteWord(state, word);
  }
  if (block != nullptr && block->role != Role::Other) kempt::MoveBlocks(state, *block, glue);
}

void MoveBlocks(FormatterState& state, std::size_t found) {
  kempt::MoveBlocks(state, kBlockWords[found - 1], WordGlue::None);
}

}  // namespace word_handler
}  // namespace kempt
