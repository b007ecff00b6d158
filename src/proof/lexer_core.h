// The proof lexer behind PascalLexer: its input block, its output chunk with the line marks,
// and a state for each kind of token that may go on past a block or a chunk. The blocks and
// the chunks are lexer_core.cc; every token of code starts at the cursor of code_cursor.h;
// the states, and the tokens that need one, are token_states.cc. Private to the proof.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "proof/lexer_tables.h"
#include "proof/pascal_lexer.h"

namespace kempt::proof {

// Where the tokens read so far stand in the declarations, as far as the reading of '^'
// depends on it: the compiler takes every '^' in a type (in a TYPE section from a '=' to its
// ';', and what follows ':' in a variable, a field or a typed constant up to its ';' or '=')
// for a pointer mark, whatever stands before it or after it. Brackets and records are counted
// only in declarations, where a ';', ':' or '=' inside them belongs to a field or a parameter.
// A section's word inside a type is part of it (p: procedure(x: T)).
struct DeclarationPlace {
  enum Section : std::uint8_t { kOther, kTypes, kVariables, kConstants };
  Section section = kOther;
  bool inType = false;  // the next token is read in a type
  // Between a variant part's OF or ';' and the ':' after its labels, which are constants.
  bool inLabels = false;
  std::uint32_t depth = 0;
  std::uint32_t variantLevels = 0;  // bit n: the level at depth n has a variant part (n < 32)
};

// Whether the level at the place's depth has a variant part.
inline bool InVariantPart(const DeclarationPlace& place) {
  return place.depth < 32 && ((place.variantLevels >> place.depth) & 1u) != 0;
}

// A level closed: the variant parts deeper than the place's depth end with it, and what
// follows them is part of the type again.
inline void CloseLevel(DeclarationPlace& place) {
  if (place.depth > 0) --place.depth;
  const std::uint32_t kept = place.depth < 31 ? (2u << place.depth) - 1 : ~0u;
  if ((place.variantLevels & ~kept) != 0) {
    place.variantLevels &= kept;
    place.inLabels = false;
    place.inType = true;
  }
}

// The row of kPlaceLengths for a section.
inline const std::uint16_t* PlaceLengths(DeclarationPlace::Section section) {
  return section == DeclarationPlace::kOther ? kCodePlaceLengths : kDeclarationPlaceLengths;
}

// What a word with a place (see WordPlace) does.
inline void TrackPlaceWord(DeclarationPlace& place, WordPlace what) {
  if (what == kOpensRecord) {
    if (place.section != DeclarationPlace::kOther) ++place.depth;
    return;
  }
  if (what == kClosesRecord) {
    CloseLevel(place);
    return;
  }
  if (what == kOpensVariant) {
    if (place.depth > 0 && place.depth < 32) place.variantLevels |= 1u << place.depth;
    return;
  }
  if (what == kOf) {
    if (InVariantPart(place) && !place.inLabels) {
      place.inLabels = true;
      place.inType = false;
    }
    return;
  }
  if (place.depth != 0 || place.inType) return;
  place.section = what == kOpensTypes       ? DeclarationPlace::kTypes
                  : what == kOpensVariables ? DeclarationPlace::kVariables
                  : what == kOpensConstants ? DeclarationPlace::kConstants
                                            : DeclarationPlace::kOther;
}

// What a word does to the place; most words are passed over by their length and first letter.
__attribute__((always_inline)) inline void TrackWord(DeclarationPlace& place, const char* upper,
                                                     std::size_t length) {
  if (!MayHavePlace(PlaceLengths(place.section), upper[0], length)) [[likely]]
    return;
  const WordPlace what = PlaceOfWord(upper, length);
  if (what != kNoPlace) TrackPlaceWord(place, what);
}

// What a symbol of one byte does to the place, outside code (the section is not kOther).
__attribute__((always_inline)) inline void TrackSymbol(DeclarationPlace& place, char c) {
  const SymbolPlace mark = kSymbolPlaces[static_cast<unsigned char>(c)];
  if (mark == kOpensLevel) {
    ++place.depth;
  } else if (mark == kClosesLevel) {
    CloseLevel(place);
  } else if (place.depth != 0) {
    // In a variant part, labels stand after OF and after each ';' up to their ':'.
    if (!InVariantPart(place)) return;
    if (mark == kSemicolon) {
      place.inLabels = true;
      place.inType = false;
    } else if (mark == kColonMark && place.inLabels) {
      place.inLabels = false;
      place.inType = true;
    }
  } else {
    const bool declarations = place.section == DeclarationPlace::kVariables ||
                              place.section == DeclarationPlace::kConstants;
    if (mark == kSemicolon) {
      place.inType = false;
    } else if (mark == kColonMark) {
      if (declarations) place.inType = true;
    } else if (mark == kEqualsMark) {
      place.inType = place.section == DeclarationPlace::kTypes;
    }
  }
}

// The same for a symbol of two bytes: only "(." and ".)" count, as brackets.
inline void TrackSymbolPair(DeclarationPlace& place, char c, char next) {
  if (c == '(' && next == '.') ++place.depth;
  if (c == '.' && next == ')') CloseLevel(place);
}

class LexerCore {
 public:
  LexerCore(ByteSource* source, std::string_view text, const TokenRules& rules);

