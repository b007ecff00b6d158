// The cursor at which every token of code starts (see CodeCursor below). Its methods are all
// inline: they are read into LexerCore::LexCode (token_states.cc), where its copies of the
// lexer's state live in registers. Private to the proof.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "proof/lexer_core.h"

namespace kempt::proof {

// What the token whose kind byte is at `token` (and which ends at `end`) decides about
// the next one: a '^' after ")", "]", ".)", a pointer '^' or a name that is not a reserved word
// dereferences; a '.' after END may end the program.
inline void LexerCore::DecideAfter(Between& between, const char* token, const char* end) {
  const std::size_t length = static_cast<std::size_t>(end - token) - 1;
  const char* const content = token + 1;
  between.lastKind = *token;
  if (*token == kWordToken) return DecideAfterWord(between, content, length);
  between.afterEnd = false;
  // ".)" is the other spelling of ']'.
  between.pointerMayFollow =
      *token == kSymbolToken &&
      ((length == 1 && (content[0] == ')' || content[0] == ']' || content[0] == '^')) ||
       (length == 2 && content[0] == '.' && content[1] == ')'));
}

// ---- Code between tokens ----

// Every token of code starts at this cursor, which reads it with the method for its kind.
// The cursor holds local copies of the position, the output and the state between tokens: a
// store through a char pointer could change any member of the lexer, so the compiler would
// reload them all after every byte written. Its methods are inlined into LexCode, so that the
// copies live in registers; Store() gives them back to the lexer before anything that works
// on the lexer itself, Load() takes them again after it. Blanks, line ends, words, decimal
// integers and symbols are read to their ends here; the other kinds, and a word or number
// that goes on past the block, continue in their states.
//
// A method that reads a token returns whether the loop goes on; false when the cursor has
// stored its copies and LexCode returns (the chunk is full, the text ended, or a token goes
// on in its state).
class LexerCore::CodeCursor {
 public:
  __attribute__((always_inline)) explicit CodeCursor(LexerCore& lexer)
      : lexer_(lexer),
        outBegin_(lexer.out_.get()),
        tokenLimit_(outBegin_ + kChunkSize - 2 * kMargin),
        log_(lexer.log_) {
    Load();
  }

  // Reads the next token, or the blanks before it.
  __attribute__((always_inline)) bool NextToken() {
    const char c = SkipBlanks();
    if (i_ >= stop_) [[unlikely]] {
      return Resume();
    }
    const Action action = kActions[static_cast<unsigned char>(c)];
    if (action == kWordStart) return Word();
    if (action <= kBracket && !slow_) {
      // A symbol of one byte, most of them: written as Symbol() would.
      if (placeLengths_ != kCodePlaceLengths && kSymbolPlaces[static_cast<unsigned char>(c)])
          [[unlikely]] {
        TrackSymbol(lexer_.between_.place, c);
        placeLengths_ = PlaceLengths(lexer_.between_.place.section);
      }
      lastToken_ = out_;
      out_[0] = kSymbolToken;
      out_[1] = c;
      out_ += 2;
      ++i_;
      return true;
    }
    switch (action) {
      case kWordStart:  // read above
      case kPlainSymbol:
      case kLowSymbol:
      case kCloser:
      case kBracket:
        return Symbol(c, action, 1);
      case kBlankRun:
        do ++i_;
        while (Is(in_[i_], kBlank));
        return true;
      case kLineBreak:
        LineBreak(c);
        return true;
      case kEndOfText:
        Store();
        lexer_.EndText();
        return false;
      case kDigitStart:
        return Number();
      case kColon:
        return Symbol(c, action, Next() == '=' ? 2 : 1);
      case kLess:
        return Symbol(c, action, Next() == '=' || Next() == '>' || Next() == '<' ? 2 : 1);
      case kGreater:
        return Symbol(c, action, Next() == '=' || Next() == '<' || Next() == '>' ? 2 : 1);
      case kDot:
        return Dot(c);
      case kParen:
        if (Next() == '*') return InItsState(c, action);  // a comment or a directive
        return Symbol(c, action, Next() == '.' ? 2 : 1);
      case kSlash:
        if (Next() == '/') return InItsState(c, action);  // a line comment
        return OperatorOrSymbol(c, action, Next() == '=');
      case kStar:
        return OperatorOrSymbol(c, action, Next() == '=' || Next() == '*');
      case kPlusMinus:
        return OperatorOrSymbol(c, action, Next() == '=');
      case kCaret:
        // A control character constant or a pointer; no such constants in asm.
        if (inAsm_) return Symbol(c, action, 1);
        return InItsState(c, action);
      case kBrace:        // a comment or a directive
      case kQuote:        // a string constant
      case kHash:         // a string constant, or '#' alone
      case kDoubleQuote:  // assembler text
      case kDollar:       // a hex number, or '$' alone
      case kPercent:      // a binary number, or '%' alone
      case kAmpersand:    // an octal number or a name, or '&' alone
      case kAt:           // a label or a name glued to '@' or '@@', or '@' alone
        return InItsState(c, action);
    }
    return true;
  }

