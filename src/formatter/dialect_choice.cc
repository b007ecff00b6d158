// The dialect a file is written in, for a run that leaves it to each file. The text is read
// once by a lexer of its own that knows only what the choice needs: comments, directives,
// strings, words and symbols. Nothing after the final `end.` counts: the compiler never
// reads it, and old sources keep notes and prose there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "formatter/format.h"
#include "platform/ascii_case.h"

namespace kempt {
namespace {

// The words the choice looks at; every other word is a name.
enum class Word : std::uint8_t {
  None,  // not a word: a symbol, or nothing yet
  Name,
  Try,
  Except,
  Finally,
  Class,
  ClassMember,  // procedure, function, constructor, destructor, operator, var, property
                // (the last two also have words of their own below)
  Property,
  Read,
  Initialization,  // or finalization
  Operator,
  Section,    // resourcestring, threadvar
  Generic,    // or specialize
  ObjcKind,   // objcclass, objcprotocol, objccategory
  Condition,  // if, while: a '<' after them compares
  Of,
  Infix,  // words that join or end an expression, so that no statement or type starts there
  Asm,
  End,
};

struct NamedWord {
  std::string_view name;
  Word word;
};

constexpr NamedWord kWords[] = {
    {"try", Word::Try},
    {"except", Word::Except},
    {"finally", Word::Finally},
    {"class", Word::Class},
    {"procedure", Word::ClassMember},
    {"function", Word::ClassMember},
    {"constructor", Word::ClassMember},
    {"destructor", Word::ClassMember},
    {"var", Word::ClassMember},
    {"property", Word::Property},
    {"read", Word::Read},
    {"initialization", Word::Initialization},
    {"finalization", Word::Initialization},
    {"operator", Word::Operator},
    {"resourcestring", Word::Section},
    {"threadvar", Word::Section},
    {"generic", Word::Generic},
    {"specialize", Word::Generic},
    {"objcclass", Word::ObjcKind},
    {"objcprotocol", Word::ObjcKind},
    {"objccategory", Word::ObjcKind},
    {"if", Word::Condition},
    {"while", Word::Condition},
    {"then", Word::Infix},
    {"do", Word::Infix},
    {"of", Word::Of},
    {"to", Word::Infix},
    {"downto", Word::Infix},
    {"and", Word::Infix},
    {"or", Word::Infix},
    {"xor", Word::Infix},
    {"not", Word::Infix},
    {"div", Word::Infix},
    {"mod", Word::Infix},
    {"shl", Word::Infix},
    {"shr", Word::Infix},
    {"in", Word::Infix},
    {"is", Word::Infix},
    {"as", Word::Infix},
    {"else", Word::Infix},
    {"until", Word::Infix},
    {"asm", Word::Asm},
    {"end", Word::End},
};
constexpr std::size_t kLongestWord = 14;  // initialization, resourcestring

// Whether `text` spells `lower` in any letter case.
bool SpellsInAnyCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != lower[i]) return false;
  }
  return true;
}

Word WordOf(std::string_view text) {
  if (text.size() > kLongestWord) return Word::Name;
  char lower[kLongestWord];
  for (std::size_t i = 0; i < text.size(); ++i) lower[i] = AsciiLower(text[i]);
  const std::string_view key(lower, text.size());
  for (const NamedWord& known : kWords) {
    if (known.name == key) return known.word;
  }
  return Word::Name;
}

constexpr std::uint16_t Symbol(char first, char second = 0) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first) << 8 |
                                    static_cast<unsigned char>(second));
}

// The pairs of bytes read as one symbol.
bool IsPair(char first, char second) {
  switch (Symbol(first, second)) {
    case Symbol(':', '='):
    case Symbol('<', '='):
    case Symbol('>', '='):
    case Symbol('<', '>'):
    case Symbol('>', '<'):
    case Symbol('<', '<'):
    case Symbol('>', '>'):
    case Symbol('*', '*'):
    case Symbol('+', '='):
    case Symbol('-', '='):
    case Symbol('*', '='):
    case Symbol('/', '='):
    case Symbol('.', '.'):
      return true;
    default:
      return false;
  }
}

