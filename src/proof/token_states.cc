// The lexer's states: code, read at the cursor (code_cursor.h), and the tokens that may go on
// past a block or a chunk, each read in a state of its own until it ends.
#include <algorithm>
#include <cstring>
#include <string>

#include "proof/code_cursor.h"
#include "proof/lexer_core.h"

namespace kempt::proof {

// ---- The states ----

// Code: tokens are read at the cursor until the chunk is full, the text ends or a token goes on
// in a state of its own.
void LexerCore::LexCode() {
  CodeCursor cursor(*this);
  while (cursor.NextToken()) {
  }
}

void LexerCore::Step() {
  switch (state_) {
    case State::Code:
      return LexCode();
    case State::Word:
      return LexWord();
    case State::NumberDigits:
      return LexNumberDigits();
    case State::NumberFraction:
      return LexNumberFraction();
    case State::NumberTail:
      return LexNumberTail();
    case State::StringRun:
      return LexStringRun();
    case State::Quoted:
      return LexQuoted();
    case State::Comment:
      return LexComment();
    case State::AfterProgram:
      return LexAfterProgram();
    case State::Raw:
      return LexRaw();
    case State::Ended:
      return;
  }
}

// Reads on the token a state was started for, as long as it ends in the block and the chunk
// has room.
void LexerCore::ReadOn() {
  while (state_ != State::Code && state_ != State::Ended && Room() >= 2 * kMargin) Step();
}

// The tokens of code that are neither words nor symbols, at in_[pos_]: whether one was
// started (and its state reads on). If not, the byte there is a symbol.
bool LexerCore::StartOtherToken() {
  const char c = in_[pos_];
  const char next = in_[pos_ + 1];  // the block has kLookahead bytes, or zeros after its end
  switch (c) {
    case '{':
      if (next == '$') {
        StartComment(1, '}', true, kDirectiveToken);
      } else {
        StartComment(1, '}', false, kCommentToken);
      }
      return true;
    case '(':
      // The opener's '*' is no part of a closer: "(*)" opens a comment.
      if (in_[pos_ + 2] == '$') {
        StartComment(2, ')', true, kDirectiveToken);
      } else {
        StartComment(2, ')', false, kCommentToken);
      }
      return true;
    case '/':
      Note("// in code", line_);
      StartComment(2, '\n', false, kCommentToken);
      return true;
    case '\'':
      StartString();
      return true;
    case '#':
      if (!Is(next, kDigit) && !(next == '$' && Is(in_[pos_ + 2], kHex))) return false;
      StartString();
      return true;
    case '^':
      return StartCaret();
    case '"':
      StartToken(kQuotedToken);
      Emit(c);
      ++pos_;
      state_ = State::Quoted;
      return true;
    case '$':
      if (!Is(next, kHex)) return false;
      StartNumber(1, false);
      return true;
    case '%':
      if (next != '0' && next != '1') return false;
      StartNumber(1, false);
      return true;
    case '&':
      if (next >= '0' && next <= '7') {
        StartNumber(1, false);
        return true;
      }
      if (!Is(next, kLetter)) return false;
      // The assembler's "take this as a name" prefix (&Var); in code another dialect's
      // escaped name (&end), which a moved closing word would split.
      if (!between_.inAsm) Note("&name in code", line_);
      StartWord(1);
      return true;
    case '@': {
      // '@', '@@' and an assembler label or name glued to them (@@Loop, @Result).
      const std::size_t at = next == '@' ? 2 : 1;
      if (!IsIdentifierChar(in_[pos_ + at])) return false;
      StartWord(at);
      return true;
    }
    default:
      StartNumber(0, true);  // a digit
      return true;
  }
}

// ---- Words and numbers ----

void LexerCore::StartWord(std::size_t prefixLength) {
  StartToken(kWordToken);
  wordLength_ = 0;
  for (std::size_t i = 0; i < prefixLength; ++i) {
    char c = in_[pos_++];
    word_[wordLength_++] = c;
    Emit(c);
  }
  state_ = State::Word;
}

void LexerCore::LexWord() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    std::size_t i = pos_;
    const char* in = in_;
    char* out = out_.get() + outSize_;
    while (i < limit) {
      char upper = kWordUpper[static_cast<unsigned char>(in[i])];
      if (upper == 0) break;
      *out++ = upper;
      ++i;
    }
    std::size_t count = i - pos_;
    if (wordLength_ < sizeof word_) {
      std::memcpy(word_ + wordLength_, out_.get() + outSize_,
                  std::min(count, sizeof word_ - wordLength_));
    }
    wordLength_ += count;
    outSize_ += count;
    pos_ = i;
    if (i < limit) break;      // a byte that is no part of the word
    if (limit < end_) return;  // the chunk is full: the word goes on in the next one
    if (!Refill()) break;
  }
  state_ = State::Code;
  if (!between_.inAsm) TrackWord(between_.place, word_, std::min(wordLength_, sizeof word_));
  TrackAsm(between_.inAsm, word_, wordLength_);
  DecideAfterWord(between_, word_, wordLength_);
}

