#include "support/pascal_tokens.h"

#include <array>
#include <cstdint>

#include "support/test_text.h"

namespace kempt::testing {
namespace {

// Character classes by table: the lexer runs over the whole corpus several times, also in
// unoptimised sanitizer builds, where every small call counts.
enum : std::uint8_t { kLetter = 1, kDigit = 2, kHex = 4 };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kLetter;
  classes['_'] |= kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= kDigit | kHex;
  for (int c = 'A'; c <= 'F'; ++c) classes[c] |= kHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[c] |= kHex;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, std::uint8_t mask) {
  return (kClasses[static_cast<unsigned char>(c)] & mask) != 0;
}
bool IsLetter(char c) {
  return Is(c, kLetter);
}
bool IsDigit(char c) {
  return Is(c, kDigit);
}
bool IsIdentifierChar(char c) {
  return Is(c, kLetter | kDigit);
}
bool IsHexDigit(char c) {
  return Is(c, kHex);
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Symbols of two characters are one token (:= <= >= <> .. (. .) >< << >>); a blank
// between their characters would change what the program says. The power operator and
// the C-style assignments (** += -= *= /=) belong to another dialect: a text using them
// is not taken.

// Reserved words after which an operand starts, so that a '^' after them begins a control
// character constant (case c of ^C:), not a pointer dereference.
constexpr std::array<std::string_view, 19> kOperandStarters = {
    "AND", "OR",   "NOT",    "XOR",  "DIV", "MOD",   "SHL",   "SHR",  "IN",   "OF",
    "TO",  "THEN", "DOWNTO", "ELSE", "DO",  "UNTIL", "BEGIN", "CASE", "WHILE"};

class Lexer {
 public:
  Lexer(std::string_view text, const TokenRules& rules, LexResult& result)
      : text_(text), data_(text.data()), size_(text.size()), rules_(rules), result_(result) {}

  void Run() {
    result_.accepted = true;
    // About one token for every six bytes of real code: enough that the vector rarely
    // moves its tokens.
    result_.tokens.reserve(size_ / 6 + 16);
    while (pos_ < size_ && result_.accepted) Step();
  }

 private:
  char At(std::size_t i) const { return i < size_ ? data_[i] : '\0'; }

  void Reject(int line, std::string_view why) {
    result_.accepted = false;
    result_.reason = "line " + std::to_string(line) + ": " + std::string(why);
  }

  Token& Push(TokenKind kind, std::size_t start, std::size_t end, int line) {
    Token& token = result_.tokens.emplace_back();
    token.kind = kind;
    token.text.assign(data_ + start, end - start);
    token.line = line;
    return token;
  }

  // Consumes the line end at pos_ (CR LF, a lone CR or a lone LF).
  void SkipLineEnd() {
    if (data_[pos_] == '\r') {
      ++pos_;
      if (At(pos_) == '\n') ++pos_;
    } else {
      ++pos_;
    }
    ++line_;
  }

  void Step() {
    char c = data_[pos_];
    if (c == ' ' || c == '\t') {
      ++pos_;
      return;
    }
    if (IsLineEnd(c)) {
      int line = line_;
      SkipLineEnd();
      if (inAsm_ && (result_.tokens.empty() || result_.tokens.back().kind != TokenKind::LineEnd)) {
        Push(TokenKind::LineEnd, pos_, pos_, line);
      }
      return;
    }
    if (c == '{') return LexComment(1, "}");
    if (c == '(' && At(pos_ + 1) == '*') return LexComment(2, "*)");
    if (c == '/' && At(pos_ + 1) == '/') return Reject(line_, "// in code");
    if (c == '\'' || (c == '#' && StartsCharCode(pos_ + 1)) ||
        (c == '^' && ControlCharAt(pos_) && OperandExpected())) {
      return LexString();
    }
    if (c == '"') return LexDoubleQuoted();
    if (IsLetter(c)) return LexWord(pos_, pos_);
    if (c == '&' && IsLetter(At(pos_ + 1))) {
      // The assembler's "take this as a name" prefix (&Var); in code it is another
      // dialect's escaped name (&end), which a moved closing word would split.
      if (!inAsm_) return Reject(line_, "&name in code");
      return LexWord(pos_, pos_ + 1);
    }
    if (IsDigit(c)) return LexNumber(pos_, pos_);
    if (c == '$' && IsHexDigit(At(pos_ + 1))) return LexNumber(pos_, pos_ + 1);
    // Binary and octal numbers of another dialect, which no rule splits.
    if ((c == '%' && (At(pos_ + 1) == '0' || At(pos_ + 1) == '1')) ||
        (c == '&' && At(pos_ + 1) >= '0' && At(pos_ + 1) <= '7')) {
      return LexNumber(pos_, pos_ + 1);
    }
    if (c == '@') return LexAt();
    LexSymbol();
  }

  // A comment or directive from pos_, whose opener is `openerLength` long. Borland Pascal
  // comments do not nest: the first closer ends them, and the opener's own '*' cannot be
  // the closer's ("(*)" stays open).
  void LexComment(std::size_t openerLength, std::string_view closer) {
    int line = line_;
    std::size_t start = pos_;
    std::size_t end = text_.find(closer, pos_ + openerLength);
    if (end == std::string_view::npos) return Reject(line, "comment not closed");
    end += closer.size();
    bool directive = At(start + openerLength) == '$';
    std::string_view raw = text_.substr(start, end - start);
    Token& token = Push(directive ? TokenKind::Directive : TokenKind::Comment, start, start, line);
    token.text.reserve(raw.size());
    bool dropAllWhitespace = rules_.wrapAllowances && !directive;
    bool atLineStart = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (IsLineEnd(c)) {
        ++line_;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        if (!dropAllWhitespace) token.text += '\n';
        atLineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t') {
        if (dropAllWhitespace || atLineStart) continue;
      } else {
        atLineStart = false;
      }
      token.text += c;
    }
    pos_ = end;
  }

  // '#' followed by a decimal or $hex number.
  bool StartsCharCode(std::size_t i) const {
    return IsDigit(At(i)) || (At(i) == '$' && IsHexDigit(At(i + 1)));
  }

  // '^' followed by a character that makes a control character constant: '?', '@' to
  // '_' or a small letter (^d is ^D), but not a letter that starts a longer name
  // (^Integer is a pointer type).
  bool ControlCharAt(std::size_t i) const {
    char x = Upper(At(i + 1));
    if (x < '?' || x > '_') return false;
    if (IsLetter(x) && IsIdentifierChar(At(i + 2))) return false;
    return true;
  }

  // Whether the previous token leaves the lexer expecting an operand; otherwise a '^'
  // dereferences what stands before it (p^, f(x)^, a[i]^, p^^).
  bool OperandExpected() const {
    for (auto it = result_.tokens.rbegin(); it != result_.tokens.rend(); ++it) {
      if (it->kind == TokenKind::Comment || it->kind == TokenKind::Directive) continue;
      if (it->kind == TokenKind::Word) {
        for (std::string_view word : kOperandStarters) {
          if (EqualIgnoringCase(it->text, word)) return true;
        }
        return false;
      }
      if (it->kind == TokenKind::Number) return false;
      if (it->kind == TokenKind::Symbol) {
        char symbol = it->text[0];
        return it->text.size() != 1 || (symbol != ')' && symbol != ']' && symbol != '^');
      }
      return true;
    }
    return true;
  }

  // One string constant: quoted literals, #nn and ^X glued together without blanks.
  void LexString() {
    int line = line_;
    std::string value;
    bool first = true;
    while (true) {
      char c = At(pos_);
      if (c == '\'') {
        ++pos_;
        while (true) {
          if (pos_ >= size_ || IsLineEnd(data_[pos_])) {
            return Reject(line, "string not closed on its line");
          }
          if (data_[pos_] == '\'') {
            if (At(pos_ + 1) != '\'') break;
            value += '\'';
            pos_ += 2;
            continue;
          }
          value += data_[pos_++];
        }
        ++pos_;
      } else if (c == '#' && StartsCharCode(pos_ + 1)) {
        ++pos_;
        unsigned long code = 0;
        if (data_[pos_] == '$') {
          ++pos_;
          while (IsHexDigit(At(pos_))) {
            char h = Upper(data_[pos_++]);
            code = code * 16 + static_cast<unsigned long>(IsDigit(h) ? h - '0' : h - 'A' + 10);
            if (code > 0x10FFFF) code = 0x110000;
          }
        } else {
          while (IsDigit(At(pos_))) {
            code = code * 10 + static_cast<unsigned long>(data_[pos_++] - '0');
            if (code > 0x10FFFF) code = 0x110000;
          }
        }
        if (code <= 0xFF) {
          value += static_cast<char>(code);
        } else {
          // A wide character, written as its number between two NUL bytes.
          value += '\0';
          value += std::to_string(code);
          value += '\0';
        }
      } else if (c == '^' && ControlCharAt(pos_) && (!first || OperandExpected())) {
        char x = Upper(data_[pos_ + 1]);
        value += static_cast<char>(x ^ 0x40);
        pos_ += 2;
      } else {
        break;
      }
      first = false;
    }
    Push(TokenKind::String, pos_, pos_, line).text = std::move(value);
  }

  // "..." is no Borland Pascal string, but the formatter copies it like one.
  void LexDoubleQuoted() {
    int line = line_;
    std::size_t end = pos_ + 1;
    while (end < size_ && data_[end] != '"') {
      if (IsLineEnd(data_[end])) return Reject(line, "string not closed on its line");
      ++end;
    }
    if (end >= size_) return Reject(line, "string not closed on its line");
    ++end;
    Push(TokenKind::String, pos_, end, line);
    pos_ = end;
  }

  void LexWord(std::size_t start, std::size_t letters) {
    pos_ = letters;
    while (pos_ < size_ && IsIdentifierChar(data_[pos_])) ++pos_;
    std::string_view word(data_ + start, pos_ - start);
    Push(TokenKind::Word, start, pos_, line_);
    if (word.size() == 3) {
      if (!inAsm_ && EqualIgnoringCase(word, "ASM")) {
        inAsm_ = true;
      } else if (inAsm_ && EqualIgnoringCase(word, "END")) {
        inAsm_ = false;
      }
    }
  }

  // A number from `start`; its digits begin at `digits`. Letters and digits glued to it
  // belong to it (0FFh, $0x10, 1to), so that no break between them goes unnoticed.
  void LexNumber(std::size_t start, std::size_t digits) {
    pos_ = digits;
    bool decimal = IsDigit(At(start));
    while (IsHexDigit(At(pos_)) && (!decimal || IsDigit(At(pos_)))) ++pos_;
    if (decimal) {
      if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
        pos_ += 2;
        while (IsDigit(At(pos_))) ++pos_;
      }
      char e = At(pos_);
      if (e == 'e' || e == 'E') {
        if (IsDigit(At(pos_ + 1))) {
          pos_ += 1;
        } else if ((At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && IsDigit(At(pos_ + 2))) {
          pos_ += 2;
        }
      }
    }
    while (pos_ < size_ && IsIdentifierChar(data_[pos_])) ++pos_;
    Push(TokenKind::Number, start, pos_, line_);
  }

  // '@', '@@' and an assembler label or name glued to them (@@Loop, @Result).
  void LexAt() {
    std::size_t end = pos_;
    while (At(end) == '@') ++end;
    if (!IsIdentifierChar(At(end))) {
      Push(TokenKind::Symbol, pos_, pos_ + 1, line_);
      ++pos_;
      return;
    }
    while (IsIdentifierChar(At(end))) ++end;
    Push(TokenKind::Word, pos_, end, line_);
    pos_ = end;
  }

  void LexSymbol() {
    char c = data_[pos_];
    char next = At(pos_ + 1);
    std::size_t length = 1;
    switch (c) {
      case '*':
      case '+':
      case '-':
      case '/':
        if (next == '=' || (c == '*' && next == '*')) {
          return Reject(line_, std::string{c, next} + " in code");
        }
        break;
      case ':':
        length = next == '=' ? 2 : 1;
        break;
      case '<':
        length = (next == '=' || next == '>' || next == '<') ? 2 : 1;
        break;
      case '>':
        length = (next == '=' || next == '<' || next == '>') ? 2 : 1;
        break;
      case '.':
        length = (next == '.' || next == ')') ? 2 : 1;
        break;
      case '(':
        length = next == '.' ? 2 : 1;
        break;
      default:
        break;
    }
    Push(TokenKind::Symbol, pos_, pos_ + length, line_);
    pos_ += length;
  }

  std::string_view text_;
  const char* data_;
  std::size_t size_;
  const TokenRules& rules_;
  LexResult& result_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool inAsm_ = false;
};

}  // namespace

