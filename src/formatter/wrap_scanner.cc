#include "formatter/wrap_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "formatter/char_classes.h"
#include "formatter/reserved_words.h"
#include "platform/byte_block.h"

namespace kempt {
namespace {

/// What a character of code does to the scanner while nothing is watched.
enum class CodeAction : std::uint8_t {
  Other,   // any other token: a '^' after it starts ^X
  Blank,   // a blank or tab, which changes nothing
  Closer,  // ')' or ']': a '^' after it is a pointer
  Digit,   // a number, or the digits of a word
  Letter,  // a word
  Rule,    // one of the characters with rules of their own, taken by TakeCode
};

constexpr std::array<CodeAction, 256> MakeCodeActions() {
  std::array<CodeAction, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (char_class::kTable[c] & char_class::kIdentifierLetter) table[c] = CodeAction::Letter;
    if (char_class::kTable[c] & char_class::kDigit) table[c] = CodeAction::Digit;
  }
  for (int c = 0; c < 256; ++c) {
    if (IsBlankBetweenTokens(static_cast<char>(c))) table[c] = CodeAction::Blank;
  }
  for (int c = 0; c < 256; ++c) {
    if (TokenOfSymbol(static_cast<char>(c)) == TokenBefore::Operand) table[c] = CodeAction::Closer;
  }
  for (char c : {'\'', '"', '{', '(', '/', '^', ':', '=', '$', '#'}) {
    table[static_cast<unsigned char>(c)] = CodeAction::Rule;
  }
  return table;
}

constexpr std::array<CodeAction, 256> kCodeActions = MakeCodeActions();

constexpr std::size_t kBlock = byte_block::kSize;

/// One bit for each of the 16 positions from `at`, whose bytes up to at[17] are read: set
/// where code may have to be looked at one character at a time. That is where a quote, a
/// double quote, a brace, a caret, "(*" or a '/' (which may open a line comment) stands, and
/// where "end" or "asm" begins in any letter case, which may be a word of its own.
std::uint32_t StopBits(const char* at) {
  byte_block::Bytes c0 = byte_block::Load(at), c1 = byte_block::Load(at + 1),
                    c2 = byte_block::Load(at + 2);
  auto stops = (c0 == '\'') | (c0 == '"') | (c0 == '{') | (c0 == '^') | (c0 == '/') |
               ((c0 == '(') & (c1 == '*'));
  // Or-ing 0x20 makes every upper-case letter lower case and no other byte a letter.
  byte_block::Bytes l0 = c0 | 0x20, l1 = c1 | 0x20, l2 = c2 | 0x20;
  auto words =
      ((l0 == 'e') & (l1 == 'n') & (l2 == 'd')) | ((l0 == 'a') & (l1 == 's') & (l2 == 'm'));
  return byte_block::Bits(stops | words);
}

/// What StopBits looks for, one character at a time.
enum StopChar : std::uint8_t { kNoStop, kAlwaysStop, kParenStop, kSlashStop, kWordStop };

constexpr std::array<std::uint8_t, 256> MakeStopChars() {
  std::array<std::uint8_t, 256> table{};
  for (char c : {'\'', '"', '{', '^'}) table[static_cast<unsigned char>(c)] = kAlwaysStop;
  table['('] = kParenStop;
  table['/'] = kSlashStop;
  for (char c : {'a', 'A', 'e', 'E'}) table[static_cast<unsigned char>(c)] = kWordStop;
  return table;
}

constexpr std::array<std::uint8_t, 256> kStopChars = MakeStopChars();

bool IsWordChar(char c) {
  return char_class::Is(c, char_class::kIdentifierLetter | char_class::kDigit);
}

bool IsBlankOrLineEnd(char c) {
  return IsBlankBetweenTokens(c) || c == '\r' || c == '\n';
}

}  // namespace