void LexerCore::StartNumber(std::size_t prefixLength, bool decimal) {
  StartToken(kNumberToken);
  for (std::size_t i = 0; i < prefixLength; ++i) Emit(in_[pos_++]);
  state_ = decimal ? State::NumberDigits : State::NumberTail;
  if (decimal) {
    LexNumberDigits();
  } else {
    LexNumberTail();
  }
}

// The digits of a decimal number, then a fraction and an exponent when they follow.
void LexerCore::LexNumberDigits() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && Is(in_[pos_], kDigit)) Emit(in_[pos_++]);
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  const char after = At(0);
  if (after != '.' && !IsIdentifierChar(after)) {
    // No fraction, exponent or letters glued on: most numbers.
    state_ = State::Code;
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
    return;
  }
  Ensure(3);
  if (At(0) == '.' && Is(At(1), kDigit)) {
    Emit('.');
    ++pos_;
    state_ = State::NumberFraction;
    return LexNumberFraction();
  }
  state_ = State::NumberFraction;
  LexNumberFraction();
}

void LexerCore::LexNumberFraction() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && Is(in_[pos_], kDigit)) Emit(in_[pos_++]);
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  Ensure(3);
  char e = At(0);
  if (e == 'e' || e == 'E') {
    if (Is(At(1), kDigit)) {
      Emit('E');
      ++pos_;
    } else if ((At(1) == '+' || At(1) == '-') && Is(At(2), kDigit)) {
      Emit('E');
      Emit(At(1));
      pos_ += 2;
    }
  }
  state_ = State::NumberTail;
  LexNumberTail();
}

// Letters and digits glued to a number belong to it (0FFh, $0x10, 1to), so that no break
// between them goes unnoticed.
void LexerCore::LexNumberTail() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && IsIdentifierChar(in_[pos_])) Emit(Upper(in_[pos_++]));
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  state_ = State::Code;
  between_.pointerMayFollow = false;
  between_.afterEnd = false;
}

// ---- String constants ----

void LexerCore::StartString() {
  if (between_.pendingPlus) {
    // 'ab' + 'cd' under the wrap allowances: one constant with the joined value.
    between_.pendingPlus = false;
    between_.joinedString = true;
  } else {
    StartToken(kStringToken);
    between_.joinedString = false;
  }
  state_ = State::StringRun;
}

// A '^' in code: a pointer mark (false: a symbol), a control character constant, or, where
// the token before it depends on the branch taken, the start of the text compared as it
// stands: whichever reading the compiler takes, the same bytes read the same way.
bool LexerCore::StartCaret() {
  if (between_.place.inType) return false;
  if (between_.branchCrossed) {
    StartToken(kRawToken);
    skipLf_ = false;
    state_ = State::Raw;
    return true;
  }
  if (between_.pointerMayFollow) return false;
  if (pos_ + 1 >= end_ || Is(in_[pos_ + 1], kEnd)) return false;  // no character after it
  StartString();
  return true;
}

