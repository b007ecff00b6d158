// A small Borland Pascal lexer and token-stream comparison for the meaning checks: a
// formatted text means the same as its source when both cut into the same tokens, whatever
// blanks and line breaks stand between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kempt::testing {

enum class TokenKind : std::uint8_t {
  Word,       // identifier or reserved word (also &name); letter case does not count
  Number,     // 12, 1.5e-3, $FF, %101, &17, with letters glued to it (0FFh); case does not count
  String,     // one string constant: quoted literals, #nn and ^X glued together ('ab'#13^J)
  Comment,    // {...} or (*...*) that is not a directive
  Directive,  // {$...} or (*$...*)
  Symbol,     // operator or punctuation; := <= >= <> .. (. .) and the like are one token
  LineEnd,    // a line end inside an ASM block, where it ends an assembler statement
};

struct Token {
  TokenKind kind = TokenKind::Symbol;
  // What is compared: the token as written; for a string constant the characters it
  // stands for ("..." text as written); comments and directives in their compared form.
  std::string text;
  int line = 0;  // line of the token's first character, counted from 1
};

/// How strictly two token streams are compared.
struct TokenRules {
  /// The allowances line wrapping needs: string constants joined by "+" compare by their
  /// joined value, and whitespace inside a comment (not a directive) does not count.
  bool wrapAllowances = false;
};

struct LexResult {
  /// False for text this lexer does not take as Borland Pascal: a string that does not
  /// close on its line, a comment that never closes, or "//" in code (a line comment of
  /// another dialect).
  bool accepted = false;
  std::string reason;  // why the text was not accepted, with the line: "line 12: ..."
  std::vector<Token> tokens;
};

/// Cuts `text` into tokens. Comments are kept in their compared form: line ends written
/// as LF and the leading blanks and tabs of continuation lines dropped (with the wrap
/// allowances every blank, tab and line end of a non-directive comment is dropped).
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

/// Finds the first pair of differing tokens. With the wrap allowances, string constants
/// joined by "+" are first merged into one constant with the joined value.
TokenDifference CompareTokens(const std::vector<Token>& before, const std::vector<Token>& after,
                              const TokenRules& rules);

/// Merges every run of string constants joined by "+" into one String token with the
/// joined value; other tokens are kept as they are.
std::vector<Token> JoinConcatenatedStrings(const std::vector<Token>& tokens);

/// A token as it is shown in a report: its text (shortened when long, control bytes
/// visible), with "<line end>" and "<end of text>" for the special cases.
std::string DescribeToken(const Token& token, bool missing = false);

enum class MeaningVerdict : std::uint8_t { Same, SourceSkipped, Differs };

struct MeaningResult {
  MeaningVerdict verdict = MeaningVerdict::Same;
  /// SourceSkipped: why the source was not accepted. Differs: the first differing token
  /// pair with its lines and the two lines as written.
  std::string detail;
};

/// Compares the meaning of `formatted` with that of `source`. Both are taken as they
/// stand (the caller cuts off end-of-file marks).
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