/// Takes one character of a line; `next` is the character after it.
void WrapScanner::Take(char c, char next) {
  switch (mode_) {
    case Mode::Code:
      TakeCode(c, next);
      break;
    case Mode::Quote:
      if (c == '\'') {
        mode_ = Mode::Code;
        token_ = TokenBefore::Other;
      }
      break;
    case Mode::DoubleQuote:
      if (c == '"') mode_ = Mode::Code;
      break;
    case Mode::Brace:
      if (directiveName_ != NameState::None) TakeDirectiveName(c, next);
      if (commentsNest_) {
        TakeNestingComment(c, next);
      } else if (c == '}') {
        mode_ = Mode::Code;
      }
      break;
    case Mode::ParenStar:
      if (directiveName_ != NameState::None) TakeDirectiveName(c, next);
      if (c == '*' && openerStar_) {
        openerStar_ = false;
        directive_ = next == '$';
        if (directive_) directiveName_ = NameState::Dollar;
      } else if (commentsNest_) {
        TakeNestingComment(c, next);
      } else if (c == '*' && next == ')') {
        mode_ = Mode::Code;
        commentCloser_ = true;
        watching_ = true;
      }
      break;
    case Mode::Line:
      break;
  }
}

/// A character of a comment where comments nest: a '{' in a brace comment opens one more, a
/// "(*" in a paren-star comment too unless a ')' follows it: "*)" closes one, also in
/// "(*)".
void WrapScanner::TakeNestingComment(char c, char next) {
  if (mode_ == Mode::Brace) {
    if (c == '{') {
      ++commentDepth_;
    } else if (c == '}') {
      if (commentDepth_ == 0) {
        mode_ = Mode::Code;
      } else {
        --commentDepth_;
      }
    }
    return;
  }
  bool afterParen = openerParen_;
  openerParen_ = c == '(';
  if (c != '*') return;
  if (next != ')') {
    if (afterParen) ++commentDepth_;
    return;
  }
  if (commentDepth_ != 0) {
    --commentDepth_;
    return;
  }
  mode_ = Mode::Code;
  commentCloser_ = true;
  watching_ = true;
}

/// The first character from `p` on that TakeNestingComment has to see, or `end`: a brace in
/// a brace comment, a '*' or '(' in a paren-star comment.
const char* WrapScanner::FindInNestingComment(const char* p, const char* end) const {
  if (mode_ == Mode::Brace) {
    while (p != end && *p != '{' && *p != '}') ++p;
  } else {
    while (p != end && *p != '*' && *p != '(') ++p;
  }
  return p;
}

/// Takes the characters of `text` one after the other, as Take would; `after` is the
/// character after the last. What changes nothing (the inside of a literal or comment,
/// the letters of a word) is passed over without a call per character.
void WrapScanner::TakeText(std::string_view text, char after) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    switch (mode_) {
      case Mode::Code:
        if (watching_) {
          TakeCode(*p, p + 1 != end ? p[1] : after);
          ++p;
        } else {
          p = TakeCodeRun(p, end, after);
        }
        break;
      case Mode::Quote:
        p = std::find(p, end, '\'');
        if (p == end) return;
        mode_ = Mode::Code;
        token_ = TokenBefore::Other;
        ++p;
        break;
      case Mode::DoubleQuote:
        p = std::find(p, end, '"');
        if (p == end) return;
        mode_ = Mode::Code;
        ++p;
        break;
      case Mode::Brace:
        if (directiveName_ != NameState::None) {
          // The name of a directive is read character by character.
          Take(*p, p + 1 != end ? p[1] : after);
          ++p;
          break;
        }
        if (commentsNest_) {
          p = FindInNestingComment(p, end);
          if (p == end) return;
          Take(*p, p + 1 != end ? p[1] : after);
          ++p;
          break;
        }
        p = std::find(p, end, '}');
        if (p == end) return;
        mode_ = Mode::Code;
        ++p;
        break;
      case Mode::ParenStar:
        if (directiveName_ != NameState::None) {
          Take(*p, p + 1 != end ? p[1] : after);
          ++p;
          break;
        }
        if (commentsNest_) {
          // The character after a '(' is seen too: a '*' there opens a comment.
          if (!openerParen_) p = FindInNestingComment(p, end);
          if (p == end) return;
          Take(*p, p + 1 != end ? p[1] : after);
          ++p;
          break;
        }
        p = std::find(p, end, '*');
        if (p == end) return;
        Take('*', p + 1 != end ? p[1] : after);
        ++p;
        break;
      case Mode::Line:
        return;  // the rest of the line is its text
    }
  }
}