 private:
  // Gives the copies back to the lexer; what the last token decides about the next one is
  // found from it only now (few tokens ask).
  __attribute__((always_inline)) void Store() {
    if (lastToken_ != nullptr) {
      DecideAfter(lexer_.between_, lastToken_, out_);
      lexer_.between_.branchCrossed = false;
      lexer_.between_.tokenSinceDirective = true;
      lastToken_ = nullptr;
    }
    lexer_.pos_ = i_;
    lexer_.outSize_ = static_cast<std::size_t>(out_ - outBegin_);
    lexer_.between_.inAsm = inAsm_;
    lexer_.line_ = line_;
  }

  __attribute__((always_inline)) void Load() {
    in_ = lexer_.in_;
    i_ = lexer_.pos_;
    end_ = lexer_.end_;
    refillAt_ = lexer_.RefillPoint();
    out_ = outBegin_ + lexer_.outSize_;
    stop_ = StopAt();
    inAsm_ = lexer_.between_.inAsm;
    placeLengths_ = PlaceLengths(lexer_.between_.place.section);
    line_ = lexer_.line_;
    slow_ = lexer_.between_.stringOpen || lexer_.between_.pendingPlus || log_ != nullptr;
  }

  // A token starts before this position only: then no refill is due yet, and the chunk has
  // room for it (a token writes at most three bytes for every byte it reads).
  __attribute__((always_inline)) std::size_t StopAt() const {
    const std::size_t byRoom =
        out_ <= tokenLimit_ ? i_ + static_cast<std::size_t>(tokenLimit_ - out_) / 3 + 1 : i_;
    return std::min(refillAt_, byRoom);
  }

  // At the stop: the chunk is full, or the block needs more of the source.
  __attribute__((always_inline)) bool Resume() {
    if (out_ > tokenLimit_) {
      Store();
      return false;
    }
    if (i_ < refillAt_) {
      stop_ = StopAt();
      return true;
    }
    Store();
    if (!lexer_.sourceDone_) lexer_.Ensure(kLookahead);
    if (lexer_.pos_ >= lexer_.end_) {
      lexer_.EndText();
      return false;
    }
    Load();
    return true;
  }

  // The byte after the one at the cursor, read only where it matters.
  __attribute__((always_inline)) char Next() const { return in_[i_ + 1]; }

  // Passes over a run of blanks and returns the byte after it. Most blanks stand alone,
  // between two tokens; longer runs, the indentation, go eight at a time. The zero or line
  // feed after the block ends a run.
  __attribute__((always_inline)) char SkipBlanks() {
    char c = in_[i_];
    if (c != ' ') return c;
    c = in_[++i_];
    while (c == ' ') {
      const std::uint64_t other = Load8(in_ + i_) ^ (kOnes * ' ');
      if (other != 0) {
        i_ += FirstNonZero(other);
        return in_[i_];
      }
      i_ += 8;
      c = in_[i_];
    }
    return c;
  }

