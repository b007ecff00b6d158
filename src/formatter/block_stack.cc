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

/// The entries of the later dialects' blocks, which a BEGIN inside them does not close.
bool IsDialectEntry(Closer closer) {
  return closer == Closer::Try || closer == Closer::Class || closer == Closer::Init;
}

bool ClosesTop(const FormatterState& state, const BlockWord& word) {
  Closer top = state.blocks.Top().closer;
  if (WordEqualsCloser(word, top)) return true;
  // A BEGIN closes whatever is on top, but for the blocks of the later dialects.
  if (word.role == Role::Begin) return !IsDialectEntry(top);
  if (word.role == Role::End &&
      (top == Closer::Rec || top == Closer::RecCase || IsDialectEntry(top))) {
    return true;
  }
  if (top != Closer::BeginMark && top != Closer::LabelUses) return false;
  if (IsSectionKeyword(word.role)) return state.parenDepth == 0;
  if (word.role == Role::Implementation) return true;
  // CLASS here is a member's prefix (class function, class var): the member's first word.
  if (word.role == Role::Procedure || word.role == Role::Function || word.role == Role::Class) {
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
  if (state.breakIndents.Noting()) {
    state.breakIndents.Note(state.OutputOffset(), entry.indent);
    state.breakIndents.NoteClose(state.OutputOffset());
  }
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

/// Whether the look-ahead, glued to the word before it, gets a blank in front of it: a
/// parenthesis, a bracket or an operator (not with -k).
bool GetsBlankAfterWord(const FormatterState& state) {
  if (state.options.keepCompact) return false;
  switch (state.currentChar) {
    case '(':
    case '[':
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '<':
    case '>':
      return true;
    default:
      return false;
  }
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
  if (state.breakIndents.Noting() && indent == state.LineIndent()) {
    state.breakIndents.NoteOpen(state.OutputOffset(), indent);
  }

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
    } else if (state.Column() == afterWord && GetsBlankAfterWord(state)) {
      // The blank put in front of it is read by the next run as a blank after the word.
      state.blocks.Top().alignColumn = static_cast<std::uint8_t>(afterWord + 1);
    }
  }
}

/// Whether the written text before `back` ends in the word `upper` (in any letter case),
/// blanks and line ends after it passed over; `back` is then where the text before the
/// word ends. The line break in front of a word that begins a line is not written yet.
bool WrittenWordEndsAt(const FormatterState& state, std::string_view upper, std::size_t& back) {
  std::size_t at = back;
  while (state.RecentBack(at) == ' ' || IsLineEnd(state.RecentBack(at))) ++at;
  for (std::size_t i = upper.size(); i-- > 0; ++at) {
    if ((state.RecentBack(at) & ~0x20) != upper[i]) return false;
  }
  if (IsIdentifierLetterOrDigit(state.RecentBack(at))) return false;
  back = at;
  return true;
}

/// The written character before `back`, blanks and line ends passed over.
char SolidBefore(const FormatterState& state, std::size_t back) {
  while (state.RecentBack(back) == ' ' || IsLineEnd(state.RecentBack(back))) ++back;
  return state.RecentBack(back);
}

/// Whether the word being handled follows the word `upper`, on its line or the line before
/// (where the wrap may have broken the line between them).
bool AfterWord(const FormatterState& state, std::string_view upper) {
  std::size_t back = 0;
  return WrittenWordEndsAt(state, upper, back);
}

/// Whether the word being handled follows a CLASS that is a member's prefix (class var),
/// not the one that begins a type (TFoo = class followed by a var section).
bool AfterClassPrefix(const FormatterState& state) {
  std::size_t back = 0;
  if (!WrittenWordEndsAt(state, "CLASS", back)) return false;
  return SolidBefore(state, back) != '=' && !WrittenWordEndsAt(state, "PACKED", back);
}

/// Whether a CLASS, INTERFACE or HELPER begins a type: after '=' or PACKED, or for HELPER
/// after "= type" (type helper for Integer).
bool BeginsType(const FormatterState& state, const BlockWord& word) {
  if (word.role == Role::Helper) {
    std::size_t back = 0;
    return WrittenWordEndsAt(state, "TYPE", back) && SolidBefore(state, back) == '=';
  }
  return LastWrittenChar(state) == '=' || AfterWord(state, "PACKED");
}

/// The top entry after the sections declared inside a class (type, var and const), when a
/// class lies below them: those sections are then closed. Answers the closer on top.
Closer DropSectionsInClass(BlockStack& blocks) {
  std::uint8_t depth = blocks.blockDepth;
  while (depth > 0 && (blocks.entries[depth].closer == Closer::BeginMark ||
                       blocks.entries[depth].closer == Closer::LabelUses)) {
    --depth;
  }
  if (depth > 0 && blocks.entries[depth].closer == Closer::Class) blocks.blockDepth = depth;
  return blocks.Top().closer;
}