/// A line ends: literals cannot run past it.
void WrapScanner::EndLine() {
  FinishWord();
  if (mode_ == Mode::Quote || mode_ == Mode::DoubleQuote || mode_ == Mode::Line) {
    mode_ = Mode::Code;
  }
  openerParen_ = false;
  previous_ = 0;
  caretLetter_ = false;
  controlCharacterX_ = false;
  afterControlCharacter_ = false;
  UpdateWatching();
}

/// Takes characters of code from `p` on while nothing is watched; returns where the rest
/// begins, which is `end` unless the mode changed or something is to be watched.
[[gnu::always_inline]] inline const char* WrapScanner::TakeCodeRun(const char* p, const char* end,
                                                                   char after) {
  while (p != end && !watching_) {
    char c = *p;
    if (kCodeActions[static_cast<unsigned char>(c)] == CodeAction::Rule) {
      TakeCode(c, p + 1 != end ? p[1] : after);
      ++p;
      if (mode_ != Mode::Code) return p;
      continue;
    }
    // A stretch is taken at once where it starts a token, not inside a word or a number.
    const char* taken = p;
    if (wordLength_ == 0 && !IsWordChar(previous_)) taken = TakeStretch(p, end, after);
    if (taken == p) {
      p = TakeCodeToken(p, end, after);
    } else if (taken != end && IsIdentifierLetter(*taken)) {
      p = TakeWord(taken, end, after);  // END, ASM, or a word that goes on after `end`
    } else {
      p = taken;
    }
  }
  return p;
}

/// Takes the token or the blank at `p`, which has no rule of its own; returns where the
/// rest begins.
[[gnu::always_inline]] inline const char* WrapScanner::TakeCodeToken(const char* p, const char* end,
                                                                     char after) {
  char c = *p;
  switch (kCodeActions[static_cast<unsigned char>(c)]) {
    case CodeAction::Blank:
      previous_ = c;
      return p + 1;
    case CodeAction::Closer:
      previous_ = c;
      token_ = TokenBefore::Operand;
      return p + 1;
    case CodeAction::Digit:
      if (wordLength_ == 0) {
        // Most digits follow no '#' and belong to a number, as the one before did.
        if (digits_ != Digits::Number || previous_ == '#') NoteDigitAfter(previous_);
        previous_ = c;
        token_ = TokenBefore::Number;
        return p + 1;
      }
      return TakeWord(p, end, after);
    case CodeAction::Letter:
      return TakeWord(p, end, after);
    case CodeAction::Other:
    case CodeAction::Rule:
      break;
  }
  previous_ = c;
  token_ = TokenBefore::Other;
  return p + 1;
}

/// Takes the characters from `p` on, where `p` starts a token and nothing is watched, up
/// to the next one that has to be looked at by itself: a quote, a double quote, a brace,
/// a caret, "(*", a word that may be END or ASM, or a word that goes on after `end`.
/// Returns where it stopped, having left the state as TakeCodeToken and TakeCode would.
const char* WrapScanner::TakeStretch(const char* p, const char* end, char after) {
  const char* stop = FindStop(p, end, after);
  if (stop == end && IsWordChar(after)) {
    while (stop != p && IsWordChar(stop[-1])) --stop;  // left to TakeWord
  }
  FinishStretch(p, stop, stop != end ? *stop : after);
  return stop;
}