  // Writes a token's kind byte, with what is due before it: a "+" held back, the end of a
  // string constant that a "+" may continue, the log.
  __attribute__((always_inline)) void StartToken(char kind) {
    if (slow_) [[unlikely]] {
      if (lexer_.between_.pendingPlus) {
        Store();
        lexer_.FlushPendingPlus();
        Load();
      }
      lexer_.between_.stringOpen = false;
      if (log_ != nullptr) {
        log_->push_back({lexer_.chunkOffset_ + static_cast<std::size_t>(out_ - outBegin_),
                         lexer_.base_ + i_, line_, kind});
      }
      slow_ = log_ != nullptr;
    }
    lastToken_ = out_;
    *out_++ = kind;
  }

  // The kind of the last token written.
  __attribute__((always_inline)) char LastKind() const {
    return lastToken_ != nullptr ? *lastToken_ : lexer_.between_.lastKind;
  }

  // Whether the last token written is the word END.
  __attribute__((always_inline)) bool AfterEnd() const {
    if (lastToken_ == nullptr) return lexer_.between_.afterEnd;
    return *lastToken_ == kWordToken && IsEndWord(lastToken_ + 1, out_ - lastToken_ - 1);
  }

  // A word, put in upper case as it is scanned, behind its kind byte (the chunk has room for
  // a whole block after its limit).
  __attribute__((always_inline)) bool Word() {
    StartToken(kWordToken);
    char* const word = out_;
    const unsigned char* const from = reinterpret_cast<const unsigned char*>(in_ + i_);
    std::size_t length = 0;
    char upper = kWordUpper[from[0]];
    const char first = upper;
    while (true) {
      // Two letters a round: one add of the length for both.
      word[length] = upper;
      upper = kWordUpper[from[length + 1]];
      if (upper == 0) {
        length += 1;
        break;
      }
      word[length + 1] = upper;
      length += 2;
      upper = kWordUpper[from[length]];
      if (upper == 0) break;
    }
    out_ += length;
    i_ += length;
    if (i_ >= end_) {
      // At the end of the block (the 0 after it): LexWord reads on.
      std::memcpy(lexer_.word_, word, std::min(length, sizeof lexer_.word_));
      lexer_.wordLength_ = length;
      lexer_.state_ = State::Word;
      Store();
      return false;
    }
    if (MayHavePlace(placeLengths_, first, length) && !inAsm_) [[unlikely]] {
      const WordPlace what = PlaceOfWord(word, length);
      if (what != kNoPlace) TrackPlaceWord(lexer_.between_.place, what);
      placeLengths_ = PlaceLengths(lexer_.between_.place.section);
    }
    TrackAsm(inAsm_, word, length);
    return true;
  }

  // Most numbers are digits alone, ended in the block by a byte that is neither a digit, a
  // letter nor '.': written here. The others go to their states.
  __attribute__((always_inline)) bool Number() {
    std::size_t digits = 1;
    while (Is(in_[i_ + digits], kDigit)) ++digits;
    const char after = in_[i_ + digits];
    if (i_ + digits >= end_ || after == '.' || IsIdentifierChar(after)) {
      return InItsState(in_[i_], kDigitStart);
    }
    StartToken(kNumberToken);
    // Eight at a time: the block and the chunk have room after them.
    for (std::size_t k = 0; k < digits; k += 8) {
      const std::uint64_t eight = Load8(in_ + i_ + k);
      std::memcpy(out_ + k, &eight, sizeof eight);
    }
    out_ += digits;
    i_ += digits;
    return true;
  }

  // A line end: CR LF, CR or LF. Inside asm it is a token, where it ends a statement.
  __attribute__((always_inline)) void LineBreak(char c) {
    i_ += (c == '\r' && Next() == '\n') ? 2 : 1;
    if (inAsm_ && LastKind() != kLineEndToken) StartToken(kLineEndToken);
    ++line_;
    lexer_.MarkLine(lexer_.chunkOffset_ + static_cast<std::size_t>(out_ - outBegin_), line_);
  }

