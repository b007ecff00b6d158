#include "formatter/block_stack.h"

#include "formatter/formatter_state.h"
#include "formatter/symbol_spacing.h"

namespace kempt {
namespace {

/// The words that matter to the block stack.
enum class Word : std::uint8_t {
  Other,
  Begin,
  Repeat,
  Case,
  Record,
  If,
  Then,
  While,
  Until,
  Else,
  Do,
  Object,
  Asm,
  Type,
  Const,
  Var,
  Label,
  Uses,
  End,
  Procedure,
  Function,
  Implementation,
};

Word Classify(std::string_view w) {
  // By length first: most words are none of these, and are rejected in one or two tests.
  switch (w.size()) {
    case 2:
      if (w == "IF") return Word::If;
      if (w == "DO") return Word::Do;
      break;
    case 3:
      if (w == "END") return Word::End;
      if (w == "VAR") return Word::Var;
      if (w == "ASM") return Word::Asm;
      break;
    case 4:
      if (w == "THEN") return Word::Then;
      if (w == "ELSE") return Word::Else;
      if (w == "CASE") return Word::Case;
      if (w == "TYPE") return Word::Type;
      if (w == "USES") return Word::Uses;
      break;
    case 5:
      if (w == "BEGIN") return Word::Begin;
      if (w == "WHILE") return Word::While;
      if (w == "UNTIL") return Word::Until;
      if (w == "CONST") return Word::Const;
      if (w == "LABEL") return Word::Label;
      break;
    case 6:
      if (w == "REPEAT") return Word::Repeat;
      if (w == "RECORD") return Word::Record;
      if (w == "OBJECT") return Word::Object;
      break;
    case 8:
      if (w == "FUNCTION") return Word::Function;
      break;
    case 9:
      if (w == "PROCEDURE") return Word::Procedure;
      break;
    case 14:
      if (w == "IMPLEMENTATION") return Word::Implementation;
      break;
    default:
      break;
  }
  return Word::Other;
}

/// The upper-case closer a word closes by equality, if it is one.
bool WordEqualsCloser(Word word, Closer closer) {
  switch (closer) {
    case Closer::End:
      return word == Word::End;
    case Closer::Until:
      return word == Word::Until;
    case Closer::Then:
      return word == Word::Then;
    case Closer::Else:
      return word == Word::Else;
    case Closer::Do:
      return word == Word::Do;
    default:
      return false;
  }
}

/// Markers that the pop step of ELSE, END and UNTIL removes.
bool IsPoppedByClosingWord(Closer closer) {
  return closer == Closer::Else || closer == Closer::UntilMark || closer == Closer::CaseLabel ||
         closer == Closer::ElseMark || closer == Closer::DoMark;
}

bool IsSectionKeyword(Word word) {
  return word == Word::Type || word == Word::Const || word == Word::Var || word == Word::Label ||
         word == Word::Uses;
}

/// The last character written that is not CR, LF or a blank; ';' when there is none.
char LastWrittenChar(const FormatterState& state) {
  char last = state.recentText.LastSolid();
  return last != 0 ? last : ';';
}

bool ClosesTop(const FormatterState& state, Word word) {
  Closer top = state.blocks.Top().closer;
  if (WordEqualsCloser(word, top) || word == Word::Begin) return true;
  if (word == Word::End && (top == Closer::Rec || top == Closer::RecCase)) return true;
  if (top != Closer::BeginMark && top != Closer::LabelUses) return false;
  if (IsSectionKeyword(word)) return state.parenDepth == 0;
  if (word == Word::Implementation) return true;
  if (word == Word::Procedure || word == Word::Function) {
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
  if (entry.lineBroken) {
    state.newLineDue = true;
    state.column = static_cast<std::uint8_t>(state.column - state.lineIndent + entry.indent);
    state.lineIndent = entry.indent;
  }
  --blocks.blockDepth;
}

void TrackCase(FormatterState& state, Word word) {
  BlockStack& blocks = state.blocks;
  if (word == Word::Case && state.caseDepth == 0) {
    state.caseDepth = blocks.blockDepth;
  } else if (word == Word::End && blocks.blockDepth <= state.caseDepth) {
    state.caseDepth = 0;
  } else if (word == Word::Else && blocks.blockDepth > 0 &&
             blocks.blockDepth == static_cast<std::uint8_t>(state.caseDepth + 1)) {
    state.lineIndent = static_cast<std::uint8_t>(state.options.indentStep + blocks.Top().indent);
  }
}

void Open(FormatterState& state, Word word) {
  Closer closer;
  switch (word) {
    case Word::Begin:
    case Word::Object:
    case Word::Asm:
      closer = Closer::End;
      break;
    case Word::Repeat:
      closer = Closer::Until;
      break;
    case Word::Case:
      closer = state.blocks.blockDepth > 0 && state.blocks.Top().closer == Closer::Rec
                   ? Closer::RecCase
                   : Closer::End;
      break;
    case Word::Record:
      closer = Closer::Rec;
      break;
    case Word::If:
      closer = Closer::Then;
      break;
    case Word::Then:
      closer = Closer::Else;
      break;
    case Word::While:
      closer = Closer::Do;
      break;
    case Word::Until:
      closer = Closer::UntilMark;
      break;
    case Word::Else:
      closer = Closer::ElseMark;
      break;
    case Word::Do:
      closer = Closer::DoMark;
      break;
    case Word::Type:
    case Word::Const:
    case Word::Var:
      closer = Closer::BeginMark;
      break;
    case Word::Label:
    case Word::Uses:
      closer = Closer::LabelUses;
      break;
    default:
      return;
  }
  if (IsSectionKeyword(word) && state.parenDepth != 0) return;

  // RECORD and OBJECT have six letters: column - 6 is where the word itself begins.
  std::uint8_t indent = state.lineIndent;
  if ((word == Word::Record || word == Word::Object) && !state.options.keepCompact) {
    indent = static_cast<std::uint8_t>(state.column - 6);
  }
  if (!PushBlock(state, closer, indent)) return;

  if (word == Word::Asm) state.asmDepth = state.blocks.blockDepth;
  if (word == Word::If || word == Word::While || word == Word::Until) {
    while (state.currentChar == ' ') state.TakeChar(state.wordText);
    state.blocks.Top().alignColumn = state.column;
  }
}

}  // namespace

std::string_view CloserText(Closer closer) {
  switch (closer) {
    case Closer::End:
      return "END";
    case Closer::Until:
      return "UNTIL";
    case Closer::Then:
      return "THEN";
    case Closer::Else:
      return "ELSE";
    case Closer::Do:
      return "DO";
    case Closer::Rec:
      return "rec;";
    case Closer::RecCase:
      return "recca;";
    case Closer::UntilMark:
      return "until;";
    case Closer::ElseMark:
      return "else;";
    case Closer::DoMark:
      return "do;";
    case Closer::CaseLabel:
      return "case:;";
    case Closer::BeginMark:
      return "begin;";
    case Closer::LabelUses:
      return "labus;";
  }
  return "";
}

bool PushBlock(FormatterState& state, Closer closer, std::uint8_t indent) {
  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth == kMaxBlockDepth) return false;
  ++blocks.blockDepth;
  BlockEntry& entry = blocks.Top();
  entry.closer = closer;
  entry.indent = indent;
  entry.lineBroken = false;
  return true;
}

void PopClosers(FormatterState& state) {
  BlockStack& blocks = state.blocks;
  while (blocks.blockDepth > 0 &&
         (IsPoppedByClosingWord(blocks.Top().closer) || blocks.Top().closer == Closer::LabelUses)) {
    --blocks.blockDepth;
  }
}

void HandleWord(FormatterState& state) {
  // Longer words are neither in the dictionary nor block words.
  char upper[kMaxKeywordLength];
  std::string_view upperWord;
  if (state.wordText.size() <= kMaxKeywordLength) {
    // A word holds only letters and '_', whose upper case is each byte without 0x20.
    for (std::size_t i = 0; i < state.wordText.size(); ++i) {
      upper[i] = static_cast<char>(state.wordText[i] & ~0x20);
    }
    upperWord = std::string_view(upper, state.wordText.size());
  }
  if (state.options.convertKeywords) LookupKeyword(state.dictionary, upperWord, state.wordText);
  if (!state.options.structureBlocks) return;

  // The tail of an identifier (CO80Type, Rec1End) and an assembler label (@@End) are no
  // keywords. Inside assembler code statements end at their line end, so only the END that
  // closes the block may move a word or touch the stack.
  if (IsDigit(state.charBeforeWord) || state.charBeforeWord == '@') return;
  Word word = Classify(upperWord);
  if (state.asmDepth != 0 && word != Word::End) return;

  BlockStack& blocks = state.blocks;
  if (blocks.blockDepth > 0) {
    if (word == Word::Else || word == Word::End || word == Word::Until) {
      while (blocks.blockDepth > 0 && IsPoppedByClosingWord(blocks.Top().closer) &&
             !WordEqualsCloser(word, blocks.Top().closer)) {
        --blocks.blockDepth;
      }
    }
    if (blocks.blockDepth > 0 && ClosesTop(state, word)) CloseTop(state);
  }
  if (state.asmDepth > blocks.blockDepth) state.asmDepth = 0;
  TrackCase(state, word);
  Open(state, word);
}

}  // namespace kempt