/// The first position from `p` on where TakeStretch stops, or `end`.
[[gnu::always_inline]] inline const char* WrapScanner::FindStop(const char* p, const char* end,
                                                                char after) const {
  constexpr std::ptrdiff_t kRead = kBlock + 2;  // the bytes StopBits reads
  if (end - p < kRead) {
    for (const char* at = p; at != end; ++at) {
      if (IsStopChar(at, p, end, after)) return at;
    }
    return end;
  }
  const char* block = p;
  for (; end - block >= kRead; block += kBlock) {
    for (std::uint32_t bits = StopBits(block); bits != 0; bits &= bits - 1) {
      const char* at = block + std::countr_zero(bits);
      if (IsStop(at, p, end, after)) return at;
    }
  }
  // The last block that can be read whole ends two bytes before `end`; of it only the
  // bytes from `block` on are new.
  const char* last = end - kRead;
  std::uint32_t bits = StopBits(last) & ~((1u << (block - last)) - 1);
  for (; bits != 0; bits &= bits - 1) {
    const char* at = last + std::countr_zero(bits);
    if (IsStop(at, p, end, after)) return at;
  }
  for (const char* at = end - 2; at != end; ++at) {
    if (IsStopChar(at, p, end, after)) return at;
  }
  return end;
}

/// What StopBits and IsStop make of `at`, one character at a time.
[[gnu::always_inline]] inline bool WrapScanner::IsStopChar(const char* at, const char* stretch,
                                                           const char* end, char after) const {
  switch (kStopChars[static_cast<unsigned char>(*at)]) {
    case kAlwaysStop:
      return true;
    case kParenStop:
      return (at + 1 != end ? at[1] : after) == '*';
    case kSlashStop:
      return OpensLineComment(at + 1 != end ? at[1] : after);
    case kWordStop: {
      if (end - at < 3) return false;
      char second = static_cast<char>(at[1] | 0x20), third = static_cast<char>(at[2] | 0x20);
      bool asmOrEnd =
          (*at | 0x20) == 'a' ? second == 's' && third == 'm' : second == 'n' && third == 'd';
      return asmOrEnd && IsStop(at, stretch, end, after);
    }
    default:
      return false;
  }
}

/// Whether TakeStretch, which began at `stretch`, stops at `at`, which StopBits marked.
[[gnu::always_inline]] inline bool WrapScanner::IsStop(const char* at, const char* stretch,
                                                       const char* end, char after) const {
  char c = *at;
  if ((c & ~0x20) != 'E' && (c & ~0x20) != 'A') {
    // A quote, brace, caret, "(*", or a '/' when a second one follows.
    return c != '/' || OpensLineComment(at + 1 != end ? at[1] : after);
  }
  // "end" or "asm": a word of its own, unless letters or digits follow, or letters come
  // before, or it is glued to a prefix that makes it a name.
  if (end - at < 3) return false;  // it goes on behind `end`: TakeWord sees it
  if (IsWordChar(end - at > 3 ? at[3] : after)) return false;
  const char* before = at;
  while (before != stretch && IsDigit(before[-1])) --before;
  char first = before != stretch ? before[-1] : previous_;
  if (IsIdentifierLetter(first)) return false;
  return before != at || GlueInFront(first, c, false) == WordGlue::None;
}

