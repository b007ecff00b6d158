#include "formatter/format_pass.h"

#include "formatter/block_stack.h"
#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/symbol_spacing.h"
#include "formatter/word_handler.h"

namespace kempt {
namespace {

void StartPass(FormatterState& state) {
  state.ReadChar();
  state.SkipFirstLineBlanks();
}

void BeginPiece(FormatterState& state) {
  if (state.lexState != LexState::Code) {
    // Where comments nest, an opener inside one is left to the comment's text, which
    // counts it.
    if (state.TextHasRules() && OpensNestedComment(state)) [[unlikely]]
      return;
    HandleQuotedChar(state, state.currentChar);
    return;
  }
  if (IsIdentifierLetter(state.currentChar)) {
    state.charBeforeWord = state.previousChar;
    // HandleWord takes the word and writes it, or its display form, into the piece.
    HandleWord(state);
  } else {
    HandleSymbol(state, state.currentChar);
  }
}

void ContinuePiece(FormatterState& state) {
  // Only HandleSymbol changes the lexical state.
  if (state.lexState == LexState::Code) {
    for (;;) {
      char c = state.currentChar;
      if (IsWordRunStop(c)) break;
      // Blanks and digits meet no spacing rule: they are taken without asking for one.
      if (IsPlainCode(c)) {
        if (!state.TakePlainCode()) break;
        continue;
      }
      if (state.AtEnd()) break;
      HandleSymbol(state, c);
      if (state.lexState != LexState::Code) break;
    }
  }
  if (state.lexState != LexState::Code) {
    // The text of strings and comments is copied unchanged.
    if (state.TextHasRules()) [[unlikely]] {
      TakeTextByItsRules(state);
    } else {
      state.TakeQuotedRun(state.lineText);
    }
  }
}

}  // namespace

void FormatPass(FormatterState& state) {
  StartPass(state);
  if (state.EndsAtStart()) return;
  // Bind and every WritePiece leave the next piece empty.
  while (!state.AtEnd()) {
    state.KeepLine();
    if (IsLineEnd(state.currentChar)) {
      EndStringAtLineEnd(state);
      state.StartLine();
    }
    if (!IsLineEnd(state.currentChar)) {
      BeginPiece(state);
      ContinuePiece(state);
    }
    // A line begun inside the piece, behind its first character, is indented as after it.
    if (state.breakIndents.Noting()) {
      state.breakIndents.Note(state.OutputOffset() + 1, state.IndentOfLineBegunHere());
    }
    state.WritePiece();
  }
}

}  // namespace kempt