// The symbols an operator declaration may name.
bool IsOperatorSymbol(std::uint16_t symbol) {
  switch (symbol) {
    case Symbol('+'):
    case Symbol('-'):
    case Symbol('*'):
    case Symbol('/'):
    case Symbol('='):
    case Symbol('<'):
    case Symbol('>'):
    case Symbol('<', '='):
    case Symbol('>', '='):
    case Symbol('<', '>'):
    case Symbol('>', '<'):
    case Symbol('*', '*'):
    case Symbol(':', '='):
      return true;
    default:
      return false;
  }
}

struct Token {
  Word word = Word::None;    // Word::None for a symbol
  std::uint16_t symbol = 0;  // a symbol's one or two bytes, or kValue
  bool lineStart = false;    // the first code on its line
};

// The symbol that stands for a number, a character code or a string.
constexpr std::uint16_t kValue = Symbol('0');

bool IsWord(const Token& token) {
  return token.word != Word::None;
}

// The '=' of a type declaration; after generic brackets it is read with their '>'
// (TStack<T>=class).
bool IsEquals(const Token& token) {
  return token.symbol == Symbol('=') || token.symbol == Symbol('>', '=');
}

// A word a statement may begin with (a name, or a word such as begin or if).
bool StartsStatement(const Token& token) {
  return IsWord(token) && token.word != Word::Infix && token.word != Word::Of &&
         token.word != Word::End && token.word != Word::Except && token.word != Word::Finally;
}

