// The dialect a file is written in, for a run that leaves it to each file. The text is read
// once by a lexer of its own that knows only what the choice needs: comments, directives,
// strings, words and symbols. Nothing after the final `end.` counts: the compiler never
// reads it, and old sources keep notes and prose there.
#include <array>
#include <bit>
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
  // The words that begin a form (IsKey).
  Try,
  Except,
  Finally,
  Class,
  Property,
  Initialization,  // or finalization
  Operator,
  Section,   // resourcestring, threadvar
  Generic,   // or specialize
  ObjcKind,  // objcclass, objcprotocol, objccategory
  // The words that count only after one of those, or that end something.
  ClassMember,  // procedure, function, constructor, destructor, var
  Read,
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

// A word's hash from its length and its first and last bytes, the same in any letter case
// ('| 0x20' lowers a letter and leaves a digit and '_' as they are): a word costs the same
// whatever its length.
constexpr std::size_t WordHash(std::string_view text) {
  return text.size() * 7 + static_cast<unsigned char>(text.front() | 0x20) * 3 +
         static_cast<unsigned char>(text.back() | 0x20);
}

// kWords by their hash, open addressing: a slot holds an index into kWords plus one, or 0.
constexpr std::size_t kSlots = 256;
constexpr std::array<std::uint8_t, kSlots> MakeWordSlots() {
  std::array<std::uint8_t, kSlots> slots{};
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    std::size_t slot = WordHash(kWords[i].name) % kSlots;
    while (slots[slot] != 0) slot = (slot + 1) % kSlots;
    slots[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}
constexpr std::array<std::uint8_t, kSlots> kWordSlots = MakeWordSlots();

// Names are most of the words and most find an empty slot at once.
Word WordOf(std::string_view text) {
  if (text.size() > kLongestWord) return Word::Name;
  for (std::size_t slot = WordHash(text) % kSlots; kWordSlots[slot] != 0;
       slot = (slot + 1) % kSlots) {
    const NamedWord& known = kWords[kWordSlots[slot] - 1];
    if (SpellsInAnyCase(text, known.name)) return known.word;
  }
  return Word::Name;
}

// The bytes a word is made of: a letter or '_' first, then digits too.
constexpr std::uint8_t kLetter = 1;
constexpr std::uint8_t kDigit = 2;
constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = kLetter;
  classes['_'] = kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kByteClasses = MakeByteClasses();

bool IsLetter(char c) {
  return kByteClasses[static_cast<unsigned char>(c)] == kLetter;
}

bool IsWordByte(char c) {
  return (kByteClasses[static_cast<unsigned char>(c)] & (kLetter | kDigit)) != 0;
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

// A token that may begin a form: DialectSigns::Look has nothing to do unless one of the last
// three tokens is one (each form is at most three tokens).
bool IsKey(Token token) {
  return (token.word >= Word::Try && token.word <= Word::ObjcKind) || token.symbol == Symbol('=') ||
         token.symbol == Symbol('>', '=') || token.symbol == Symbol('<');
}

bool IsWord(Token token) {
  return token.word != Word::None;
}

// The '=' of a type declaration; after generic brackets it is read with their '>'
// (TStack<T>=class).
bool IsEquals(Token token) {
  return token.symbol == Symbol('=') || token.symbol == Symbol('>', '=');
}

// A word a statement may begin with (a name, or a word such as begin or if).
bool StartsStatement(Token token) {
  return IsWord(token) && token.word != Word::Infix && token.word != Word::Of &&
         token.word != Word::End && token.word != Word::Except && token.word != Word::Finally;
}

// Whether a declaration may begin after `token`: a ';', a word, or the text's start.
bool BeginsDeclaration(Token token) {
  return token.symbol == 0 || token.symbol == Symbol(';');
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

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether a switch directive's text ("H+", "I-,H+") sets the long-string switch, which
// Borland Pascal does not have: under it a literal parted by '+' is another constant, so
// the text must not be read as Borland Pascal.
bool SwitchesLongStrings(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size() && IsLetter(text[i]); i += 3) {
    if (text[i + 1] != '+' && text[i + 1] != '-') return false;
    if (text[i] == 'H' || text[i] == 'h') return true;
    if (i + 2 >= text.size() || text[i + 2] != ',') return false;
  }
  return false;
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
    if (SpellsInAnyCase(name, "modeswitch") || SpellsInAnyCase(name, "longstrings") ||
        SwitchesLongStrings(text)) {
      modeSwitch_ = true;
    }
    if (!SpellsInAnyCase(name, "mode")) return;
    std::size_t start = length;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < text.size() && IsWordByte(text[end])) ++end;
    if (!mode_) mode_ = DialectOfMode(text.substr(start, end - start));
  }

  void LineComment() { lineComment_ = true; }

  // One token of code; false once the code has ended (`end.`).
  bool Next(Token token) {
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
    tokensSinceKey_ = IsKey(token) ? 0 : tokensSinceKey_ < 3 ? tokensSinceKey_ + 1 : 3;
    if (tokensSinceKey_ < 3 || bracketTokens_ != 0) Look(token);
    if (token.word == Word::Asm) inAsm_ = true;
    threeBefore_ = twoBefore_;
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
  void Look(Token token) {
    const Token one = before_;
    const Token two = twoBefore_;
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
    // operator + (, operator := (, operator and ( ... at a line start, where a declaration
    // begins: after a ';' or a word (a line broken after a symbol goes on an expression).
    if (two.word == Word::Operator && two.lineStart && BeginsDeclaration(threeBefore_) &&
        (IsOperatorSymbol(one.symbol) || IsWord(one)) && token.symbol == Symbol('(')) {
      classWords_ = true;
    }
    WatchGenericBrackets(token);
  }

  // Name<T>, Name<A, B.C>, Name<T: class; U>: generic brackets, unless the '<' follows a
  // word after which it compares.
  void WatchGenericBrackets(Token token) {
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
  int branchDepth_ = 0;     // the {$if...} branches open here
  int bracketTokens_ = 0;   // the tokens since a '<' that may open generic brackets
  int tokensSinceKey_ = 3;  // 0: this token is a key (IsKey), 3: none of the last three
  Token before_;
  Token twoBefore_;
  Token threeBefore_;
};

// The first byte from `p` on that is not a blank: indentation is a good part of a source,
// so eight bytes are compared at a time.
const char* PastBlanks(const char* p, const char* end) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  while (end - p >= 8) {
    std::uint64_t eight;
    std::memcpy(&eight, p, 8);
    const std::uint64_t other = eight ^ kBlanks;  // a byte not 0 where no blank is
    if (other != 0) {
      // The first byte in memory is the lowest one on a little-endian machine.
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                  : std::countl_zero(other);
      return p + bits / 8;
    }
    p += 8;
  }
  while (p < end && *p == ' ') ++p;
  return p;
}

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
  auto emit = [&](Word word, std::uint16_t symbol) {
    const Token token{.word = word, .symbol = symbol, .lineStart = lineStart};
    lineStart = false;
    return signs.Next(token);
  };
  while (p < end) {
    const char c = *p;
    if (IsLetter(c)) {
      const char* start = p;
      while (p < end && IsWordByte(*p)) ++p;
      if (!emit(WordOf(std::string_view(start, static_cast<std::size_t>(p - start))), 0)) {
        return;
      }
      continue;
    }
    if (c == ' ') {
      p = PastBlanks(p + 1, end);
      continue;
    }
    if (c == '\t' || c == '\r' || c == '\f' || c == '\x1a') {
      ++p;
      continue;
    }
    const char next = p + 1 < end ? p[1] : '\0';
    if (c == '\n') {
      lineStart = true;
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
      if (!emit(Word::None, kValue)) return;
    } else if (c == '&' && IsLetter(next)) {
      // &name is a name whatever its letters spell.
      ++p;
      while (p < end && IsWordByte(*p)) ++p;
      if (!emit(Word::Name, 0)) return;
    } else if ((c >= '0' && c <= '9') ||
               ((c == '$' || c == '&' || c == '%' || c == '#') && IsHexDigit(next))) {
      // A number, a character code: digits and letters in any base, one name-like token.
      ++p;
      while (p < end &&
             (IsWordByte(*p) || (*p == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9'))) {
        ++p;
      }
      if (!emit(Word::None, kValue)) return;
    } else {
      const bool pair = IsPair(c, next);
      p += pair ? 2 : 1;
      if (!emit(Word::None, pair ? Symbol(c, next) : Symbol(c))) return;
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
  const std::optional<Dialect> sniffed = signs.Sniffed();
  if (auto byName = DialectOfExtension(fileName)) {
    // A Free Pascal name says only that the text is not Borland Pascal: exceptions and
    // classes, which plain fpc mode rejects, show the mode its build compiles it in.
    if (*byName == Dialect::fpc && sniffed && HasClassWords(*sniffed)) return *sniffed;
    return *byName;
  }
  if (sniffed) return *sniffed;
  return Dialect::bp7;
}

}  // namespace kempt
