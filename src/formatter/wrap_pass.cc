#include "formatter/wrap_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formatter/block_stack.h"
#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/symbol_spacing.h"
#include "platform/byte_block.h"

namespace kempt {
namespace {

// The classes of bytes the pieces are cut by.
constexpr std::uint8_t kBreakChar = 1;  // a piece may end at these
constexpr std::uint8_t kLineEnd = 2;
constexpr std::uint8_t kEndOfTextByte = 4;

constexpr std::array<std::uint8_t, 256> MakeWrapClasses() {
  std::array<std::uint8_t, 256> table{};
  for (char c : {' ', '*', '+', ',', '-', '.', '/', ';', '='}) {
    table[static_cast<unsigned char>(c)] = kBreakChar;
  }
  table['\r'] = kLineEnd;
  table['\n'] = kLineEnd;
  table[static_cast<unsigned char>(kEndOfText)] = kEndOfTextByte;
  return table;
}

constexpr std::array<std::uint8_t, 256> kWrapClasses = MakeWrapClasses();

std::uint8_t WrapClass(char c) {
  return kWrapClasses[static_cast<unsigned char>(c)];
}

bool IsWrapBreakChar(char c) {
  return WrapClass(c) == kBreakChar;
}

/// Whether the string constant that holds a literal is indexed: 'abc'[2] cannot be parted
/// into 'a' + 'bc'[2]. Known once the token after the constant has been read.
enum class Follow : std::uint8_t {
  Open,        // inside the constant, or before the token after it
  Indexed,     // a '[', "(." or '.' follows
  NotIndexed,  // anything else follows
};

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
  table[' '] = CodeAction::Blank;
  table['\t'] = CodeAction::Blank;
  table[')'] = CodeAction::Closer;
  table[']'] = CodeAction::Closer;
  for (char c : {'\'', '"', '{', '(', '^', ':', '=', '$', '#'}) {
    table[static_cast<unsigned char>(c)] = CodeAction::Rule;
  }
  return table;
}

constexpr std::array<CodeAction, 256> kCodeActions = MakeCodeActions();

constexpr std::size_t kBlock = byte_block::kSize;

/// One bit for each of the 16 positions from `at`, whose bytes up to at[17] are read: set
/// where code has to be looked at one character at a time. That is where a quote, a double
/// quote, a brace, a caret or "(*" stands, and where "end" or "asm" begins in any letter
/// case, which may be a word of its own.
std::uint32_t StopBits(const char* at) {
  byte_block::Bytes c0 = byte_block::Load(at), c1 = byte_block::Load(at + 1),
                    c2 = byte_block::Load(at + 2);
  auto stops = (c0 == '\'') | (c0 == '"') | (c0 == '{') | (c0 == '^') | ((c0 == '(') & (c1 == '*'));
  // Or-ing 0x20 makes every upper-case letter lower case and no other byte a letter.
  byte_block::Bytes l0 = c0 | 0x20, l1 = c1 | 0x20, l2 = c2 | 0x20;
  auto words =
      ((l0 == 'e') & (l1 == 'n') & (l2 == 'd')) | ((l0 == 'a') & (l1 == 's') & (l2 == 'm'));
  return byte_block::Bits(stops | words);
}

/// What StopBits looks for, one character at a time.
enum StopChar : std::uint8_t { kNoStop, kAlwaysStop, kParenStop, kWordStop };

constexpr std::array<std::uint8_t, 256> MakeStopChars() {
  std::array<std::uint8_t, 256> table{};
  for (char c : {'\'', '"', '{', '^'}) table[static_cast<unsigned char>(c)] = kAlwaysStop;
  table['('] = kParenStop;
  for (char c : {'a', 'A', 'e', 'E'}) table[static_cast<unsigned char>(c)] = kWordStop;
  return table;
}

constexpr std::array<std::uint8_t, 256> kStopChars = MakeStopChars();

/// Follows the text closely enough to know where a break is safe: which quotes delimit
/// string literals, where comments and directives are, where assembler code runs, which
/// carets start a control character ^X, and what follows a string constant.
class WrapScanner {
 public:
  /// Takes one character of a line; `next` is the character after it.
  void Take(char c, char next) {
    switch (mode_) {
      case Mode::Code:
        TakeCode(c, next);
        break;
      case Mode::Quote:
        if (c == '\'') {
          mode_ = Mode::Code;
          token_ = Token::Other;
        }
        break;
      case Mode::DoubleQuote:
        if (c == '"') mode_ = Mode::Code;
        break;
      case Mode::Brace:
        if (directiveName_ != NameState::None) TakeDirectiveName(c, next);
        if (c == '}') mode_ = Mode::Code;
        break;
      case Mode::ParenStar:
        if (directiveName_ != NameState::None) TakeDirectiveName(c, next);
        if (c == '*' && openerStar_) {
          openerStar_ = false;
          directive_ = next == '$';
          if (directive_) directiveName_ = NameState::Dollar;
        } else if (c == '*' && next == ')') {
          mode_ = Mode::Code;
          commentCloser_ = true;
          watching_ = true;
        }
        break;
    }
  }

