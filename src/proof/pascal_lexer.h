// A streaming Borland Pascal lexer that turns a byte stream into its canonical token
// stream: a byte string in which two texts with the same program are equal byte for byte,
// whatever blanks, line breaks and letter case of words stand between their tokens. It
// reads its source in blocks and writes the canonical stream in chunks of bounded size, so
// that a text of any length, and a token of any length, is lexed in constant memory.
//
// The canonical stream is a sequence of tokens, each a kind byte (below) followed by the
// token's compared content. Content bytes up to kEscape are written as kEscape and the byte
// plus 0x40, so a kind byte never appears inside content and a token ends where the next
// kind byte begins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/dialect.h"

namespace kempt {

namespace proof {
class LexerCore;  // the lexer's workings, private to the proof (lexer_core.h)
}

/// How strictly two texts are compared.
struct TokenRules {
  /// The allowances line wrapping needs: string constants joined by "+" compare by their
  /// joined value (where the dialect makes them one constant: JoinedLiteralsAreOneConstant),
  /// and blanks, tabs and line ends inside a comment (never a directive) do not count.
  bool wrapAllowances = false;
  /// The language the texts are read as (whether comments nest, which words are reserved).
  Dialect dialect = Dialect::bp7;
};

/// The kind bytes of the canonical stream.
enum CanonicalKind : char {
  kWordToken = 1,                // identifier or reserved word (also &name, @@label): upper case
  kNumberToken = 2,              // 12, 1.5e-3, $FF, %101, &17, letters glued on (0FFh): upper case
  kStringToken = 3,              // the characters a run of glued '..', #nn and ^X parts stands for
  kQuotedToken = 4,              // "..." as written (assembler text)
  kUnclosedToken = 5,            // a string cut off by its line end, as far as it goes
  kCommentToken = 6,             // {..}, (*..*) or //.. with its delimiters (see PascalLexer)
  kDirectiveToken = 7,           // {$..} or (*$..*)
  kSymbolToken = 8,              // operator or punctuation; := <= >= <> .. += ** and the like
  kLineEndToken = 9,             // a line end inside asm .. end, where it ends a statement
  kAfterProgramToken = 10,       // after the final "end.": the rest is read as code
  kJoinedThenIndexedToken = 11,  // "[" or "." after a constant joined from parts by "+"
  kRawToken = 12,                // the rest of the text byte for byte (see PascalLexer)
  kEscape = 15,
};

/// The 50 reserved words of Borland Pascal, in upper case and in alphabetical order. After one
/// of them a '^' starts a control character constant (case c of ^C); after any other word it
/// dereferences a pointer (nil counts as a name). ASM and END also open and close the
/// assembler text, in which line ends are tokens.
inline constexpr std::array<std::string_view, 50> kPascalReservedWords = {
    "AND",     "ARRAY",       "ASM",        "BEGIN",     "CASE",
    "CONST",   "CONSTRUCTOR", "DESTRUCTOR", "DIV",       "DO",
    "DOWNTO",  "ELSE",        "END",        "EXPORTS",   "FILE",
    "FOR",     "FUNCTION",    "GOTO",       "IF",        "IMPLEMENTATION",
    "IN",      "INHERITED",   "INLINE",     "INTERFACE", "LABEL",
    "LIBRARY", "MOD",         "NOT",        "OBJECT",    "OF",
    "OR",      "PACKED",      "PROCEDURE",  "PROGRAM",   "RECORD",
    "REPEAT",  "SET",         "SHL",        "SHR",       "STRING",
    "THEN",    "TO",          "TYPE",       "UNIT",      "UNTIL",
    "USES",    "VAR",         "WHILE",      "WITH",      "XOR"};

/// Whether `upper` (a word in upper case) is one of kPascalReservedWords.
bool IsPascalReservedWord(std::string_view upper);

/// Where a token begins, for reports: kept only when a lexer is asked to log its tokens.
struct TokenStart {
  std::uint64_t canonical = 0;  // offset of its kind byte in the canonical stream
  std::uint64_t raw = 0;        // offset of its first byte in the source
  std::uint32_t line = 0;       // line of its first byte, counted from 1
  char kind = 0;                // its CanonicalKind
};

/// Lexes one source. Fill() gives the canonical stream chunk by chunk; once it reports the
/// end of the text (the first 0x1A or the end of the source), ReadTail() gives the source's
/// bytes from its first 0x1A on.
///
/// Where the dialect's comments nest (CommentsNest), a '{' inside a brace comment or directive
/// opens one more, which its own '}' closes; a "(*" inside a paren-star one too, unless a ')'
/// follows it: "*)" closes one, also in "(*)".
///
/// Token equality in the canonical form: blanks, tabs, form feeds and line ends only separate
/// tokens; words and numbers compare without regard to ASCII letter case; a string constant is
/// the run of its glued parts and compares by the characters it stands for; a '^' is a pointer
/// mark in a type (a TYPE section, and a variable's, a field's or a typed constant's type) and
/// after ")", "]", a pointer '^' or an identifier that is not a reserved word; anywhere else it
/// and the byte after it, whatever that is, are a control character constant, and so is a '^'
/// glued to a part of a string constant. Where the token before a '^' may be another one in the
/// branch the compiler takes (a directive that ends a branch stands between them), the rest
/// of the text compares byte for byte; comments and directives compare by their text, with
/// line ends as LF and the leading blanks and tabs of continuation lines left out; inside
/// asm .. end a line end is a token; the "end." that ends a program or unit (outside every
/// conditional directive) is marked by a token of its own, and what follows it, often a
/// second program or notes, is read as code like the program.
class PascalLexer {
 public:
  PascalLexer(ByteSource& source, const TokenRules& rules);
  /// Lexes a text in memory, which must outlive the lexer: most of it is read where it is.
  PascalLexer(std::string_view text, const TokenRules& rules);
  ~PascalLexer();
  PascalLexer(const PascalLexer&) = delete;
  PascalLexer& operator=(const PascalLexer&) = delete;

  /// Writes the next part of the canonical stream into the lexer's chunk and returns it
  /// (at least one byte), or an empty view at the end of the text. The view stays valid
  /// until the next call. A read failure ends the text early and is left in status().
  std::string_view Fill();

  /// The source line of the canonical byte at `offset`, which must lie in the chunk the
  /// last Fill() returned, or be the end of the stream once it is over.
  std::uint32_t LineAt(std::uint64_t offset) const;

  /// After the end of the text: reads up to `capacity` bytes of the source from its first
  /// 0x1A on; 0 when none are left.
  std::size_t ReadTail(char* buffer, std::size_t capacity);

  /// Offset of the first byte of the chunk the last Fill() returned.
  std::uint64_t chunkOffset() const;

  /// The read failure that ended the source early, or 0.
  std::uint16_t status() const;

  /// Keeps where every token begins (for reports and tests); off by default.
  void LogTokens(std::vector<TokenStart>* log);

  /// The first thing met that Borland Pascal does not have ("// in code", "comment not
  /// closed", ...), with its line ("line 12: ..."), or empty. Such text is lexed all the
  /// same; the note only tells which dialect a text is written in.
  const std::string& note() const;

 private:
  std::unique_ptr<proof::LexerCore> core_;
};

}  // namespace kempt
