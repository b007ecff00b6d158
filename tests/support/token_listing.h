// The product's Pascal lexer seen as a list of tokens, for tests and corpus reports: what
// each token is, where it stands, and the first pair of tokens in which two texts differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proof/pascal_lexer.h"

namespace kempt::testing {

using kempt::TokenRules;

enum class TokenKind : std::uint8_t {
  Word,          // identifier or reserved word (also &name); letter case does not count
  Number,        // 12, 1.5e-3, $FF, %101, &17, with letters glued to it (0FFh)
  String,        // one string constant: quoted literals, #nn and ^X glued together ('ab'#13^J)
  Comment,       // {...}, (*...*) or //... that is not a directive
  Directive,     // {$...} or (*$...*)
  Symbol,        // operator or punctuation; := <= >= <> .. (. .) += ** and the like are one
  LineEnd,       // a line end inside an ASM block, where it ends an assembler statement
  Unclosed,      // marks the string before it as cut off by its line end
  AfterProgram,  // the characters after the final "end.", blanks and line ends left out
  Raw,           // the rest of the text byte for byte, from a '^' that a branch may read otherwise
};

struct Token {
  TokenKind kind = TokenKind::Symbol;
  // Words, numbers and symbols as written; for a string constant the characters it stands
  // for ("..." text as written); comments and directives in their compared form.
  std::string text;
  int line = 0;  // line of the token's first character, counted from 1
};

struct LexResult {
  /// False for text that is not Borland Pascal (a line comment, "+=", a string that does
  /// not close on its line, a comment that never closes, ...); it is lexed all the same.
  bool accepted = false;
  std::string reason;  // what is not Borland Pascal, with the line: "line 12: ..."
  std::vector<Token> tokens;
};

/// Lexes `text` (up to its first 0x1A) into tokens.
LexResult LexPascal(std::string_view text, const TokenRules& rules);

/// Whether two tokens mean the same: words and numbers compare without regard to ASCII
/// case, everything else exactly.
bool SameToken(const Token& a, const Token& b);

struct TokenDifference {
  bool same = true;
  std::size_t index = 0;  // position of the first differing pair in the compared streams
  // The differing pair; a missing side (one stream ended) has kind LineEnd and line 0.
  Token before;
  Token after;
  bool beforeMissing = false;
  bool afterMissing = false;
};

/// Finds the first pair of differing tokens.
TokenDifference CompareTokens(const std::vector<Token>& before, const std::vector<Token>& after);

/// The token of `text` whose canonical bytes hold `offset` (as ProveSameProgram reports
/// it), or false when the offset lies past its last token.
bool TokenAtOffset(std::string_view text, const TokenRules& rules, std::uint64_t offset,
                   Token* token);

/// A token as it is shown in a report: its text (shortened when long, control bytes
/// visible), with "<line end>" and "<end of text>" for the special cases.
std::string DescribeToken(const Token& token, bool missing = false);

enum class MeaningVerdict : std::uint8_t { Same, SourceSkipped, Differs };

struct MeaningResult {
  MeaningVerdict verdict = MeaningVerdict::Same;
  /// SourceSkipped: why the source was not taken. Differs: the first differing token pair
  /// with its lines and the two lines as written.
  std::string detail;
};

/// Compares the meaning of `formatted` with that of `source`, both taken as they stand;
/// a source that is not Borland Pascal is skipped.
MeaningResult CompareMeaning(std::string_view source, std::string_view formatted,
                             const TokenRules& rules);

/// The same, with the source already lexed (and accepted) under the same rules.
MeaningResult CompareMeaning(std::string_view source, const LexResult& sourceTokens,
                             std::string_view formatted, const TokenRules& rules);

/// Line `line` (counted from 1, any kind of line end) of `text`, without its line end.
std::string_view LineOf(std::string_view text, int line);

/// `text` for a report: control bytes made visible, cut after about `limit` bytes.
std::string ShowBytes(std::string_view text, std::size_t limit);

}  // namespace kempt::testing
