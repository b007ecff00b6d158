#include "support/pascal_tokens.h"

#include <array>
#include <cstdio>

namespace kempt::testing {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentifierChar(char c) {
  return IsLetter(c) || IsDigit(c);
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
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

// Symbols of two characters that are one token; a blank between their characters would
// change what the program says.
constexpr std::array<std::string_view, 10> kTwoCharSymbols = {":=", "<=", ">=", "<>", "..",
                                                              "(.", ".)", "><", "<<", ">>"};

// Operators of another dialect (power, C-style assignments) that Borland Pascal does not
// have: a text using them is not taken.
constexpr std::array<std::string_view, 5> kForeignOperators = {"**", "+=", "-=", "*=", "/="};

// Reserved words after which an operand starts, so that a '^' after them begins a control
// character constant (case c of ^C:), not a pointer dereference.
constexpr std::array<std::string_view, 19> kOperandStarters = {
    "AND", "OR",   "NOT",    "XOR",  "DIV", "MOD",   "SHL",   "SHR",  "IN",   "OF",
    "TO",  "THEN", "DOWNTO", "ELSE", "DO",  "UNTIL", "BEGIN", "CASE", "WHILE"};

class Lexer {
 public:
  Lexer(std::string_view text, const TokenRules& rules, LexResult& result)
      : text_(text), rules_(rules), result_(result) {}

  void Run() {
    result_.accepted = true;
    while (pos_ < text_.size() && result_.accepted) Step();
  }

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void Reject(int line, std::string_view why) {
    result_.accepted = false;
    result_.reason = "line " + std::to_string(line) + ": " + std::string(why);
  }

  Token& Push(TokenKind kind, std::string_view text, int line) {
    Token& token = result_.tokens.emplace_back();
    token.kind = kind;
    token.text.assign(text);
    token.line = line;
    return token;
  }

  // Consumes the line end at pos_ (CR LF, a lone CR or a lone LF).
  void SkipLineEnd() {
    if (text_[pos_] == '\r') {
      ++pos_;
      if (At(pos_) == '\n') ++pos_;
    } else {
      ++pos_;
    }
    ++line_;
  }

  void Step() {
    char c = text_[pos_];
    if (IsLineEnd(c)) {
      int line = line_;
      SkipLineEnd();
      if (inAsm_ && (result_.tokens.empty() || result_.tokens.back().kind != TokenKind::LineEnd)) {
        Push(TokenKind::LineEnd, "", line);
      }
      return;
    }
    if (c == ' ' || c == '\t') {
      ++pos_;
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
    Token& token = Push(directive ? TokenKind::Directive : TokenKind::Comment, "", line);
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
        return it->text != ")" && it->text != "]" && it->text != "^";
      }
      return true;
    }
    return true;
  }

  // One string constant: quoted literals, #nn and ^X glued together without blanks.
  void LexString() {
    int line = line_;
    std::string value;
    std::string text;
    bool first = true;
    while (true) {
      char c = At(pos_);
      if (c == '\'') {
        std::size_t partStart = pos_;
        ++pos_;
        while (true) {
          if (pos_ >= text_.size() || IsLineEnd(text_[pos_])) {
            return Reject(line, "string not closed on its line");
          }
          if (text_[pos_] == '\'') {
            if (At(pos_ + 1) != '\'') break;
            value += '\'';
            pos_ += 2;
            continue;
          }
          value += text_[pos_++];
        }
        ++pos_;
        text.append(text_.substr(partStart, pos_ - partStart));
      } else if (c == '#' && StartsCharCode(pos_ + 1)) {
        std::size_t partStart = pos_;
        ++pos_;
        unsigned long code = 0;
        if (text_[pos_] == '$') {
          ++pos_;
          while (IsHexDigit(At(pos_))) {
            char h = Upper(text_[pos_++]);
            code = code * 16 + static_cast<unsigned long>(IsDigit(h) ? h - '0' : h - 'A' + 10);
            if (code > 0x10FFFF) code = 0x110000;
          }
        } else {
          while (IsDigit(At(pos_))) {
            code = code * 10 + static_cast<unsigned long>(text_[pos_++] - '0');
            if (code > 0x10FFFF) code = 0x110000;
          }
        }
        for (std::size_t i = partStart; i < pos_; ++i) text += Upper(text_[i]);
        if (code <= 0xFF) {
          value += static_cast<char>(code);
        } else {
          // A wide character: kept distinct from every byte sequence a literal can hold.
          value += '\0';
          value += std::to_string(code);
          value += '\0';
        }
      } else if (c == '^' && ControlCharAt(pos_) && (!first || OperandExpected())) {
        char x = Upper(text_[pos_ + 1]);
        value += static_cast<char>(x ^ 0x40);
        text += '^';
        text += x;
        pos_ += 2;
      } else {
        break;
      }
      first = false;
    }
    Token& token = Push(TokenKind::String, text, line);
    token.value = std::move(value);
  }

  // "..." is no Borland Pascal string, but the formatter copies it like one.
  void LexDoubleQuoted() {
    int line = line_;
    std::size_t end = pos_ + 1;
    while (end < text_.size() && text_[end] != '"') {
      if (IsLineEnd(text_[end])) return Reject(line, "string not closed on its line");
      ++end;
    }
    if (end >= text_.size()) return Reject(line, "string not closed on its line");
    ++end;
    Token& token = Push(TokenKind::String, text_.substr(pos_, end - pos_), line);
    token.value = token.text;
    pos_ = end;
  }

  void LexWord(std::size_t start, std::size_t letters) {
    pos_ = letters;
    while (IsIdentifierChar(At(pos_))) ++pos_;
    std::string_view word = text_.substr(start, pos_ - start);
    Push(TokenKind::Word, word, line_);
    if (!inAsm_ && EqualIgnoringCase(word, "ASM")) {
      inAsm_ = true;
    } else if (inAsm_ && EqualIgnoringCase(word, "END")) {
      inAsm_ = false;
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
    while (IsIdentifierChar(At(pos_))) ++pos_;
    Push(TokenKind::Number, text_.substr(start, pos_ - start), line_);
  }

  // '@', '@@' and an assembler label or name glued to them (@@Loop, @Result).
  void LexAt() {
    std::size_t end = pos_;
    while (At(end) == '@') ++end;
    if (!IsIdentifierChar(At(end))) {
      Push(TokenKind::Symbol, "@", line_);
      ++pos_;
      return;
    }
    while (IsIdentifierChar(At(end))) ++end;
    Push(TokenKind::Word, text_.substr(pos_, end - pos_), line_);
    pos_ = end;
  }

  void LexSymbol() {
    for (std::string_view symbol : kForeignOperators) {
      if (text_.substr(pos_, 2) == symbol) return Reject(line_, std::string(symbol) + " in code");
    }
    for (std::string_view symbol : kTwoCharSymbols) {
      if (text_.substr(pos_, 2) == symbol) {
        Push(TokenKind::Symbol, symbol, line_);
        pos_ += 2;
        return;
      }
    }
    Push(TokenKind::Symbol, text_.substr(pos_, 1), line_);
    ++pos_;
  }

  std::string_view text_;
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
    merged.text = token.value;
    while (i + 2 < tokens.size() && tokens[i + 1].kind == TokenKind::Symbol &&
           tokens[i + 1].text == "+" && tokens[i + 2].kind == TokenKind::String) {
      merged.value += tokens[i + 2].value;
      i += 2;
    }
    merged.text = merged.value;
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
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "<LF>";
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c == '\t') {
      out += "<TAB>";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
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