std::optional<Dialect> DialectOfMode(std::string_view mode) {
  if (auto named = DialectNamed(mode); named && *named != Dialect::bp7) return named;
  if (SpellsInAnyCase(mode, "delphiunicode")) return Dialect::delphi;
  // The Mac, ISO and Extended Pascal modes have neither classes nor nested comments: the
  // nearest reading is tp's.
  if (SpellsInAnyCase(mode, "macpas") || SpellsInAnyCase(mode, "iso") ||
      SpellsInAnyCase(mode, "extendedpascal")) {
    return Dialect::tp;
  }
  return std::nullopt;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsWordByte(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What the text shows of its dialect, gathered token by token.
class DialectSigns {
 public:
  // A {$...} or (*$...*) directive's text after the '$'.
  void Directive(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && IsLetter(text[length])) ++length;
    const std::string_view name = text.substr(0, length);
    if (SpellsInAnyCase(name, "ifdef") || SpellsInAnyCase(name, "ifndef") ||
        SpellsInAnyCase(name, "if") || SpellsInAnyCase(name, "ifopt")) {
      ++branchDepth_;
    } else if ((SpellsInAnyCase(name, "endif") || SpellsInAnyCase(name, "ifend")) &&
               branchDepth_ > 0) {
      --branchDepth_;
    }
    if (SpellsInAnyCase(name, "modeswitch")) modeSwitch_ = true;
    if (!SpellsInAnyCase(name, "mode")) return;
    std::size_t start = length;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < text.size() && IsWordByte(text[end])) ++end;
    if (!mode_) mode_ = DialectOfMode(text.substr(start, end - start));
  }

  void LineComment() { lineComment_ = true; }

  // One token of code; false once the code has ended (`end.`).
  bool Next(const Token& token) {
    if (inAsm_) {
      // The assembler's words are not Pascal's; its block ends at the first `end`.
      if (token.word != Word::End) return true;
      inAsm_ = false;
    }
    // A unit may end early in one branch ({$ifdef NODEBUG} ... end. {$else}): only an
    // `end.` outside every branch ends the code.
    if (before_.word == Word::End && token.symbol == Symbol('.') && branchDepth_ == 0) {
      return false;
    }
    Look(token);
    if (token.word == Word::Asm) inAsm_ = true;
    twoBefore_ = before_;
    before_ = token;
    return true;
  }

  std::optional<Dialect> mode() const { return mode_; }
  bool modeSwitch() const { return modeSwitch_; }

  // What the code itself shows: a form no Borland Pascal program holds, or none.
  std::optional<Dialect> Sniffed() const {
    if (classWords_) return genericBrackets_ && !specialize_ ? Dialect::delphi : Dialect::objfpc;
    if (lineComment_) return Dialect::fpc;
    return std::nullopt;
  }

 private:
  void Look(const Token& token) {
    const Token& one = before_;
    const Token& two = twoBefore_;
    // try and a statement; an except or finally later makes it a try statement.
    if (one.word == Word::Try && StartsStatement(token)) tryStatement_ = true;
    if (tryStatement_ && (token.word == Word::Except || token.word == Word::Finally)) {
      classWords_ = true;
    }
    // = class(, = class;, = class of, = class name: a class type, its forward form, a class
    // reference.
    if (IsEquals(two) && one.word == Word::Class &&
        (token.symbol == Symbol('(') || token.symbol == Symbol(';') ||
         (IsWord(token) && token.word != Word::Infix))) {
      classWords_ = true;
    }
    if (IsEquals(one) && token.word == Word::ObjcKind) classWords_ = true;
    // class procedure, class var, ... at a line start: a class's own members.
    if (one.word == Word::Class && one.lineStart &&
        (token.word == Word::ClassMember || token.word == Word::Property ||
         token.word == Word::Operator)) {
      classWords_ = true;
    }
    // property Name: / property Name[ / property Name read, at a line start.
    if (two.word == Word::Property && two.lineStart && IsWord(one) &&
        (token.symbol == Symbol(':') || token.symbol == Symbol('[') || token.word == Word::Read)) {
      classWords_ = true;
    }
    // An initialization or finalization section with a statement in it.
    if (one.word == Word::Initialization && one.lineStart && StartsStatement(token)) {
      classWords_ = true;
    }
    // A resourcestring or threadvar section at a line start, with a word after it (a name
    // declared in it, or var in another {$ifdef} branch).
    if (one.word == Word::Section && one.lineStart && StartsStatement(token)) {
      classWords_ = true;
    }
    // generic Name< and specialize Name<.
    if (two.word == Word::Generic && IsWord(one) && token.symbol == Symbol('<')) {
      classWords_ = true;
      specialize_ = true;
    }
    // operator + (, operator := (, operator and ( ... at a line start.
    if (two.word == Word::Operator && two.lineStart &&
        (IsOperatorSymbol(one.symbol) || IsWord(one)) && token.symbol == Symbol('(')) {
      classWords_ = true;
    }
    WatchGenericBrackets(token);
  }

  // Name<T>, Name<A, B.C>, Name<T: class; U>: generic brackets, unless the '<' follows a
  // word after which it compares.
  void WatchGenericBrackets(const Token& token) {
    if (bracketTokens_ == 0) {
      if (token.symbol == Symbol('<') && before_.word == Word::Name &&
          twoBefore_.word != Word::Condition && twoBefore_.word != Word::Infix) {
        bracketTokens_ = 1;
      }
      return;
    }
    const bool first = bracketTokens_ == 1;
    ++bracketTokens_;
    if (IsWord(token)) {
      // A word inside; too many tokens and it was a comparison after all.
      if (bracketTokens_ > kMostBracketTokens) bracketTokens_ = 0;
      return;
    }
    const char opener = static_cast<char>(token.symbol >> 8);
    if (!first && opener == '>') {
      genericBrackets_ = true;
      bracketTokens_ = 0;
      return;
    }
    const bool joins = token.symbol == Symbol(',') || token.symbol == Symbol('.') ||
                       token.symbol == Symbol(':') || token.symbol == Symbol(';') ||
                       token.symbol == Symbol('<');
    if (first || !joins || bracketTokens_ > kMostBracketTokens) bracketTokens_ = 0;
  }

  static constexpr int kMostBracketTokens = 20;

  std::optional<Dialect> mode_;
  bool modeSwitch_ = false;
  bool lineComment_ = false;
  bool classWords_ = false;       // a form of the exception and class words
  bool tryStatement_ = false;     // try followed by a statement
  bool genericBrackets_ = false;  // Name<T>
  bool specialize_ = false;       // generic or specialize before Name<
  bool inAsm_ = false;
  int branchDepth_ = 0;    // the {$if...} branches open here
  int bracketTokens_ = 0;  // the tokens since a '<' that may open generic brackets
  Token before_;
  Token twoBefore_;
};

