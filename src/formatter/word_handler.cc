#include "formatter/word_handler.h"

#include "formatter/block_stack.h"
#include "formatter/block_words.h"
#include "formatter/lexical_rules.h"

namespace kempt {
namespace {

/// The row of a word of letters and '_' in any case, null for an identifier.
const BlockWord* Classify(const WordKey& word) {
  std::size_t found = FindReservedWord(word);
  return found != 0 ? &kBlockWords[found - 1] : nullptr;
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
  const BlockWord* block = Classify(word);
  char before = state.charBeforeWord;
  WordGlue glue = GlueInFront(before, word.text[0], IsDigit(before) && !AfterCharacterCode(state));
  NoteWord(state, block != nullptr, glue);
  WriteWord(state, word);
  if (block != nullptr && block->role != Role::Other) kempt::MoveBlocks(state, *block, glue);
}

void MoveBlocks(FormatterState& state, std::size_t found) {
  kempt::MoveBlocks(state, kBlockWords[found - 1], WordGlue::None);
}

}  // namespace word_handler
}  // namespace kempt