  // '.', '..' or '.)'; after the END that ends the program or unit (outside every
  // conditional directive) only the characters count.
  __attribute__((always_inline)) bool Dot(char c) {
    const std::size_t length = Next() == '.' || Next() == ')' ? 2 : 1;
    const bool endOfProgram = length == 1 && lexer_.openConditionals_ == 0 && AfterEnd();
    Symbol(c, kDot, length);
    if (!endOfProgram) [[likely]]
      return true;
    StartToken(kAfterProgramToken);
    lexer_.skipLf_ = false;
    lexer_.state_ = State::AfterProgram;
    Store();
    return false;
  }

  // A symbol that is another dialect's operator of two bytes (+=, **, ...) when `twoBytes`.
  __attribute__((always_inline)) bool OperatorOrSymbol(char c, Action action, bool twoBytes) {
    if (twoBytes) lexer_.NoteOperator(c, Next(), line_);
    return Symbol(c, action, twoBytes ? 2 : 1);
  }

  // A symbol of `length` bytes.
  __attribute__((always_inline)) bool Symbol(char c, Action action, std::size_t length) {
    if (slow_ && lexer_.between_.stringOpen) [[unlikely]] {
      if (c == '+' && length == 1 && lexer_.joinsStrings_) {
        HoldPlus();
        return true;
      }
      if (lexer_.between_.joinedString && (c == '[' || (c == '(' && Next() == '.') || c == '.')) {
        // An index or a member binds tighter than "+": 'ab' + 'cd'[3] is no 'abcd'[3].
        StartToken(kJoinedThenIndexedToken);
      }
    }
    if (placeLengths_ != kCodePlaceLengths) [[unlikely]] {
      if (length == 1) {
        if (kSymbolPlaces[static_cast<unsigned char>(c)]) TrackSymbol(lexer_.between_.place, c);
      } else {
        TrackSymbolPair(lexer_.between_.place, c, Next());
      }
      placeLengths_ = PlaceLengths(lexer_.between_.place.section);
    }
    StartToken(kSymbolToken);
    if (action == kLowSymbol) [[unlikely]] {
      *out_++ = kEscape;
      *out_++ = static_cast<char>(c + 0x40);
    } else {
      *out_++ = c;
    }
    if (length == 2) *out_++ = Next();
    i_ += length;
    return true;
  }

  // A "+" after a string constant under the wrap allowances, held back: a string constant
  // after it continues the one before.
  __attribute__((always_inline)) void HoldPlus() {
    Between& between = lexer_.between_;
    between.pendingPlus = true;
    lexer_.pendingPlusRaw_ = lexer_.base_ + i_;
    lexer_.pendingPlusLine_ = line_;
    between.stringOpen = false;
    ++i_;
    Store();
    between.pointerMayFollow = false;
    between.afterEnd = false;
  }

  // Starts the token at the cursor in a state of its own (a comment, a directive, a string
  // constant, assembler text, a number that is more than digits, a prefixed name) and reads
  // it on while it ends in the block. A byte that starts no such token is a symbol of one
  // byte.
  __attribute__((always_inline)) bool InItsState(char c, Action action) {
    Store();
    if (!lexer_.StartOtherToken()) return Symbol(c, action, 1);
    lexer_.ReadOn();
    if (lexer_.state_ != State::Code) return false;
    Load();
    return true;
  }

  LexerCore& lexer_;
  char* const outBegin_;
  char* const tokenLimit_;
  std::vector<TokenStart>* const log_;
  const char* in_ = nullptr;  // moves with the block when a text in memory is read where it is
  std::size_t i_ = 0;
  std::size_t end_ = 0;
  std::size_t refillAt_ = 0;
  std::size_t stop_ = 0;
  char* out_ = nullptr;
  // The kind byte of the last token written here, or null (then the lexer's between_ tells).
  char* lastToken_ = nullptr;
  std::uint32_t line_ = 1;
  bool inAsm_ = false;
  // The lengths of the words with a place by first letter, for the section the lexer's place
  // is in (which holds the rest of it).
  const std::uint16_t* placeLengths_ = kCodePlaceLengths;  // the lexer's place holds the rest
  // Whether a token start has more to do than write its kind byte (see StartToken).
  bool slow_ = false;
};

}  // namespace kempt::proof