/// Leaves the state as the characters from `p` up to `q` would, which hold no character
/// TakeStretch stops at and end with a whole token or a blank; `next` is the character at
/// `q`. Of their tokens only the last leaves a trace. Line ends among them (from
/// TakeLines) count as blanks.
[[gnu::always_inline]] inline void WrapScanner::FinishStretch(const char* p, const char* q,
                                                              char next) {
  if (q == p) return;
  char before = previous_;  // the character in front of `p`
  auto at = [&](const char* r) { return r != p ? r[-1] : before; };  // the one before r
  previous_ = q[-1];
  const char* last = q;  // just behind the last character that is no blank or tab
  while (last != p && IsBlankOrLineEnd(last[-1])) --last;
  if (last == p) return;
  char c = last[-1];
  if (!IsWordChar(c)) {
    switch (c) {
      case ':':
        token_ = TokenOfColon(last != q ? *last : next);
        break;
      case '=':
        token_ = TokenOfEquals(at(last - 1));
        break;
      default:
        token_ = TokenOfSymbol(c);
        break;
    }
    return;
  }
  const char* first = last - 1;  // of the run of letters and digits
  while (first != p && IsWordChar(first[-1])) --first;
  const char* letters = first;
  while (letters != last && IsDigit(*letters)) ++letters;
  if (letters != first) {
    // A number: after '#' the digits of a character code, which glue no word to them.
    digits_ = at(first) == '#' ? Digits::CharacterCode : Digits::Number;
    token_ = TokenBefore::Number;
    // The letters glued to a number belong to it (1E5).
    if (letters == last || digits_ == Digits::Number) return;
  }
  wordStartsAfter_ = at(letters);
  switch (GlueAfter(wordStartsAfter_, *letters)) {
    case WordGlue::HexDigits:
      token_ = TokenBefore::Number;  // the letters of $FF belong to the number
      return;
    case WordGlue::Name:
      token_ = TokenBefore::Operand;  // @Result, &end
      return;
    case WordGlue::NumberTail:  // taken above
    case WordGlue::None:
      break;
  }
  token_ = TokenBefore::Word;
  lastWordLength_ = static_cast<std::size_t>(last - letters);
  lastWordAfterCaret_ = false;
  std::memcpy(word_, letters, std::min(lastWordLength_, sizeof word_));
}

/// Takes the letters and digits of a word from `p` on; returns where they end.
const char* WrapScanner::TakeWord(const char* p, const char* end, char after) {
  const char* q = p + 1;
  while (q != end && IsWordChar(*q)) ++q;
  std::size_t length = wordLength_;
  if (length == 0) {
    wordStartsAfter_ = previous_;
    // Bytes behind the word may come along: only the word's own are looked at.
    if (end - p >= static_cast<std::ptrdiff_t>(sizeof word_)) {
      std::memcpy(word_, p, sizeof word_);
      length = sizeof word_;
    }
  }
  for (const char* r = p; r != q && length < sizeof word_; ++r) word_[length++] = *r;
  wordLength_ += static_cast<std::size_t>(q - p);
  previous_ = q[-1];
  if (!IsWordChar(q != end ? *q : after)) FinishWord();
  return q;
}

void WrapScanner::TakeCode(char c, char next) {
  bool afterEnd = false;
  bool afterX = afterControlCharacter_;
  if (watching_) {
    if (TakeWatched(c, next)) return;
    // Any token but a comment or directive between END and a point makes them no end of
    // the program. An END is always watched.
    afterEnd = afterEnd_;
    if (afterEnd && c != ' ' && c != '\t' && c != '{' && !(c == '(' && next == '*') &&
        !(c == '/' && OpensLineComment(next))) {
      afterEnd_ = false;
    }
  }
  if (IsIdentifierLetter(c) || (IsDigit(c) && wordLength_ > 0)) {
    // The X of a control character glues nothing to the word after it (^$do).
    if (wordLength_ == 0) wordStartsAfter_ = afterX ? 0 : previous_;
    if (wordLength_ < sizeof word_) word_[wordLength_] = c;
    ++wordLength_;
    if (!IsIdentifierLetter(next) && !IsDigit(next)) FinishWord();
    previous_ = c;
    return;
  }
  char before = previous_;
  previous_ = c;
  switch (c) {
    case '\'':
      mode_ = Mode::Quote;
      if (follow_ != Follow::Open) {
        ++constant_;
        follow_ = Follow::Open;
        watching_ = true;
      }
      break;
    case '"':
      mode_ = Mode::DoubleQuote;
      token_ = TokenOfSymbol(c);
      break;
    case '{':
      mode_ = Mode::Brace;
      directive_ = next == '$';
      if (directive_) directiveName_ = NameState::Dollar;
      break;
    case '(':
      if (next == '*') {
        mode_ = Mode::ParenStar;
        openerStar_ = true;
        openerParen_ = false;
      } else {
        token_ = TokenOfSymbol(c);
      }
      break;
    case '/':
      // A line comment leaves the token before it as it is, and holds no directive.
      if (OpensLineComment(next)) {
        mode_ = Mode::Line;
        directive_ = false;
      } else {
        token_ = TokenOfSymbol(c);
      }
      break;
    case ' ':
    case '\t':
    case '\f':
      break;
    case '^':
      TakeCaret(before, next);
      break;
    case ':':
      token_ = TokenOfColon(next);
      break;
    case '=':
      token_ = TokenOfEquals(before);
      break;
    case '.':
      if (afterEnd && next != '.' && next != ')' && openConditionals_ == 0) afterProgram_ = true;
      token_ = TokenOfSymbol(c);
      break;
    default:
      if (IsDigit(c)) NoteDigitAfter(before);
      token_ = IsDigit(c) ? TokenBefore::Number : TokenOfSymbol(c);
      break;
  }
}