// Between the parts of a string constant: another part glued on, or the end of the run.
void LexerCore::LexStringRun() {
  Ensure(3);
  char c = At(0);
  if (c == '\'') {
    ++pos_;
    state_ = State::Quoted;
    return;
  }
  if (c == '#' && (Is(At(1), kDigit) || (At(1) == '$' && Is(At(2), kHex)))) {
    ++pos_;
    bool hex = At(0) == '$';
    if (hex) ++pos_;
    unsigned long code = 0;
    while (true) {
      while (pos_ < end_ && Is(in_[pos_], hex ? kHex : kDigit)) {
        char h = Upper(in_[pos_++]);
        code = code * (hex ? 16 : 10) +
               static_cast<unsigned long>(Is(h, kDigit) ? h - '0' : h - 'A' + 10);
        if (code > 0x10FFFF) code = 0x110000;
      }
      if (pos_ < end_ || !Refill()) break;
    }
    if (code <= 0xFF) {
      EmitContent(static_cast<char>(code));
    } else {
      // A wide character, written as its number between two NUL bytes.
      EmitContent('\0');
      for (char digit : std::to_string(code)) Emit(digit);
      EmitContent('\0');
    }
    return;
  }
  if (c == '^' && pos_ + 1 < end_ && !Is(At(1), kEnd)) {
    // Any byte after it, a blank or a line end too, is the constant's character.
    const char x = At(1);
    EmitContent(CaretValue(x));
    pos_ += 2;
    if (x == '\n' || (x == '\r' && At(2) != '\n')) NewLine();  // a CR LF counts at its LF
    return;
  }
  state_ = State::Code;
  between_.stringOpen = true;
  between_.pointerMayFollow = false;
  between_.afterEnd = false;
}

// Inside '...' (the last kind is the string's kind) or "..." (kQuotedToken).
void LexerCore::LexQuoted() {
  const char quote = between_.lastKind == kQuotedToken ? '"' : '\'';
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      char c = in_[i];
      if (c == quote || Is(c, kLineEnd | kEnd)) break;
      EmitContent(c);
      ++i;
    }
    pos_ = i;
    if (i < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  if (pos_ >= end_ || in_[pos_] != quote) {
    // Cut off by its line end or the end of the text: compared as far as it goes, and
    // marked so that it never equals a closed one.
    Note("string not closed on its line", line_);
    StartToken(kUnclosedToken);
    state_ = State::Code;
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
    return;
  }
  if (quote == '"') {
    EmitContent('"');
    ++pos_;
    state_ = State::Code;
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
    return;
  }
  Ensure(2);
  if (At(1) == '\'') {
    EmitContent('\'');
    pos_ += 2;
    return;
  }
  ++pos_;
  state_ = State::StringRun;
}

// ---- Comments and directives ----

__attribute__((always_inline)) inline void LexerCore::StartComment(std::size_t openerLength,
                                                                   char closer, bool directive,
                                                                   char kind) {
  if (directive) CountConditional(openerLength + 1);
  StartToken(kind);
  tokenLine_ = line_;
  for (std::size_t i = 0; i < openerLength; ++i) EmitContent(in_[pos_++]);
  commentCloser_ = closer;
  dropAllWhitespace_ = rules_.wrapAllowances && !directive && closer != '\n';
  atLineStart_ = false;
  afterStar_ = false;
  nesting_ = commentsNest_ && closer != '\n';
  commentDepth_ = 0;
  skipLf_ = false;
  state_ = State::Comment;
}

