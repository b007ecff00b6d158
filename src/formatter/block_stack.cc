#include "formatter/block_stack.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "formatter/formatter_state.h"
#include "formatter/lexical_rules.h"
#include "formatter/symbol_spacing.h"
#include "formatter/word_handler.h"
#include "keywords/word_key.h"

namespace kempt {
namespace {

/// What a word does to the block stack.
enum class Role : std::uint8_t {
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

/// A reserved word, with what it does to the block stack: the block it opens, and the
/// upper-case closer it closes by being equal to it.
struct BlockWord {
  std::string_view text;
  Role role;
  std::optional<Closer> opens;
  std::optional<Closer> closes;
};

// By length, so that a word is compared only with the rows of its own length. Every
// reserved word is here: after one of them a '^' starts a control character.
constexpr BlockWord kBlockWords[] = {
    {"IF", Role::If, Closer::Then, {}},
    {"DO", Role::Do, Closer::DoMark, Closer::Do},
    {"IN", Role::Other, {}, {}},
    {"OF", Role::Other, {}, {}},
    {"OR", Role::Other, {}, {}},
    {"TO", Role::Other, {}, {}},
    {"END", Role::End, {}, Closer::End},
    {"VAR", Role::Var, Closer::BeginMark, {}},
    {"ASM", Role::Asm, Closer::End, {}},
    {"AND", Role::Other, {}, {}},
    {"DIV", Role::Other, {}, {}},
    {"FOR", Role::Other, {}, {}},
    {"MOD", Role::Other, {}, {}},
    {"NOT", Role::Other, {}, {}},
    {"SET", Role::Other, {}, {}},
    {"SHL", Role::Other, {}, {}},
    {"SHR", Role::Other, {}, {}},
    {"XOR", Role::Other, {}, {}},
    {"THEN", Role::Then, Closer::Else, Closer::Then},
    {"ELSE", Role::Else, Closer::ElseMark, Closer::Else},
    {"CASE", Role::Case, Closer::End, {}},  // Closer::RecCase directly inside a record
    {"TYPE", Role::Type, Closer::BeginMark, {}},
    {"USES", Role::Uses, Closer::LabelUses, {}},
    {"FILE", Role::Other, {}, {}},
    {"GOTO", Role::Other, {}, {}},
    {"UNIT", Role::Other, {}, {}},
    {"WITH", Role::Other, {}, {}},
    {"BEGIN", Role::Begin, Closer::End, {}},
    {"WHILE", Role::While, Closer::Do, {}},
    {"UNTIL", Role::Until, Closer::UntilMark, Closer::Until},
    {"CONST", Role::Const, Closer::BeginMark, {}},
    {"LABEL", Role::Label, Closer::LabelUses, {}},
    {"ARRAY", Role::Other, {}, {}},
    {"REPEAT", Role::Repeat, Closer::Until, {}},
    {"RECORD", Role::Record, Closer::Rec, {}},
    {"OBJECT", Role::Object, Closer::End, {}},
    {"DOWNTO", Role::Other, {}, {}},
    {"INLINE", Role::Other, {}, {}},
    {"PACKED", Role::Other, {}, {}},
    {"STRING", Role::Other, {}, {}},
    {"EXPORTS", Role::Other, {}, {}},
    {"LIBRARY", Role::Other, {}, {}},
    {"PROGRAM", Role::Other, {}, {}},
    {"FUNCTION", Role::Function, {}, {}},
    {"PROCEDURE", Role::Procedure, {}, {}},
    {"INHERITED", Role::Other, {}, {}},
    {"INTERFACE", Role::Other, {}, {}},
    {"DESTRUCTOR", Role::Other, {}, {}},
    {"CONSTRUCTOR", Role::Other, {}, {}},
    {"IMPLEMENTATION", Role::Implementation, {}, {}},
};

// A word of Role::Other is not looked at by the block rules at all.
constexpr bool OtherWordsMoveNoBlocks() {
  for (const BlockWord& word : kBlockWords) {
    if (word.role == Role::Other && (word.opens || word.closes)) return false;
  }
  return true;
}
static_assert(OtherWordsMoveNoBlocks());

// kReservedWordIndex holds the rows in their order, each text in one key of its rows.
static_assert(std::size(kBlockWords) <= ReservedWordIndex::kMaxRows);

constexpr bool BlockWordsFitTheirKeys() {
  for (const BlockWord& word : kBlockWords) {
    if (word.text.size() >= ReservedWordIndex::kKeyBytes) return false;
  }
  return true;
}
static_assert(BlockWordsFitTheirKeys());

ReservedWordIndex MakeReservedWordIndex() {
  ReservedWordIndex index;
  constexpr std::size_t kMask = ReservedWordIndex::kSlots - 1;
  for (std::size_t row = 0; row < std::size(kBlockWords); ++row) {
    const BlockWord& word = kBlockWords[row];
    word.text.copy(index.rows[row].key, word.text.size());
    index.rows[row].length = static_cast<std::uint8_t>(word.text.size());
    index.rows[row].movesBlocks = word.role != Role::Other;
    std::size_t slot = KeyHash(word.text) & kMask;
    while (index.slots[slot] != 0) slot = (slot + 1) & kMask;
    index.slots[slot] = static_cast<std::uint8_t>(row + 1);
  }
  return index;
}

/// The row of a word of letters and '_' in any case, null for an identifier.
const BlockWord* Classify(const WordKey& word) {
  std::size_t found = FindReservedWord(word);
  return found != 0 ? &kBlockWords[found - 1] : nullptr;
}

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
char LastWrittenChar(const FormatterState& state) {
  char last = state.recentText.LastSolid();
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
  // Inside assembler code a line end ends a statement: an END that follows an instruction
  // on its line closes the ASM block where it stands.
  bool asmEndAfterInstruction = state.asmDepth == blocks.blockDepth && !state.newLineDue;
  if (entry.lineBroken && !asmEndAfterInstruction) {
    state.newLineDue = true;
    state.column = static_cast<std::uint8_t>(state.column - state.lineIndent + entry.indent);
    state.lineIndent = entry.indent;
  }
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
    state.lineIndent = static_cast<std::uint8_t>(state.options.indentStep + blocks.Top().indent);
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
  std::uint8_t indent = state.lineIndent;
  if ((word.role == Role::Record || word.role == Role::Object) && !state.options.keepCompact) {
    indent = static_cast<std::uint8_t>(state.column - 6);
  }
  if (!PushBlock(state, closer, indent)) return;

  if (word.role == Role::Asm) state.asmDepth = state.blocks.blockDepth;
  if (word.role == Role::If || word.role == Role::While || word.role == Role::Until) {
    while (state.currentChar == ' ') state.TakeChar(state.lineText);
    state.blocks.Top().alignColumn = state.column;
  }
}

}  // namespace

const ReservedWordIndex kReservedWordIndex = MakeReservedWordIndex();

bool IsReservedWord(std::string_view upperWord) {
  return !upperWord.empty() && FindReservedWord(MakeWordKey(upperWord)) != 0;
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

namespace {

/// Whether the word is the X of a control character ^X: a single letter right after a '^'
/// that starts one. Such a letter is copied as it is.
bool IsControlCharacterLetter(const FormatterState& state, const WordKey& word) {
  return state.tokenBefore == TokenBefore::CaretLetter && word.length == 1 &&
         !IsDigit(state.currentChar);
}

/// Notes the word, a reserved word when `block` is not null, as the token before what
/// follows it, `glue` being what the character in front of it makes of it.
void NoteWord(FormatterState& state, const BlockWord* block, WordGlue glue) {
  TokenBefore& token = state.tokenBefore;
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
  token = block == nullptr ? TokenBefore::Operand : TokenBefore::Reserved;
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

/// Opens, closes or pops blocks for a block word (a row of kBlockWords that does something
/// to the stack), or without block structuring follows assembler code; `glue`: what the
/// character in front of it makes of it.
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

/// Writes the word, or its display form, into the piece.
void WriteWord(FormatterState& state, const WordKey& word) {
  const KeywordNode* known =
      state.options.convertKeywords ? FindWord(state.dictionary, word) : nullptr;
  // The display form has the word's length.
  state.lineText.append(known != nullptr ? known->displayForm : word.text, word.length);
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
  NoteWord(state, block, glue);
  WriteWord(state, word);
  if (block != nullptr && block->role != Role::Other) kempt::MoveBlocks(state, *block, glue);
}

void MoveBlocks(FormatterState& state, std::size_t found) {
  kempt::MoveBlocks(state, kBlockWords[found - 1], WordGlue::None);
}

}  // namespace word_handler
}  // namespace kempt