/// Counts the conditional directives ({$IFDEF} .. {$ENDIF}) by the name right after the
/// '$': letters, at most seven of them.
void WrapScanner::TakeDirectiveName(char c, char next) {
  if (directiveName_ == NameState::Dollar) {
    directiveName_ = NameState::Letters;
    nameLength_ = 0;
  } else {
    name_[nameLength_++] = static_cast<char>(c & ~0x20);
    if (nameLength_ == sizeof name_) {
      directiveName_ = NameState::None;  // no conditional has a name this long
      return;
    }
  }
  if (IsIdentifierLetter(next)) return;
  directiveName_ = NameState::None;
  int step = ConditionalStep({name_, nameLength_});
  if (step > 0) {
    ++openConditionals_;
  } else if (step < 0 && openConditionals_ > 0) {
    --openConditionals_;
  }
}

void WrapScanner::TakeCaret(char before, char next) {
  if (token_ == TokenBefore::Word) {
    token_ = LastWordIsIdentifier() ? TokenBefore::Operand : TokenBefore::Reserved;
    // OF glued to the caret (of^{$R+}).
    if (token_ == TokenBefore::Reserved && next == '{' && IsIdentifierLetter(before) &&
        !lastWordAfterCaret_ && IsWordOf({word_, lastWordLength_})) {
      token_ = TokenBefore::Of;
    }
  }
  switch (ReadCaret(token_, inAsm_, next, [next] { return next == 0; })) {
    case CaretReading::Ordinary:
    case CaretReading::Pointer:
      break;
    case CaretReading::PointerType:
      token_ = TokenBefore::Operand;
      break;
    case CaretReading::NothingAfter:
      token_ = TokenBefore::Other;
      break;
    case CaretReading::BeforeLetter:
      caretLetter_ = true;
      watching_ = true;
      break;
    case CaretReading::BeforeParen:  // TakeWatched looks for the '*' of "(*"
    case CaretReading::ControlCharacter:
      controlCharacterX_ = true;
      watching_ = true;
      break;
  }
}

TokenBefore WrapScanner::TokenBeforeNext() const {
  if (token_ != TokenBefore::Word) return token_;
  return LastWordIsIdentifier() ? TokenBefore::Operand : TokenBefore::Reserved;
}