  /// Takes the characters of `text` one after the other, as Take would; `after` is the
  /// character after the last. What changes nothing (the inside of a literal or comment,
  /// the letters of a word) is passed over without a call per character.
  void TakeText(std::string_view text, char after) {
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
          token_ = Token::Other;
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
          p = std::find(p, end, '*');
          if (p == end) return;
          Take('*', p + 1 != end ? p[1] : after);
          ++p;
          break;
      }
    }
  }

  /// Takes `text`, which may hold whole lines, each ended by CR LF, as TakeText would take
  /// each line and EndLine each line end; `after` is the character after the last.
  void TakeLines(std::string_view text, char after) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
      // In code where nothing is watched a line end changes nothing but the character
      // before the next: such code is taken across line ends, up to its next stop.
      if (mode_ == Mode::Code && !watching_ && wordLength_ == 0 && !IsWordChar(previous_)) {
        p = TakeStretch(p, end, after);
        if (p == end) return;
      }
      const char* lineEnd = std::find(p, end, '\r');
      TakeText({p, static_cast<std::size_t>(lineEnd - p)}, lineEnd != end ? '\r' : after);
      if (lineEnd == end) return;
      EndLine();
      p = lineEnd + 1;
      if (p != end && *p == '\n') ++p;
    }
  }

  /// A line ends: literals cannot run past it.
  void EndLine() {
    FinishWord();
    if (mode_ == Mode::Quote || mode_ == Mode::DoubleQuote) mode_ = Mode::Code;
    previous_ = 0;
    caretLetter_ = false;
    controlCharacterX_ = false;
    afterControlCharacter_ = false;
    UpdateWatching();
  }

  bool InString() const { return mode_ == Mode::Quote; }

  /// Past the "end." that ends the program or unit (outside every conditional directive),
  /// where the compiler reads nothing: there a quote delimits no literal.
  bool AfterProgram() const { return afterProgram_; }

  /// Inside a quoted or double-quoted text, where a brace or "(*" opens no comment.
  bool InLiteral() const { return mode_ == Mode::Quote || mode_ == Mode::DoubleQuote; }

  /// Inside a directive, whose text is part of the program.
  bool InDirective() const {
    return (mode_ == Mode::Brace || mode_ == Mode::ParenStar) && directive_;
  }

  /// Whether a line break may stand here, between the last character taken and `next`.
  bool BreakAllowed(char next) const {
    if (inAsm_ || mode_ == Mode::DoubleQuote) return false;
    if ((mode_ == Mode::Brace || mode_ == Mode::ParenStar) && directive_) return false;
    // Between a control character and a part glued to it (^ 'bc', ^-^A).
    if (afterControlCharacter_ && (next == '\'' || next == '#' || next == '^')) return false;
    return true;
  }

  /// The string constant the last literal belongs to, counted from 1.
  std::uint32_t Constant() const { return constant_; }

  /// From now on notes what follows the current string constant.
  void Watch() {
    watched_ = constant_;
    watchedFollow_ = follow_;
  }

  /// What follows the watched constant, as far as it is known.
  Follow Watched() const { return watchedFollow_; }

 private:
  enum class Mode { Code, Quote, DoubleQuote, Brace, ParenStar };
  // What the last token makes of a '^' after it (as in the formatting pass).
  enum class Token { Other, Operand, Number, Declares, Word };
  // What a digit belongs to: a number glues the letters after it to itself.
  enum class Digits : std::uint8_t { Number, CharacterCode, ControlCharacter };
  // Reading the name of a directive, which may open or close a conditional.
  enum class NameState : std::uint8_t { None, Dollar, Letters };

  static bool IsWordChar(char c) {
    return char_class::Is(c, char_class::kIdentifierLetter | char_class::kDigit);
  }

  /// Whether a word that begins after `before` is glued to a number, or is a name after '@'
  /// or '&' ($end, 1end, @@end, &end), but not after the digits of #13 or ^1.
  bool IsGluedAfter(char before) const {
    return before == '@' || before == '&' || before == '$' ||
           (IsDigit(before) && digits_ == Digits::Number);
  }

  /// Whether the word being read is glued to a number or a prefix. No character of a word
  /// changes what the digits before it belong to, so this is known until the word ends.
  bool GluedWord() const { return IsGluedAfter(wordStartsAfter_); }

  /// Notes what a digit after `before`, outside a word, belongs to.
  void NoteDigitAfter(char before) {
    bool code = before == '#' || (IsDigit(before) && digits_ == Digits::CharacterCode);
    digits_ = code ? Digits::CharacterCode : Digits::Number;
  }

  /// Takes characters of code from `p` on while nothing is watched; returns where the rest
  /// begins, which is `end` unless the mode changed or something is to be watched.
  const char* TakeCodeRun(const char* p, const char* end, char after) {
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
  const char* TakeCodeToken(const char* p, const char* end, char after) {
    char c = *p;
    switch (kCodeActions[static_cast<unsigned char>(c)]) {
      case CodeAction::Blank:
        previous_ = c;
        return p + 1;
      case CodeAction::Closer:
        previous_ = c;
        token_ = Token::Operand;
        return p + 1;
      case CodeAction::Digit:
        if (wordLength_ == 0) {
          // Most digits follow no '#' and belong to a number, as the one before did.
          if (digits_ != Digits::Number || previous_ == '#') NoteDigitAfter(previous_);
          previous_ = c;
          token_ = Token::Number;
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
    token_ = Token::Other;
    return p + 1;
  }

  /// Takes the characters from `p` on, where `p` starts a token and nothing is watched, up
  /// to the next one that has to be looked at by itself: a quote, a double quote, a brace,
  /// a caret, "(*", a word that may be END or ASM, or a word that goes on after `end`.
  /// Returns where it stopped, having left the state as TakeCodeToken and TakeCode would.
  const char* TakeStretch(const char* p, const char* end, char after) {
    const char* stop = FindStop(p, end, after);
    if (stop == end && IsWordChar(after)) {
      while (stop != p && IsWordChar(stop[-1])) --stop;  // left to TakeWord
    }
    FinishStretch(p, stop, stop != end ? *stop : after);
    return stop;
  }

  /// The first position from `p` on where TakeStretch stops, or `end`.
  const char* FindStop(const char* p, const char* end, char after) const {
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
  bool IsStopChar(const char* at, const char* stretch, const char* end, char after) const {
    switch (kStopChars[static_cast<unsigned char>(*at)]) {
      case kAlwaysStop:
        return true;
      case kParenStop:
        return (at + 1 != end ? at[1] : after) == '*';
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
  bool IsStop(const char* at, const char* stretch, const char* end, char after) const {
    char c = *at;
    if ((c & ~0x20) != 'E' && (c & ~0x20) != 'A') return true;  // a quote, brace, caret, "(*"
    // "end" or "asm": a word of its own, unless letters or digits follow, or letters come
    // before, or it is glued to a prefix that makes it a name.
    if (end - at < 3) return false;  // it goes on behind `end`: TakeWord sees it
    if (IsWordChar(end - at > 3 ? at[3] : after)) return false;
    const char* before = at;
    while (before != stretch && IsDigit(before[-1])) --before;
    char first = before != stretch ? before[-1] : previous_;
    if (IsIdentifierLetter(first)) return false;
    return before != at || (first != '@' && first != '&' && first != '$');
  }

  /// Leaves the state as the characters from `p` up to `q` would, which hold no character
  /// TakeStretch stops at and end with a whole token or a blank; `next` is the character at
  /// `q`. Of their tokens only the last leaves a trace. Line ends among them (from
  /// TakeLines) count as blanks.
  void FinishStretch(const char* p, const char* q, char next) {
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
        case ')':
        case ']':
          token_ = Token::Operand;
          break;
        case ':':
          token_ = (last != q ? *last : next) == '=' ? Token::Other : Token::Declares;
          break;
        case '=': {
          char op = at(last - 1);
          token_ = op == ':' || op == '<' || op == '>' ? Token::Other : Token::Declares;
          break;
        }
        case '$':
        case '#':
          token_ = Token::Number;
          break;
        default:
          token_ = Token::Other;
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
      token_ = Token::Number;
      // The letters glued to a number belong to it (1E5).
      if (letters == last || digits_ == Digits::Number) return;
    }
    wordStartsAfter_ = at(letters);
    // The letters of $FF belong to the number.
    if (wordStartsAfter_ == '$') {
      token_ = Token::Number;
      return;
    }
    token_ = Token::Word;
    lastWordLength_ = static_cast<std::size_t>(last - letters);
    std::memcpy(word_, letters, std::min(lastWordLength_, sizeof word_));
  }

  static bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  /// Takes the letters and digits of a word from `p` on; returns where they end.
  const char* TakeWord(const char* p, const char* end, char after) {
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

  void TakeCode(char c, char next) {
    bool afterEnd = false;
    if (watching_) {
      if (TakeWatched(c, next)) return;
      // Any token but a comment or directive between END and a point makes them no end of
      // the program. An END is always watched.
      afterEnd = afterEnd_;
      if (afterEnd && c != ' ' && c != '\t' && c != '{' && !(c == '(' && next == '*')) {
        afterEnd_ = false;
      }
    }
    if (IsIdentifierLetter(c) || (IsDigit(c) && wordLength_ > 0)) {
      if (wordLength_ == 0) wordStartsAfter_ = previous_;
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
        token_ = Token::Other;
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
        } else {
          token_ = Token::Other;
        }
        break;
      case ' ':
      case '\t':
        break;
      case ')':
      case ']':
        token_ = Token::Operand;
        break;
      case '^':
        TakeCaret(next);
        break;
      case ':':
        token_ = next == '=' ? Token::Other : Token::Declares;
        break;
      case '=':
        token_ = before == ':' || before == '<' || before == '>' ? Token::Other : Token::Declares;
        break;
      case '.':
        if (afterEnd && next != '.' && next != ')' && openConditionals_ == 0) afterProgram_ = true;
        token_ = Token::Other;
        break;
      case '$':
      case '#':
        token_ = Token::Number;
        break;
      default:
        if (IsDigit(c)) NoteDigitAfter(before);
        token_ = IsDigit(c) ? Token::Number : Token::Other;
        break;
    }
  }

  /// Counts the conditional directives ({$IFDEF} .. {$ENDIF}) by the name right after the
  /// '$': letters, at most seven of them.
  void TakeDirectiveName(char c, char next) {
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
    std::string_view name(name_, nameLength_);
    if (name == "IF" || name == "IFDEF" || name == "IFNDEF" || name == "IFOPT") {
      ++openConditionals_;
    } else if ((name == "ENDIF" || name == "IFEND") && openConditionals_ > 0) {
      --openConditionals_;
    }
  }

  void TakeCaret(char next) {
    if (token_ == Token::Word) token_ = LastWordIsIdentifier() ? Token::Operand : Token::Other;
    if (inAsm_ || token_ == Token::Operand) return;  // as ordinary character, or a pointer
    if (token_ == Token::Declares && (next == ' ' || next == '\t' || next == '{')) {
      token_ = Token::Operand;  // the pointer of a type
    } else if (IsLineEnd(next) || next == 0) {
      token_ = Token::Other;
    } else if (IsIdentifierLetter(next)) {
      caretLetter_ = true;
      watching_ = true;
    } else {
      controlCharacterX_ = true;
      watching_ = true;
    }
  }

  /// The characters that ask for more than the usual rules (a string constant waits for
  /// the token after it, the X of ^X, the letter after a caret, the ')' of "*)"); whether
  /// `c` is taken by them.
  bool TakeWatched(char c, char next) {
    if (follow_ == Follow::Open && !ContinuesConstant(c, next)) {
      // "(." is an index too, and a point binds to the constant as tightly.
      bool indexed = c == '[' || c == '.' || (c == '(' && next == '.');
      Resolve(indexed ? Follow::Indexed : Follow::NotIndexed);
    }
    afterControlCharacter_ = false;
    bool taken = false;
    if (controlCharacterX_) {
      // The X of ^X, whatever it is: it opens nothing and joins nothing.
      controlCharacterX_ = false;
      afterControlCharacter_ = true;
      digits_ = Digits::ControlCharacter;  // a digit as X is no number
      token_ = Token::Other;
      taken = true;
    } else if (caretLetter_) {
      caretLetter_ = false;
      // ^M; a longer word is the name of a pointer type
      if (!IsIdentifierLetter(next) && !IsDigit(next)) {
        token_ = Token::Other;
        taken = true;
      }
    } else if (commentCloser_) {
      commentCloser_ = false;  // the ')' of "*)" is no token
      taken = true;
    }
    if (taken) previous_ = c;
    UpdateWatching();
    return taken;
  }

  void UpdateWatching() {
    watching_ = follow_ == Follow::Open || controlCharacterX_ || caretLetter_ || commentCloser_ ||
                afterControlCharacter_ || afterEnd_;
  }

  /// Whether `c` leaves the open string constant and the token after it to come: blanks,
  /// comments, glued literals, #nn, #$hh and ^X.
  bool ContinuesConstant(char c, char next) const {
    if (controlCharacterX_ || caretLetter_ || commentCloser_) return true;
    switch (c) {
      case ' ':
      case '\t':
      case '\'':
      case '#':
      case '$':
      case '^':
      case '{':
        return true;
      case '(':
        return next == '*';
      default:
        return (IsDigit(c) || IsIdentifierLetter(c)) && token_ == Token::Number;
    }
  }

  void Resolve(Follow follow) {
    follow_ = follow;
    if (watched_ == constant_) watchedFollow_ = follow;
  }

  void FinishWord() {
    if (wordLength_ == 0) return;
    afterEnd_ = false;
    // A word glued to a number or a prefix is no ASM or END; one after '#', #13 or ^1 is.
    if (wordLength_ == 3 && !GluedWord()) TakeThreeLetterWord();
    if (token_ == Token::Number && GluedWord() &&
        (IsDigit(wordStartsAfter_) || wordStartsAfter_ == '$')) {
      // the letters of $FF or 1E5
    } else {
      token_ = Token::Word;  // reserved or not: only a '^' after it asks
      lastWordLength_ = wordLength_;
    }
    wordLength_ = 0;
  }

  /// A word of three letters that is glued to nothing may be ASM or END. Few words are:
  /// kept out of line, so that FinishWord stays small enough to be inlined.
  [[gnu::noinline]] void TakeThreeLetterWord() {
    bool end = LastLettersAre("END");
    if (!inAsm_ && LastLettersAre("ASM")) inAsm_ = true;
    if (inAsm_ && end) inAsm_ = false;
    // What follows an END is taken character by character, up to a point that may end the
    // program.
    afterEnd_ = end;
    if (end) watching_ = true;
  }

  /// Whether the three-letter word just scanned is `upper` in any letter case.
  bool LastLettersAre(const char (&upper)[4]) const {
    return (word_[0] & ~0x20) == upper[0] && (word_[1] & ~0x20) == upper[1] &&
           (word_[2] & ~0x20) == upper[2];
  }

  /// Whether the last word, which a '^' follows, is an identifier.
  bool LastWordIsIdentifier() const {
    if (lastWordLength_ > sizeof word_) return true;
    char upper[sizeof word_];
    for (std::size_t i = 0; i < lastWordLength_; ++i) upper[i] = word_[i] & ~0x20;
    return !IsReservedWord(std::string_view(upper, lastWordLength_));
  }

  Mode mode_ = Mode::Code;
  bool directive_ = false;
  NameState directiveName_ = NameState::None;
  char name_[8] = {};
  std::size_t nameLength_ = 0;
  std::uint32_t openConditionals_ = 0;
  bool afterEnd_ = false;      // the last token is the word END
  bool afterProgram_ = false;  // past the end of the program
  // What the digit last taken belongs to; it counts only while previous_ is that digit, so
  // a stretch sets it only when it ends in a number.
  Digits digits_ = Digits::Number;
  bool openerStar_ = false;
  bool commentCloser_ = false;
  bool inAsm_ = false;
  char previous_ = 0;
  char wordStartsAfter_ = 0;
  char word_[16] = {};  // as written; the longest reserved word has 14 letters
  std::size_t wordLength_ = 0;
  std::size_t lastWordLength_ = 0;
  Token token_ = Token::Other;
  bool watching_ = false;               // TakeWatched has work (UpdateWatching says when)
  bool caretLetter_ = false;            // the '^' before this letter starts ^X or a pointer type
  bool controlCharacterX_ = false;      // the next character is the X of ^X
  bool afterControlCharacter_ = false;  // the last character taken was the X of ^X
  std::uint32_t constant_ = 0;
  Follow follow_ = Follow::NotIndexed;
  std::uint32_t watched_ = 0;
  Follow watchedFollow_ = Follow::NotIndexed;
};

/// The last characters of the line in front of the piece, for the token rules.
struct Behind {
  char c1 = 0, c2 = 0, c3 = 0;  // c1 is the character just before the piece
  void Push(char c) {
    c3 = c2;
    c2 = c1;
    c1 = c;
  }
};

/// Whether a break between `behind` and `piece` would split a token: a real number after
/// its point or exponent sign, the "*)" of a comment, or ".)".
bool SplitsToken(const Behind& behind, std::string_view piece) {
  char first = piece.empty() ? 0 : piece[0];
  if (first == ')' && (behind.c1 == '*' || behind.c1 == '.')) return true;
  if (!IsDigit(first)) return false;
  if (behind.c1 == '.' && IsDigit(behind.c2)) return true;
  return (behind.c1 == '+' || behind.c1 == '-') && (behind.c2 == 'e' || behind.c2 == 'E') &&
         IsDigit(behind.c3);
}

/// What the break in front of a piece depends on, noted when the piece was read.
struct PieceFacts {
  std::uint8_t column = 0;  // the length of the line with the piece, as it was read
  std::uint8_t lineIndent = 0;
  bool newLine = false;  // the piece begins a line
  bool firstOfLine = false;
  bool startsInString = false;
  bool startsInLiteral = false;  // or in a directive: nothing there opens a comment
  bool breakAllowed = false;
  bool afterProgram = false;   // it stands after the end of the program
  std::uint32_t constant = 0;  // the string constant it starts in
};

/// Decides the break in front of each piece and writes it. A piece may be written after
/// later pieces have been read (while it is not yet known whether a literal may be
/// parted); the columns noted then are moved by the breaks put in front of the pieces
/// before it.
class PieceWriter {
 public:
  explicit PieceWriter(FormatterState& state)
      : state_(state), lastColumn_(static_cast<std::uint8_t>(state.options.lineLength - 1)) {}

  /// The break in front of the piece in lineText. `mayPartString`: a break inside a
  /// string literal may part it into two joined by "+".
  WrapBreak Decide(const PieceFacts& facts, bool mayPartString) const {
    std::string_view piece = state_.lineText.view();
    if (ColumnOf(facts) <= lastColumn_ || facts.firstOfLine || !facts.breakAllowed ||
        SplitsToken(behind_, piece)) {
      return WrapBreak::None;
    }
    // A quote that begins a piece inside a literal closes it, unless it is the first half
    // of a doubled quote. Glued to a #13 or ^M it cannot be parted from them, and followed
    // by nothing but blanks it would leave a line of blanks behind it.
    bool endsLiteral = facts.startsInString && !piece.empty() && piece[0] == '\'';
    bool doubledQuote = endsLiteral && piece.size() > 1 && piece[1] == '\'';
    bool gluedConstant = endsLiteral && piece.size() > 1 && (piece[1] == '#' || piece[1] == '^');
    bool onlyBlanksAfter = endsLiteral && piece.find_first_not_of(' ', 1) == std::string_view::npos;
    if (gluedConstant || onlyBlanksAfter) return WrapBreak::None;
    if (endsLiteral && !doubledQuote) return WrapBreak::AfterClosingQuote;
    // After the program only the characters count: a quote there delimits no literal that
    // "+'" could continue.
    if (facts.startsInString) {
      return mayPartString && !facts.afterProgram ? WrapBreak::InString : WrapBreak::None;
    }
    return WrapBreak::InCode;
  }

  /// Writes the piece in lineText with the break it gets; `last` is false when later
  /// pieces have been read already.
  void Write(const PieceFacts& facts, bool mayPartString, bool last) {
    WrapBreak wrap = Decide(facts, mayPartString);
    state_.column = ColumnOf(facts);
    state_.lineIndent = facts.lineIndent;
    state_.newLineDue = facts.newLine;
    // The token rules look at what stands on the line in front of the next piece.
    std::string_view piece = state_.lineText.view();
    if (facts.newLine) behind_ = Behind();
    std::size_t lineStart = 0;
    if (wrap != WrapBreak::None) {
      behind_ = Behind();
      if (wrap == WrapBreak::InString) {
        behind_.Push('+');
        behind_.Push('\'');
      }
      if (wrap == WrapBreak::AfterClosingQuote) lineStart = 1;
    }
    for (std::size_t i = std::max(lineStart, piece.size() < 3 ? 0 : piece.size() - 3);
         i < piece.size(); ++i) {
      behind_.Push(piece[i]);
    }
    // Inside a literal or a directive a brace or "(*" opens no comment, and comment-column
    // blanks there would change the literal's value or the directive.
    state_.WritePiece(facts.startsInLiteral ? PieceStart::InLiteral : PieceStart::Anywhere, wrap,
                      last);
    if (!last) shift_ = static_cast<std::uint8_t>(state_.column - facts.column);
  }

  /// The column a piece may end at and stay on its line.
  std::uint8_t LastColumn() const { return lastColumn_; }

  /// The pieces read late have all been written.
  void EndLateWrites() { shift_ = 0; }

 private:
  std::uint8_t ColumnOf(const PieceFacts& facts) const {
    return facts.newLine ? facts.column : static_cast<std::uint8_t>(facts.column + shift_);
  }

  FormatterState& state_;
  const std::uint8_t lastColumn_;
  Behind behind_;
  std::uint8_t shift_ = 0;  // how far breaks moved the pieces read after them
};

/// Pieces read while it is open whether a literal may be parted: until the token after its
/// string constant is read.
struct HeldPieces {
  // Beyond this the constant is left whole, so that memory stays small.
  static constexpr std::size_t kMaxBytes = 4096;

  std::string text;
  std::vector<std::pair<PieceFacts, std::size_t>> pieces;  // facts and length
  std::uint32_t constant = 0;                              // whose follow is awaited

  bool empty() const { return pieces.empty(); }
  void Add(const PieceFacts& facts, std::string_view piece) {
    pieces.emplace_back(facts, piece.size());
    text += piece;
  }
};

}  // namespace

namespace {

/// The index of the first CR, LF or 0x1A among the first `count` bytes of `text`, or
/// `count` when there is none; `readable` >= `count` bytes of `text` may be read.
std::size_t FindLineEndOrStop(const char* text, std::size_t count, std::size_t readable) {
  std::size_t i = 0;
  // Sixteen bytes at a time while they can be read, though some may lie past `count`.
  for (; i < count && i + kBlock <= readable; i += kBlock) {
    byte_block::Bytes c = byte_block::Load(text + i);
    std::uint32_t bits = byte_block::Bits((c == '\r') | (c == '\n') | (c == kEndOfText));
    if (bits != 0) return std::min(count, i + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  while (i < count && (WrapClass(text[i]) & (kLineEnd | kEndOfTextByte)) == 0) ++i;
  return std::min(i, count);
}

/// How many blanks begin the first `count` bytes of `text`.
std::size_t CountBlanks(const char* text, std::size_t count) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= count) {
      std::uint64_t word;
      std::memcpy(&word, text + i, 8);
      std::uint64_t notBlank = word ^ 0x2020202020202020u;
      if (notBlank != 0) return i + static_cast<std::size_t>(std::countr_zero(notBlank)) / 8;
      i += 8;
    }
  }
  while (i < count && text[i] == ' ') ++i;
  return i;
}

/// How many characters from the look-ahead on make whole pieces that all end at or before
/// `lastColumn`, so that none of them is moved: up to the line end, or else up to the
/// last piece that ends in time. Only what the input buffer holds counts. With a comment
/// column the stretch ends before a piece that may open a comment, which gets blanks in
/// front of it.
std::size_t UnbrokenStretch(const FormatterState& state, std::uint8_t lastColumn) {
  std::uint8_t first = WrapClass(state.currentChar);
  if (state.column >= lastColumn || first == kLineEnd || first == kEndOfTextByte) return 0;
  std::string_view ahead = state.BufferedAhead();
  std::size_t limit = std::min<std::size_t>(lastColumn - state.column, ahead.size());
  // Position 0 is the look-ahead, position i > 0 is ahead[i - 1]. A piece ends in front
  // of position i when a break character is at i - 1 and none at i; it then ends at
  // column + i.
  auto at = [&](std::size_t i) { return i == 0 ? state.currentChar : ahead[i - 1]; };
  auto endsPiece = [&](std::size_t i) {
    return IsWrapBreakChar(at(i - 1)) && !IsWrapBreakChar(at(i));
  };
  if (state.options.commentColumnSet) {
    std::size_t stretch = 0;
    for (std::size_t i = 1; i <= limit; ++i) {
      std::uint8_t classes = WrapClass(at(i));
      if (classes == kLineEnd) return i;
      if (classes == kEndOfTextByte) break;
      if (endsPiece(i)) {
        stretch = i;
        if (at(i) == '{' || at(i) == '(') break;
      }
    }
    return stretch;
  }
  std::size_t stop = FindLineEndOrStop(ahead.data(), limit, ahead.size());
  if (stop < limit && WrapClass(ahead[stop]) == kLineEnd) return stop + 1;
  for (std::size_t i = stop; i > 0; --i) {
    if (endsPiece(i)) return i;
  }
  return 0;
}

/// The lines after a line that stays whole which are copied as they stand: each begins
/// after CR LF with blanks that are its whole indentation, and ends in CR before the last
/// column; empty lines and lines of blanks among them.
struct WholeLines {
  static constexpr std::size_t kMax = 32;  // so that a piece stays small
  struct Line {
    std::size_t start;   // of the text, in the buffer after the look-ahead
    std::size_t length;  // up to the CR
  };
  Line lines[kMax];
  std::size_t count = 0;
  std::size_t taken = 0;  // characters from the look-ahead on up to the last line's CR
  std::uint8_t lastIndent = 0;
};

/// Puts into `whole` (empty) the lines that follow the CR at ahead[`lineEnd`] and that the
/// pass writes just as they stand: with no open block, StartLine gives such a line the
/// indentation it has, and none of its pieces reaches the last column.
void FindWholeLinesAfter(std::string_view ahead, std::size_t lineEnd, std::uint8_t lineLength,
                         std::uint8_t lastColumn, WholeLines& whole) {
  while (whole.count < WholeLines::kMax && ahead[lineEnd] == '\r' && lineEnd + 1 < ahead.size() &&
         ahead[lineEnd + 1] == '\n') {
    std::size_t start = lineEnd + 2;
    std::size_t blanks = CountBlanks(ahead.data() + start, ahead.size() - start);
    start += blanks;
    // The text (which may be empty) must begin with a character that is no blank, tab,
    // LF or 0x1A.
    if (blanks > lineLength / 2u || start >= ahead.size() ||
        (static_cast<unsigned char>(ahead[start]) <= ' ' && ahead[start] != '\r')) {
      break;
    }
    std::size_t room = std::min<std::size_t>(lastColumn - blanks + 1u, ahead.size() - start);
    std::size_t length = FindLineEndOrStop(ahead.data() + start, room, ahead.size() - start);
    if (length == room || ahead[start + length] != '\r') break;
    whole.lines[whole.count++] = {start, length};
    whole.lastIndent = static_cast<std::uint8_t>(blanks);
    lineEnd = start + length;
    whole.taken = lineEnd + 1;
  }
}

/// StartLine of a pass with no open block, when the line end, the next line's leading
/// blanks and tabs and the character after them all lie in the input buffer: consumes
/// them at once. Returns false, having done nothing, otherwise.
bool StartLineInBuffer(FormatterState& state) {
  std::string_view ahead = state.BufferedAhead();
  std::size_t taken = 0;  // of the characters from the look-ahead on
  auto at = [&](std::size_t i) { return i == 0 ? state.currentChar : ahead[i - 1]; };
  if (at(taken) == '\r') ++taken;
  if (taken <= ahead.size() && at(taken) == '\n') ++taken;
  // taken > 0 here: the blanks from at(taken) on are those from ahead[taken - 1] on. The
  // count wraps at 256 as a sum of ones would.
  std::size_t blanks = CountBlanks(ahead.data() + taken - 1, ahead.size() - (taken - 1));
  std::uint8_t indent = static_cast<std::uint8_t>(blanks);
  taken += blanks;
  while (taken <= ahead.size() && (at(taken) == ' ' || at(taken) == '\t')) {
    indent = static_cast<std::uint8_t>(indent + (at(taken) == '\t' ? kTabWidth : 1));
    ++taken;
  }
  if (taken > ahead.size() || at(taken) == kEndOfText) return false;
  state.SkipBuffered(taken);
  state.newLineDue = true;
  state.lineIndent = std::min<std::uint8_t>(indent, state.options.lineLength / 2);
  state.column = state.lineIndent;
  return true;
}

void WriteHeld(FormatterState& state, PieceWriter& writer, HeldPieces& held, bool mayPartString) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < held.pieces.size(); ++i) {
    const auto& [facts, length] = held.pieces[i];
    state.lineText.clear();
    state.lineText.append(held.text.data() + offset, length);
    offset += length;
    writer.Write(facts, mayPartString, i + 1 == held.pieces.size());
  }
  writer.EndLateWrites();
  held.pieces.clear();
  held.text.clear();
}

}  // namespace