// Keeps count of the open conditional directives ({$IFDEF} .. {$ENDIF}): an "end." inside
// one is not the end of the program, as one of two branches may hold the end. Notes where
// the token before the next one may be another one for the compiler: after a branch with
// tokens in it ends, or a file is read in.
void LexerCore::CountConditional(std::size_t nameAt) {
  Ensure(nameAt + 8);
  // Zeros follow the block's end.
  const char* const name = in_ + pos_ + nameAt;
  char upper[8];
  std::size_t length = 0;
  while (length < sizeof upper && Is(name[length], kLetter)) {
    upper[length] = Upper(name[length]);
    ++length;
  }
  if (length == sizeof upper) return;
  const std::string_view word(upper, length);
  // Most directives are passed over by their first letter.
  if (length == 0 || (upper[0] != 'I' && upper[0] != 'E')) return;
  if ((length == 1 && Is(name[1], kBlank)) || word == "INCLUDE") {
    between_.branchCrossed = true;  // the file read in ends with a token of its own
    return;
  }
  const bool opens = word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT";
  const bool switches = !opens && (word == "ELSE" || word == "ELSEIF");
  const bool closes = !opens && !switches && (word == "ENDIF" || word == "IFEND");
  if (!opens && !switches && !closes) return;
  // A token read since the last such directive is in every branch open now.
  const std::uint32_t depth = openConditionals_;
  if (between_.tokenSinceDirective) {
    branchesWithTokens_ |= depth >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << depth) - 1;
  }
  between_.tokenSinceDirective = false;
  if (opens) {
    ++openConditionals_;
    if (depth < 64) branchesWithTokens_ &= ~(std::uint64_t{1} << depth);
    return;
  }
  if (depth == 0) {
    between_.branchCrossed = true;  // its opener is not in this text
    return;
  }
  // Leaving a branch with tokens in it: the compiler may have passed over them.
  const std::uint64_t bit = depth > 64 ? 0 : std::uint64_t{1} << (depth - 1);
  if (bit == 0 || (branchesWithTokens_ & bit) != 0) between_.branchCrossed = true;
  branchesWithTokens_ &= ~bit;
  if (closes) --openConditionals_;
}

// Where comments nest, at in_[i] inside a comment: a '{' of a brace comment, or a "(*" of a
// paren-star one, which opens one more inside it; it is copied and i moved past it. The
// "(*" of "(*)" opens nothing: its '*' and the ')' close one, which is left to the '*'.
// False, with nothing done, for any other byte. A "(*" is told from "(*)" by the bytes
// after it, which a refill may have to bring (the block keeps them from pos_ = i on).
// `limit` is the end of the bytes the loop over the body may read, set anew after a refill.
__attribute__((noinline)) bool LexerCore::NestedOpenerAt(std::size_t& i, std::size_t& limit) {
  const char c = in_[i];
  if (commentCloser_ == '}') {
    if (c != '{') return false;
    EmitContent(c);
    ++i;
    ++commentDepth_;
    return true;
  }
  if (c != '(') return false;
  if (i + 2 >= end_ && !sourceDone_) {
    pos_ = i;
    Ensure(3);  // the two bytes after it, or zeros once the source is done
    i = pos_;
    limit = std::min(end_, i + (Room() - kMargin) / 2);
  }
  if (in_[i + 1] != '*' || in_[i + 2] == ')') return false;
  EmitContent('(');
  EmitContent('*');
  i += 2;
  ++commentDepth_;
  return true;
}