/// The characters that ask for more than the usual rules (a string constant waits for
/// the token after it, the X of ^X, the letter after a caret, the ')' of "*)"); whether
/// `c` is taken by them.
[[gnu::always_inline]] inline bool WrapScanner::TakeWatched(char c, char next) {
  if (follow_ == Follow::Open && !ContinuesConstant(c, next)) {
    // "(." is an index too, and a point binds to the constant as tightly.
    bool indexed = c == '[' || c == '.' || (c == '(' && next == '.');
    Resolve(indexed ? Follow::Indexed : Follow::NotIndexed);
  }
  afterControlCharacter_ = false;
  bool taken = false;
  if (controlCharacterX_) {
    controlCharacterX_ = false;
    if (c == '(' && next == '*') {
      token_ = TokenBefore::Operand;  // a type's pointer, and "(*" opens a comment
    } else {
      // The X of ^X, whatever it is: it opens nothing and joins nothing.
      afterControlCharacter_ = true;
      digits_ = Digits::ControlCharacter;  // a digit as X is no number
      token_ = TokenBefore::Other;
      taken = true;
    }
  } else if (caretLetter_) {
    caretLetter_ = false;
    // ^M; a longer word is the name of a pointer type, or in code the X and a word
    if (!IsIdentifierLetter(next) && !IsDigit(next)) {
      token_ = TokenBefore::Other;
      taken = true;
    } else {
      caretWord_ = true;
    }
  } else if (commentCloser_) {
    commentCloser_ = false;  // the ')' of "*)" is no token
    taken = true;
  }
  if (taken) previous_ = c;
  UpdateWatching();
  return taken;
}

/// Whether `c` leaves the open string constant and the token after it to come: blanks,
/// comments, glued literals, #nn, #$hh and ^X.
bool WrapScanner::ContinuesConstant(char c, char next) const {
  if (controlCharacterX_ || caretLetter_ || commentCloser_) return true;
  switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\'':
    case '#':
    case '$':
    case '^':
    case '{':
      return true;
    case '(':
      return next == '*';
    case '/':
      return OpensLineComment(next);
    default:
      return (IsDigit(c) || IsIdentifierLetter(c)) && token_ == TokenBefore::Number;
  }
}

[[gnu::always_inline]] inline void WrapScanner::FinishWord() {
  if (wordLength_ == 0) return;
  afterEnd_ = false;
  WordGlue glue = Glue();
  // A word glued to a number or a prefix is no ASM or END; one after '#', #13 or ^1 is.
  if (wordLength_ == 3 && glue == WordGlue::None) TakeThreeLetterWord();
  if (glue == WordGlue::Name) {
    token_ = TokenBefore::Operand;  // @Result, &end
  } else if (token_ == TokenBefore::Number && glue != WordGlue::None) {
    // the letters of $FF or 1E5
  } else {
    token_ = TokenBefore::Word;  // reserved or not: only a '^' after it asks
    lastWordLength_ = wordLength_;
    lastWordAfterCaret_ = caretWord_;
  }
  wordLength_ = 0;
  caretWord_ = false;
}

/// A word of three letters that is glued to nothing may be ASM or END. Few words are:
/// kept out of line, so that FinishWord stays small enough to be inlined.
[[gnu::noinline]] void WrapScanner::TakeThreeLetterWord() {
  // A digit behind the word would be one of its letters.
  AsmWord word = AsmWordOf(word_, wordLength_, WordGlue::None, 0);
  inAsm_ = InAsmAfter(word, inAsm_);
  // What follows an END is taken character by character, up to a point that may end the
  // program.
  afterEnd_ = word == AsmWord::End;
  if (afterEnd_) watching_ = true;
}

/// Whether the last word, which a '^' follows, is an identifier. After a word that a '^'
/// begins, its letters but the first tell (CaretLetter).
bool WrapScanner::LastWordIsIdentifier() const {
  if (lastWordLength_ > sizeof word_) return true;
  std::size_t skip = lastWordAfterCaret_ ? 1 : 0;
  char upper[sizeof word_];
  for (std::size_t i = skip; i < lastWordLength_; ++i) upper[i - skip] = word_[i] & ~0x20;
  return !IsReservedWord(std::string_view(upper, lastWordLength_ - skip));
}

}  // namespace kempt