// Reads `text` into `signs` until the code ends or a {$mode} directive is found.
void ReadSigns(std::string_view text, DialectSigns& signs) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool lineStart = true;
  // Skips to `closer` (or the end); a line end inside puts the next code at a line start.
  auto skipTo = [&](std::string_view closer) {
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    std::size_t found = rest.find(closer);
    const std::size_t stop = found == std::string_view::npos ? rest.size() : found;
    if (std::memchr(p, '\n', stop) != nullptr) lineStart = true;
    const char* inside = p;
    p = found == std::string_view::npos ? end : p + found + closer.size();
    return std::string_view(inside, stop);
  };
  auto emit = [&](Token token) {
    token.lineStart = lineStart;
    lineStart = false;
    return signs.Next(token);
  };
  while (p < end) {
    const char c = *p;
    const char next = p + 1 < end ? p[1] : '\0';
    if (c == '\n') {
      lineStart = true;
      ++p;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\x1a') {
      ++p;
    } else if (c == '{') {
      ++p;
      const std::string_view inside = skipTo("}");
      if (!inside.empty() && inside[0] == '$') signs.Directive(inside.substr(1));
    } else if (c == '(' && next == '*') {
      p += 2;
      const std::string_view inside = skipTo("*)");
      if (!inside.empty() && inside[0] == '$') signs.Directive(inside.substr(1));
    } else if (c == '/' && next == '/') {
      signs.LineComment();
      const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      p = lineEnd != nullptr ? static_cast<const char*>(lineEnd) : end;
    } else if (c == '\'') {
      // A string ends at its quote or at the line's end; '' inside is two strings in a row.
      ++p;
      while (p < end && *p != '\'' && *p != '\n') ++p;
      if (p < end && *p == '\'') ++p;
      if (!emit({.symbol = kValue})) return;
    } else if (IsLetter(c) || (c == '&' && IsLetter(next))) {
      // &name is a name whatever its letters spell.
      const bool escaped = c == '&';
      const char* start = escaped ? p + 1 : p;
      p = start;
      while (p < end && IsWordByte(*p)) ++p;
      const Word word = escaped
                            ? Word::Name
                            : WordOf(std::string_view(start, static_cast<std::size_t>(p - start)));
      if (!emit({.word = word})) return;
    } else if ((c >= '0' && c <= '9') ||
               ((c == '$' || c == '&' || c == '%' || c == '#') && IsHexDigit(next))) {
      // A number, a character code: digits and letters in any base, one name-like token.
      ++p;
      while (p < end &&
             (IsWordByte(*p) || (*p == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9'))) {
        ++p;
      }
      if (!emit({.symbol = kValue})) return;
    } else {
      const bool pair = IsPair(c, next);
      p += pair ? 2 : 1;
      if (!emit({.symbol = pair ? Symbol(c, next) : Symbol(c)})) return;
    }
    if (signs.mode()) return;
  }
}

// The dialect a file name's extension stands for: Free Pascal's and Lazarus' program
// files, Delphi's project and package files.
std::optional<Dialect> DialectOfExtension(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = fileName.substr(dot + 1);
  if (extension.size() != 2 && extension.size() != 3) return std::nullopt;
  char lower[3] = {};
  for (std::size_t i = 0; i < extension.size(); ++i) lower[i] = AsciiLower(extension[i]);
  const std::string_view key(lower, extension.size());
  if (key == "pp" || key == "lpr") return Dialect::fpc;
  if (key == "dpr" || key == "dpk") return Dialect::delphi;
  return std::nullopt;
}

}  // namespace

Dialect ChooseDialect(std::string_view text, std::string_view fileName) {
  DialectSigns signs;
  ReadSigns(text, signs);
  if (signs.mode()) return *signs.mode();
  if (signs.modeSwitch()) return Dialect::fpc;
  if (auto byName = DialectOfExtension(fileName)) return *byName;
  if (auto sniffed = signs.Sniffed()) return *sniffed;
  return Dialect::bp7;
}

}  // namespace kempt