  // What PascalLexer gives (see there).
  std::string_view Fill();
  std::uint32_t LineAt(std::uint64_t offset) const;
  std::size_t ReadTail(char* buffer, std::size_t capacity);
  std::uint64_t chunkOffset() const { return chunkOffset_; }
  std::uint16_t status() const { return status_; }
  void LogTokens(std::vector<TokenStart>* log) { log_ = log; }
  const std::string& note() const { return note_; }

 private:
  enum class State : std::uint8_t {
    Code,
    Word,
    NumberDigits,
    NumberFraction,
    NumberTail,
    StringRun,
    Quoted,
    Comment,
    AfterProgram,
    Raw,
    Ended,
  };

  // What the tokens read so far decide about the next one.
  struct Between {
    bool pointerMayFollow = false;  // the previous token lets '^' dereference
    bool afterEnd = false;          // the previous token is the word END
    bool inAsm = false;
    bool stringOpen = false;    // the last token is a string constant a "+" may continue
    bool pendingPlus = false;   // a "+" after a string constant, not written yet
    bool joinedString = false;  // the last string constant was joined from parts by "+"
    // A directive that ends a branch ({$ELSE}, {$ENDIF}, ...) or reads in a file stands
    // after the last token: the token the compiler saw last may be another one.
    bool branchCrossed = false;
    bool tokenSinceDirective = false;  // a token of code since the last conditional directive
    char lastKind = 0;
    DeclarationPlace place;
  };

  // Input.
  bool Ensure(std::size_t count);
  bool Refill();
  bool MoveWindow();
  std::size_t ReadSource(char* buffer, std::size_t capacity, Status* error);
  std::size_t RefillPoint() const;
  char At(std::size_t ahead) const;
  std::uint64_t RawOffset() const { return base_ + pos_; }

  // Output.
  void StartToken(char kind);
  void Emit(char c);
  void EmitContent(char c);
  void FlushPendingPlus();
  std::size_t Room() const;
  void MarkLine(std::uint64_t offset, std::uint32_t line);
  void NewLine();

  // The states.
  class CodeCursor;
  void Step();
  void LexCode();
  void ReadOn();
  bool StartOtherToken();
  void LexWord();
  void LexNumberDigits();
  void LexNumberFraction();
  void LexNumberTail();
  void LexStringRun();
  void LexQuoted();
  void LexComment();
  void LexAfterProgram();
  void LexRaw();

  void StartComment(std::size_t openerLength, char closer, bool directive, char kind);
  bool NestedOpenerAt(std::size_t& i, std::size_t& limit);
  void StartNumber(std::size_t prefixLength, bool decimal);
  void StartWord(std::size_t prefixLength);
  void StartString();
  bool StartCaret();
  static void DecideAfterWord(Between& between, const char* upper, std::size_t length);
  static void DecideAfter(Between& between, const char* token, const char* end);
  void CountConditional(std::size_t nameAt);
  void EndText();
  void Note(std::string_view what, std::uint32_t line);
  void NoteOperator(char c, char next, std::uint32_t line);

  ByteSource* source_ = nullptr;  // or the text in memory:
  TokenRules rules_;
  // Under the wrap allowances, string constants joined by "+" compare by their joined value
  // (where the dialect makes them one constant).
  const bool joinsStrings_;
  const bool commentsNest_;  // the dialect's comments nest (CommentsNest)
  std::string_view text_;
  std::size_t textRead_ = 0;  // where the next read of text_ begins
  bool inText_ = false;       // the block is a part of text_, not a copy
  std::uint16_t status_ = 0;