// The body of a comment up to and with its closer. Borland Pascal comments do not nest:
// the first closer ends them. Where the dialect's comments nest, the closer ends the comment
// once every comment opened inside it is closed.
void LexerCore::LexComment() {
  const char closer = commentCloser_;
  // The bytes besides line ends, 0x1A and escaped ones that end a plain run of the body.
  // Where comments nest, the openers too: a '{' of a brace comment, and a '(' of a paren-star
  // one, whose ')' after a '*' is then looked at by itself.
  const bool twoStops = closer == ')' || nesting_;
  const char stopA = closer == '}' ? '}' : closer == ')' ? '*' : kEndOfFileMark;
  const char stopB = !nesting_ ? (closer == ')' ? ')' : stopA) : closer == '}' ? '{' : '(';
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      if (nesting_ && NestedOpenerAt(i, limit)) [[unlikely]] {
        afterStar_ = false;
        atLineStart_ = false;
        skipLf_ = false;
        continue;
      }
      if (!atLineStart_ && !dropAllWhitespace_ && !(nesting_ && afterStar_)) {
        // A plain run, blanks included, in one copy.
        std::size_t j =
            i +
            (twoStops
                 ? CopyPlainRun<true>(in_ + i, out_.get() + outSize_, limit - i, stopA, stopB)
                 : CopyPlainRun<false>(in_ + i, out_.get() + outSize_, limit - i, stopA, stopB));
        if (j > i) {
          outSize_ += j - i;
          i = j;
          afterStar_ = false;
          skipLf_ = false;
          if (i == limit) break;
          if (nesting_) continue;  // the byte that ended the run may open a comment
        }
      }
      char c = in_[i];
      std::uint8_t cls = ClassOf(c);
      if (cls & (kBlank | kLineEnd | kEnd)) {
        afterStar_ = false;
        if (cls & kEnd) {
          pos_ = i;
          if (closer != '\n') Note("comment not closed", tokenLine_);
          return EndText();
        }
        if (cls & kBlank) {
          skipLf_ = false;
          if (atLineStart_ || dropAllWhitespace_) {
            // Left out, as many as there are.
            do ++i;
            while (i < limit && Is(in_[i], kBlank));
            continue;
          }
          Emit(c);
          ++i;
          continue;
        }
        if (closer == '\n') {
          pos_ = i;  // a line comment ends before its line end
          state_ = State::Code;
          return;
        }
        ++i;
        if (c == '\n' && skipLf_) {
          skipLf_ = false;
          continue;
        }
        skipLf_ = c == '\r';
        pos_ = i;
        NewLine();
        if (!dropAllWhitespace_) Emit('\n');
        atLineStart_ = true;
        continue;
      }
      skipLf_ = false;
      atLineStart_ = false;
      EmitContent(c);
      ++i;
      if (c == closer && (closer == '}' || afterStar_)) {
        if (commentDepth_ == 0) {
          pos_ = i;
          state_ = State::Code;
          return;
        }
        --commentDepth_;  // it closes a comment inside this one
        afterStar_ = false;
        continue;
      }
      afterStar_ = c == '*';
    }
    pos_ = i;
    if (limit < end_) return;  // the chunk is full
    if (!Refill()) {
      if (closer == '\n') {
        state_ = State::Code;
        return;
      }
      Note("comment not closed", tokenLine_);
      return EndText();
    }
  }
}

// ---- The rest of the text as it stands ----

void LexerCore::LexRaw() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      const char c = in_[i];
      const std::uint8_t cls = ClassOf(c);
      if (cls & kEnd) {
        pos_ = i;
        return EndText();
      }
      ++i;
      EmitContent(c);
      if (cls & kLineEnd) {
        if (c == '\n' && skipLf_) {
          skipLf_ = false;
          continue;
        }
        skipLf_ = c == '\r';
        pos_ = i;
        NewLine();
        continue;
      }
      skipLf_ = false;
    }
    pos_ = i;
    if (limit < end_) return;  // the chunk is full
    if (!Refill()) return EndText();
  }
}

// ---- After the program ----

// The text after the final "end." is often a second program of the same file, or notes.
// It is read as code, token by token: no string or comment there may change, and whatever
// does not read as Pascal is compared as the tokens it makes. The kind byte the cursor wrote
// at the point marks where the program ended.
void LexerCore::LexAfterProgram() {
  state_ = State::Code;
}

}  // namespace kempt::proof