LexResult LexPascal(std::string_view text, const TokenRules& rules) {
  LexResult result;
  Lexer(text, rules, result).Run();
  return result;
}

bool SameToken(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::Word || a.kind == TokenKind::Number) {
    return EqualIgnoringCase(a.text, b.text);
  }
  return a.text == b.text;
}

std::vector<Token> JoinConcatenatedStrings(const std::vector<Token>& tokens) {
  std::vector<Token> joined;
  joined.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind != TokenKind::String) {
      joined.push_back(token);
      continue;
    }
    Token merged = token;
    while (i + 2 < tokens.size() && tokens[i + 1].kind == TokenKind::Symbol &&
           tokens[i + 1].text == "+" && tokens[i + 2].kind == TokenKind::String) {
      merged.text += tokens[i + 2].text;
      i += 2;
    }
    joined.push_back(std::move(merged));
  }
  return joined;
}

TokenDifference CompareTokens(const std::vector<Token>& before, const std::vector<Token>& after,
                              const TokenRules& rules) {
  std::vector<Token> joinedBefore;
  std::vector<Token> joinedAfter;
  const std::vector<Token>* a = &before;
  const std::vector<Token>* b = &after;
  if (rules.wrapAllowances) {
    joinedBefore = JoinConcatenatedStrings(before);
    joinedAfter = JoinConcatenatedStrings(after);
    a = &joinedBefore;
    b = &joinedAfter;
  }
  TokenDifference difference;
  std::size_t count = std::min(a->size(), b->size());
  std::size_t i = 0;
  while (i < count && SameToken((*a)[i], (*b)[i])) ++i;
  if (i == a->size() && i == b->size()) return difference;
  difference.same = false;
  difference.index = i;
  if (i < a->size()) {
    difference.before = (*a)[i];
  } else {
    difference.beforeMissing = true;
  }
  if (i < b->size()) {
    difference.after = (*b)[i];
  } else {
    difference.afterMissing = true;
  }
  return difference;
}