  std::unique_ptr<char[]> buffer_;  // the block read, then zero bytes
  const char* in_ = nullptr;        // the block: buffer_ or a part of text_
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // source offset of in_[0]
  bool sourceDone_ = false;

  std::unique_ptr<char[]> out_;
  std::size_t outSize_ = 0;
  std::uint64_t chunkOffset_ = 0;
  struct LineMark {
    std::uint64_t offset;
    std::uint32_t line;
  };
  // The line changes within the current chunk, one for each offset (the last line that
  // begins there), so that no run of empty lines makes it grow.
  std::vector<LineMark> lineMarks_;
  std::uint32_t line_ = 1;
  std::uint32_t chunkFirstLine_ = 1;
  std::uint32_t tokenLine_ = 1;  // where the comment being read began

  State state_ = State::Code;
  // Within a token.
  char commentCloser_ = 0;  // '}', ')' for "*)", '\n' for a line comment
  bool dropAllWhitespace_ = false;
  bool atLineStart_ = false;
  bool afterStar_ = false;          // the last byte of the comment is a '*' of its body
  bool nesting_ = false;            // the comment being read nests
  std::uint32_t commentDepth_ = 0;  // the comments open inside it
  bool skipLf_ = false;             // the last byte was a CR, whose LF belongs to the same line end
  char word_[16] = {};              // the first letters of the word being read, upper case
  std::size_t wordLength_ = 0;
  // Between tokens.
  Between between_;
  std::uint32_t openConditionals_ = 0;
  // Bit n - 1: a token of code was read in the branch open at depth n (up to 64).
  std::uint64_t branchesWithTokens_ = 0;
  std::uint64_t pendingPlusRaw_ = 0;
  std::uint32_t pendingPlusLine_ = 0;

  std::vector<TokenStart>* log_ = nullptr;
  std::string note_;
};

// The position from which fewer than kLookahead bytes are left in the block: a token
// starts there only after a refill, unless the source is done.
inline std::size_t LexerCore::RefillPoint() const {
  if (sourceDone_) return end_;
  return end_ >= kLookahead ? end_ - kLookahead + 1 : 0;
}

inline char LexerCore::At(std::size_t ahead) const {
  return pos_ + ahead < end_ ? in_[pos_ + ahead] : '\0';
}

inline std::size_t LexerCore::Room() const {
  return outSize_ < kChunkSize ? kChunkSize - outSize_ : 0;
}

inline void LexerCore::Emit(char c) {
  out_[outSize_++] = c;
}

inline void LexerCore::EmitContent(char c) {
  if (Is(c, kLow)) {
    out_[outSize_++] = kEscape;
    c = static_cast<char>(c + 0x40);
  }
  out_[outSize_++] = c;
}

// One mark for each offset (the last line that begins there), so that no run of empty lines
// makes the marks grow.
__attribute__((always_inline)) inline void LexerCore::MarkLine(std::uint64_t offset,
                                                               std::uint32_t line) {
  if (!lineMarks_.empty() && lineMarks_.back().offset == offset) {
    lineMarks_.back().line = line;
  } else {
    lineMarks_.push_back({offset, line});
  }
}

// What a word decides about the next token: a '^' after a name that is not a reserved word
// dereferences; a '.' after END may end the program. `upper` holds the word's first letters
// in upper case.
__attribute__((always_inline)) inline void LexerCore::DecideAfterWord(Between& between,
                                                                      const char* upper,
                                                                      std::size_t length) {
  between.pointerMayFollow = !(length <= 14 && IsReservedWord(std::string_view(upper, length)));
  between.afterEnd = IsEndWord(upper, length);
}

inline void LexerCore::StartToken(char kind) {
  if (between_.pendingPlus) FlushPendingPlus();
  between_.stringOpen = false;
  if (kind != kCommentToken && kind != kDirectiveToken) {
    between_.branchCrossed = false;
    between_.tokenSinceDirective = true;
  }
  if (log_ != nullptr) log_->push_back({chunkOffset_ + outSize_, RawOffset(), line_, kind});
  Emit(kind);
  between_.lastKind = kind;
}

inline bool LexerCore::Ensure(std::size_t count) {
  while (end_ - pos_ < count) {
    if (!Refill()) return false;
  }
  return true;
}

}  // namespace kempt::proof
