#include "formatter/block_stack.h"

#include <optional>
#include <string_view>

#include "formatter/block_words.h"
#include "formatter/formatter_state.h"
#include "formatter/lexical_rules.h"

namespace kempt {
namespace {

/// Whether the word closes `closer` by being equal to it.
bool WordEqualsCloser(const BlockWord& word, Closer closer) {
  return word.closes == closer;
}

/// Markers that the pop step of ELSE, END and UNTIL removes.
bool IsPoppedByClosingWord(Closer closer) {
  return closer == Closer::Else || closer == Closer::UntilMark || closer == Closer::CaseLabel ||
         closer == Closer::ElseMark || closer == Closer::DoMark;
}

bool IsSectionKeyword(Role role) {
  return role == Role::Type || role == Role::Const || role == Role::Var || role == Role::Label ||
         role == Role::Uses;
}

/// The last character written that is not CR, LF or a blank; ';' when there is none.
char LastWrittenChar(const LineWriter& writer) {
  char last = writer.recentText.LastSolid();
  return last != 0 ? last : ';';
}

bool ClosesTop(const FormatterState& state, const BlockWord& word) {
  Closer top = state.blocks.Top().closer;
  if (WordEqualsCloser(word, top) || word.role == Role::Begin) return true;
  if (word.role == Role::End && (top == Closer::Rec || top == Closer::RecCase)) return true;
  if (top != Closer::BeginMark && top != Closer::LabelUses) return false;
  if (IsSectionKeyword(word.role)) return state.parenDepth == 0;
  if (word.role == Role::Implementation) return true;
  if (word.role == Role::Procedure || word.role == Role::Function) {
    // After '=' or ':' the word starts a procedural type, not a new declaration.
    char last = LastWrittenChar(state);
    return IsIdentifierLetter(last) || last == ';';
  }
  return false;
}

/// Removes the top entry; a block that spans lines moves its closing word to a new line
/// at the block's indentation.
void CloseTop(FormatterState& state) {
  BlockStack& blocks = state.blocks;
  if (blocks.Top().closer == Closer::RecCase) --blocks.blockDepth;
  if (blocks.blockDepth == 0) return;
  const BlockEntry& entry = blocks.Top();
  // Begun by a line of its own, as the wrap pass may do, the closing word goes to the
  // block's indentation.
  if (state.breakIndents.Noting()) state.breakIndents.Note(state.OutputOffset(), entry.indent);
  // Inside assembler code a line end ends a statement: an END that follows an instruction
  // on its line closes the ASM block where it stands.
  bool asmEndAfterInstruction = state.asmDepth == blocks.blockDepth && !state.NewLineDue();
  if (entry.lineBroken && !asmEndAfterInstruction) state.MoveToNewLine(entry.indent);
  --blocks.blockDepth;
}

void TrackCase(FormatterState& state, Role role) {
  BlockStack& blocks = state.blocks;
  if (role == Role::Case && state.caseDepth == 0) {
    state.caseDepth = blocks.blockDepth;
  } else if (role == Role::End && blocks.blockDepth <= state.caseDepth) {
    state.caseDepth = 0;
  } else if (role == Role::Else && blocks.blockDepth > 0 &&
             blocks.blockDepth == static_cast<std::uint8_t>(state.caseDepth + 1)) {
    state.SetLineIndent(static_cast<std::uint8_t>(state.options.indentStep + blocks.Top().indent));
  }
}

/// Whether a comment begins at the look-ahead ("{", or "(*" as far as the buffer shows).
bool OpensCommentHere(FormatterState& state) {
  if (state.currentChar == '{') return true;
  std::string_view ahead = state.BufferedAhead();
  return state.currentChar == '(' && !ahead.empty() && ahead[0] == '*';
}

void Open(FormatterState& state, const BlockWord& word) {
  if (!word.opens) return;
  Closer closer = *word.opens;
  if (word.role == Role::Case && state.blocks.blockDepth > 0 &&
      state.blocks.Top().closer == Closer::Rec) {
    closer = Closer::RecCase;
  }
  if (IsSectionKeyword(word.role) && state.parenDepth != 0) return;

  // RECORD and OBJECT have six letters: column - 6 is where the word itself begins.
  std::uint8_t indent = state.LineIndent();
  if ((word.role == Role::Record || word.role == Role::Object) && !state.options.keepCompact) {
    indent = static_cast<std::uint8_t>(state.Column() - 6);
  }
  if (!PushBlock(state.blocks, closer, indent)) return;

  if (word.role == Role::Asm) state.asmDepth = state.blocks.blockDepth;
  if (word.role == Role::If || word.role == Role::While || word.role == Role::Until) {
    std::uint8_t afterWord = state.Column();
    while (state.currentChar == ' ') state.TakeChar(state.lineText);
    state.blocks.Top().alignColumn = state.Column();
    // A comment there gets the comment column's blanks in front of it, which the next run
    // reads as blanks after the word: the condition aligns one column behind the word,
    // whatever blanks stand there.
    if (state.options.commentColumnSet && OpensCommentHere(state)) {
      state.blocks.Top().alignColumn = static_cast<std::uint8_t>(afterWord + 1);
    }
  }
}

}  // namespace

bool PushBlock(BlockStack& blocks, Closer closer, std::uint8_t indent) {
  if (blocks.blockDepth == kMaxBlockDepth) return false;
  ++blocks.blockDepth;
  BlockEntry& entry = blocks.Top();
  entry.closer = closer;
  entry.indent = indent;
  entry.lineBroken = false;
  return true;
}

void PopClosers(BlockStack& blocks) {
  while (blocks.blockDepth > 0 &&
         (IsPoppedByClosingWord(blocks.Top().closer) || blocks.Top().closer == Closer::LabelUses)) {
    --blocks.blockDepth;
  }
}

void MoveBlocks(FormatterState& state, const BlockWord& word, WordGlue glue) {
  // The tail of an identifier or a number (CO80Type, Rec1End, 1end), the letters of a
  // hexadecimal number ($FF, and the malformed $end) and a name (@@End, &end) are no
  // keywords; a word after #13 or ^1 is.
  bool keyword = glue == WordGlue::None;
  bool asmOrEnd = word.role == Role::Asm || word.role == Role::End;
  AsmWord asmWord = asmOrEnd
                        ? AsmWordOf(word.text.data(), word.text.size(), glue, state.currentChar)
                        : AsmWord::None;
  if (!state.options.structureBlocks) {
    // Without blocks assembler code is followed all the same: a caret there is an ordinary
    // character.
    state.asmDepth = InAsmAfter(asmWord, state.asmDepth != 0) ? 1 : 0;
    return;
  }
  if (!keyword) return;
  // Inside assembler code statements end at their line end, so only the END that closes the
  // block may move a word or touch the stack, and not the head of an identifier (End1).
  if (state.asmDepth != 0 && asmWord != AsmWord::End) return;
  // Asm1 is a name: it opens no assembler code, where a caret would be an ordinary character.
  if (word.role == Role::Asm && asmWord != AsmWord::Asm) return;

  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth > 0) {
    if (word.role == Role::Else || word.role == Role::End || word.role == Role::Until) {
      while (blocks.blockDepth > 0 && IsPoppedByClosingWord(blocks.Top().closer) &&
             !WordEqualsCloser(word, blocks.Top().closer)) {
        --blocks.blockDepth;
      }
    }
    if (blocks.blockDepth > 0 && ClosesTop(state, word)) CloseTop(state);
  }
  if (state.asmDepth > blocks.blockDepth) state.asmDepth = 0;
  TrackCase(state, word.role);
  Open(state, word);
}

}  // namespace kempt