std::string ShowBytes(std::string_view text, std::size_t limit) {
  // On one line: the visible form without the line breaks it puts after each LF.
  std::string out;
  for (char c : Visible(text.substr(0, limit))) {
    if (c != '\n') out += c;
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string_view LineOf(std::string_view text, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line && start < text.size(); ++n) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(start, end - start);
}

std::string DescribeToken(const Token& token, bool missing) {
  if (missing) return "<end of text>";
  if (token.kind == TokenKind::LineEnd) return "<line end>";
  return "'" + ShowBytes(token.text, 60) + "'";
}

MeaningResult CompareMeaning(std::string_view source, std::string_view formatted,
                             const TokenRules& rules) {
  LexResult sourceTokens = LexPascal(source, rules);
  if (!sourceTokens.accepted) return {MeaningVerdict::SourceSkipped, sourceTokens.reason};
  return CompareMeaning(source, sourceTokens, formatted, rules);
}

MeaningResult CompareMeaning(std::string_view source, const LexResult& sourceTokens,
                             std::string_view formatted, const TokenRules& rules) {
  LexResult formattedTokens = LexPascal(formatted, rules);
  if (!formattedTokens.accepted) {
    return {MeaningVerdict::Differs, "output not accepted: " + formattedTokens.reason};
  }
  TokenDifference d = CompareTokens(sourceTokens.tokens, formattedTokens.tokens, rules);
  if (d.same) return {};
  std::string detail = "token " + std::to_string(d.index + 1) + ": source ";
  detail += d.beforeMissing ? std::string("at end") : "line " + std::to_string(d.before.line);
  detail += " " + DescribeToken(d.before, d.beforeMissing) + ", output ";
  detail += d.afterMissing ? std::string("at end") : "line " + std::to_string(d.after.line);
  detail += " " + DescribeToken(d.after, d.afterMissing);
  if (!d.beforeMissing) {
    detail += "\n      source line: " + ShowBytes(LineOf(source, d.before.line), 200);
  }
  if (!d.afterMissing) {
    detail += "\n      output line: " + ShowBytes(LineOf(formatted, d.after.line), 200);
  }
  return {MeaningVerdict::Differs, detail};
}

}  // namespace kempt::testing