/// The pop step of ELSE, END and UNTIL: removes the statement markers on top.
void PopStatementMarkers(BlockStack& blocks, const BlockWord& word) {
  while (blocks.blockDepth > 0 && IsPoppedByClosingWord(blocks.Top().closer) &&
         !WordEqualsCloser(word, blocks.Top().closer)) {
    --blocks.blockDepth;
  }
}

/// A word that stands at the indentation of the block it divides (EXCEPT and FINALLY in a
/// TRY, a visibility word in a class, FINALIZATION after INITIALIZATION): on a line of its
/// own once a line has started inside the block, which stays open.
void MoveBackInTop(FormatterState& state) {
  const BlockEntry& entry = state.blocks.Top();
  if (entry.lineBroken) state.MoveToNewLine(entry.indent);
}

/// Whether the word, inside a class type, begins a member or a part of its body.
bool BeginsMember(Role role) {
  return role == Role::Procedure || role == Role::Function || role == Role::Class ||
         role == Role::Visibility || role == Role::Type || role == Role::Var ||
         role == Role::Const || role == Role::Case;
}

/// Closes every open block, for a word that only the outermost level of a unit holds: the
/// bottom entry decides where it goes.
void CloseAll(FormatterState& state) {
  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth == 0) return;
  const BlockEntry& bottom = blocks.entries[1];
  if (bottom.lineBroken) state.MoveToNewLine(bottom.indent);
  blocks.blockDepth = 0;
}

/// The block rules of the dialects after Borland Pascal; answers whether they have dealt
/// with the word, which the rules of Borland Pascal then leave alone.
[[gnu::noinline]] bool MoveDialectBlocks(FormatterState& state, const BlockWord& word) {
  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth > 0 && blocks.Top().closer == Closer::Class && BeginsMember(word.role)) {
    blocks.Top().members = true;
  }
  switch (word.role) {
    case Role::Type:
      // TMyInt = type Integer: a distinct type, no section.
      return LastWrittenChar(state) == '=';
    case Role::Object:
      // procedure of object: a method's type.
      return AfterWord(state, "OF");
    case Role::Var:
    case Role::Const:
      // class var: a member's prefix, no section.
      return AfterClassPrefix(state);
    case Role::End:
      DropSectionsInClass(blocks);
      return false;
    case Role::Else:
      // The ELSE of an exception handler's list stands at its ON lines.
      PopStatementMarkers(blocks, word);
      if (blocks.blockDepth > 0 && blocks.Top().closer == Closer::Try && state.NewLineDue()) {
        state.MoveToNewLine(
            static_cast<std::uint8_t>(blocks.Top().indent + state.options.indentStep));
      }
      return false;
    case Role::Except:
      PopStatementMarkers(blocks, word);
      if (blocks.blockDepth > 0 && blocks.Top().closer == Closer::Try) MoveBackInTop(state);
      return true;
    case Role::Implementation:
      // Whatever an unbalanced {$ifdef} left open ends at the unit's parts.
      CloseAll(state);
      return true;
    case Role::Finalization:
      if (blocks.blockDepth > 0 && blocks.Top().closer == Closer::Init) {
        MoveBackInTop(state);
        return true;
      }
      [[fallthrough]];
    case Role::Initialization:
      CloseAll(state);
      PushBlock(blocks, Closer::Init, state.LineIndent());
      return true;
    case Role::Visibility:
      // Only a visibility word that begins its line moves; STRICT PRIVATE moves with STRICT.
      if (DropSectionsInClass(blocks) == Closer::Class && blocks.blockDepth > 0 &&
          state.NewLineDue()) {
        MoveBackInTop(state);
      }
      return true;
    case Role::Class:
    case Role::ClassKind:
    case Role::Helper:
      if (BeginsType(state, word)) {
        PushBlock(blocks, Closer::Class, state.LineIndent());
        return true;
      }
      // A unit's INTERFACE, a HELPER of class helper for T; CLASS as a member's prefix is
      // left to the rules of PROCEDURE.
      return word.role != Role::Class;
    default:
      return false;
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
  entry.members = false;
  return true;
}

void PopClosers(BlockStack& blocks) {
  for (;;) {
    const BlockEntry& top = blocks.Top();
    if (blocks.blockDepth == 0) return;
    if (!IsPoppedByClosingWord(top.closer) && top.closer != Closer::LabelUses) {
      // A class type without members is a forward declaration; only the later dialects
      // open one.
      if (top.closer != Closer::Class || top.members) [[likely]]
        return;
    }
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

  if (state.options.dialect != Dialect::bp7 && MoveDialectBlocks(state, word)) return;
  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth > 0) {
    if (word.role == Role::Else || word.role == Role::End || word.role == Role::Until) {
      PopStatementMarkers(blocks, word);
    }
    if (blocks.blockDepth > 0 && ClosesTop(state, word)) CloseTop(state);
  }
  if (state.asmDepth > blocks.blockDepth) state.asmDepth = 0;
  TrackCase(state, word.role);
  Open(state, word);
}

}  // namespace kempt