void WrapPass(FormatterState& state) {
  state.ReadChar();
  if (state.EndsAtStart()) return;

  WrapScanner scanner;
  PieceWriter writer(state);
  HeldPieces held;
  std::uint32_t leftWhole = 0;  // a constant held too long: none of its literals is parted
  bool firstPieceOfLine = true;
  WholeLines more;
  while (!state.AtEnd()) {
    state.lineText.clear();
    state.newLineDue = false;
    if (IsLineEnd(state.currentChar)) {
      scanner.EndLine();
      if (!StartLineInBuffer(state)) state.StartLine();
      firstPieceOfLine = true;
    }
    PieceFacts facts;
    facts.startsInString = scanner.InString();
    facts.startsInLiteral = scanner.InLiteral() || scanner.InDirective();
    facts.breakAllowed = scanner.BreakAllowed(state.currentChar);
    facts.constant = scanner.Constant();
    facts.afterProgram = scanner.AfterProgram();
    facts.firstOfLine = firstPieceOfLine;
    firstPieceOfLine = false;
    if (held.empty() && facts.startsInString) scanner.Watch();

    if (held.empty()) {
      // The pieces that end before the last column stay where they are: they are taken
      // and written as one.
      std::size_t count = UnbrokenStretch(state, writer.LastColumn());
      if (count > 0) {
        more.count = 0;
        if (!state.options.commentColumnSet) {
          FindWholeLinesAfter(state.BufferedAhead(), count - 1, state.options.lineLength,
                              writer.LastColumn(), more);
        }
        facts.column = static_cast<std::uint8_t>(state.column + count);
        facts.lineIndent = state.lineIndent;
        facts.newLine = state.newLineDue;
        state.TakeBuffered(state.lineText, more.count > 0 ? more.taken : count);
        scanner.TakeLines(state.lineText.view(), state.currentChar);
        writer.Write(facts, false, true);
        if (more.count > 0) {
          // As the pieces of the last line would have left them.
          state.lineIndent = more.lastIndent;
          state.column =
              static_cast<std::uint8_t>(more.lastIndent + more.lines[more.count - 1].length);
        }
        continue;
      }
    }

    // Text run, then break run.
    state.TakeRun(
        state.lineText, [](char c) { return (WrapClass(c) & (kBreakChar | kLineEnd)) != 0; }, true);
    state.TakeRun(
        state.lineText, [](char c) { return !IsWrapBreakChar(c); }, false);
    scanner.TakeText(state.lineText.view(), state.currentChar);
    facts.column = state.column;
    facts.lineIndent = state.lineIndent;
    facts.newLine = state.newLineDue;

    bool mayPart = facts.constant != leftWhole;
    if (held.empty()) {
      // Parting a literal waits for the token after its constant, unless that is known.
      Follow follow = scanner.Watched();
      if (!facts.startsInString || follow != Follow::Open ||
          writer.Decide(facts, mayPart) != WrapBreak::InString) {
        writer.Write(facts, mayPart && follow != Follow::Indexed, true);
        continue;
      }
      held.constant = facts.constant;
    }
    held.Add(facts, state.lineText.view());
    if (state.AtEnd() && state.CurrentCharFromSource()) {
      scanner.Take(state.currentChar, 0);  // the last character, which the writer adds
    }
    Follow follow = scanner.Watched();
    if (follow == Follow::Open && !state.AtEnd() && held.text.size() <= HeldPieces::kMaxBytes) {
      continue;
    }
    if (follow == Follow::Open && !state.AtEnd()) leftWhole = held.constant;
    WriteHeld(state, writer, held,
              follow == Follow::NotIndexed || (follow == Follow::Open && state.AtEnd()));
  }
}

}  // namespace kempt
