/*
 * Turns Pascal text into a token list by running the lexer and cutting its canonical output at the
 * logged token starts, then compares two such lists. Lex collects the canonical bytes and the
 * starts, and TokenOf makes one token from them for both LexPascal and TokenAtOffset.
 * CompareMeaning lexes the texts, lets CompareTokens find the first differing pair and words the
 * report with DescribeToken and LineOf. No state is kept between calls, so each call lexes its
 * text anew.
 */
#include "support/token_listing.h"

#include <algorithm>

#include "platform/byte_stream.h"
#include "support/test_text.h"

namespace kempt::testing {
namespace {

// Changes ASCII letters only, whatever the locale, so bytes above 127 must match exactly.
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

TokenKind KindOf(char canonical) {
  switch (canonical) {
    case kWordToken:
      return TokenKind::Word;
    case kNumberToken:
      return TokenKind::Number;
    case kStringToken:
    // Both string forms become one kind, so the form alone does not make two tokens differ.
    case kQuotedToken:
      return TokenKind::String;
    case kUnclosedToken:
      return TokenKind::Unclosed;
    case kCommentToken:
      return TokenKind::Comment;
    case kDirectiveToken:
      return TokenKind::Directive;
    case kLineEndToken:
      return TokenKind::LineEnd;
    case kAfterProgramToken:
      return TokenKind::AfterProgram;
    case kRawToken:
      return TokenKind::Raw;
    // Kind bytes without a case of their own, kSymbolToken among them, count as symbols.
    default:
      return TokenKind::Symbol;
  }
}

// Undoes the canonical escaping, in which kEscape is followed by the byte plus 0x40: kEscape and
// 'M' (0x4D) give back 0x0D. A kEscape that is the last byte has nothing to undo and is copied as
// it is.
std::string Unescape(std::string_view content) {
  std::string out;
  out.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == kEscape && i + 1 < content.size()) {
      out += static_cast<char>(content[++i] - 0x40);
    } else {
      out += content[i];
    }
  }
  return out;
}

// The result of one lexer run. The `canonical` member of each start is an index into the joined
// canonical string; an empty note means that the text was accepted.
struct Listing {
  std::string canonical;
  std::vector<TokenStart> starts;
  std::string note;
};

Listing Lex(std::string_view text, const TokenRules& rules) {
  MemorySource source(text);
  PascalLexer lexer(source, rules);
  Listing listing;
  // Registered before the first Fill, so that the log covers the text from its beginning.
  lexer.LogTokens(&listing.starts);
  // An empty chunk marks the end. Appending copies the bytes, so the listing does not depend on
  // the lexer once this returns.
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    listing.canonical += chunk;
  }
  listing.note = lexer.note();
  return listing;
}

Token TokenOf(std::string_view text, const Listing& listing, std::size_t i) {
  const TokenStart& start = listing.starts[i];
  // A token reaches to the start of the next one, the last token to the end of the canonical
  // bytes.
  std::size_t end =
      i + 1 < listing.starts.size() ? listing.starts[i + 1].canonical : listing.canonical.size();
  // The first byte of a token is its kind and is left out: with starts at 0 and 4, the content is
  // the 3 bytes from 1 to 3.
  std::string_view content(listing.canonical.data() + start.canonical + 1,
                           end - start.canonical - 1);
  Token token;
  token.kind = KindOf(start.kind);
  token.line = static_cast<int>(start.line);
  if (start.kind == kWordToken || start.kind == kNumberToken || start.kind == kSymbolToken) {
    // Taken from the source to keep the spelling as written. The canonical content supplies only
    // the length, with each escape pair counted as the one byte it stands for.
    token.text = std::string(text.substr(start.raw, Unescape(content).size()));
  } else {
    token.text = Unescape(content);
  }
  return token;
}

}  // namespace

LexResult LexPascal(std::string_view text, const TokenRules& rules) {
  Listing listing = Lex(text, rules);
  LexResult result;
  result.accepted = listing.note.empty();
  result.reason = listing.note;
  result.tokens.reserve(listing.starts.size());
  // Tokens are listed for text that was not accepted too, so callers must look at `accepted`
  // themselves.
  for (std::size_t i = 0; i < listing.starts.size(); ++i) {
    result.tokens.push_back(TokenOf(text, listing, i));
  }
  return result;
}

bool TokenAtOffset(std::string_view text, const TokenRules& rules, std::uint64_t offset,
                   Token* token) {
  Listing listing = Lex(text, rules);
  // Finds the first token that starts after the offset; the one before it holds the offset. With
  // starts 0, 5 and 9, offset 7 finds the third, so the second is taken. This relies on the starts
  // being in ascending order.
  auto after = std::upper_bound(
      listing.starts.begin(), listing.starts.end(), offset,
      [](std::uint64_t value, const TokenStart& start) { return value < start.canonical; });
  // Also covers a text without tokens, where there is no earlier start to step back to. `token` is
  // then left unchanged.
  if (after == listing.starts.begin() || offset >= listing.canonical.size()) return false;
  *token = TokenOf(text, listing, static_cast<std::size_t>(after - listing.starts.begin() - 1));
  return true;
}

bool SameToken(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::Word || a.kind == TokenKind::Number) {
    return EqualIgnoringCase(a.text, b.text);
  }
  return a.text == b.text;
}

TokenDifference CompareTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  TokenDifference difference;
  std::size_t count = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < count && SameToken(a[i], b[i])) ++i;
  // Both lists must be used up: if one has 3 tokens and the other only the first 2 of them, the
  // loop stops at index 2 and the second side is reported missing.
  if (i == a.size() && i == b.size()) return difference;
  difference.same = false;
  difference.index = i;
  if (i < a.size()) {
    difference.before = a[i];
  } else {
    difference.beforeMissing = true;
  }
  if (i < b.size()) {
    difference.after = b[i];
  } else {
    difference.afterMissing = true;
  }
  return difference;
}

std::string ShowBytes(std::string_view text, std::size_t limit) {
  // On one line: the visible form without the line breaks it puts after each LF.
  std::string out;
  // The limit counts bytes before they are made visible, so the result can be longer than `limit`,
  // but a form such as "<CR>" is never cut in two.
  for (char c : Visible(text.substr(0, limit))) {
    if (c != '\n') out += c;
  }
  if (text.size() > limit) out += "...";
  return out;
}

// The result is a view into `text`, which must outlive it. A line past the end gives an empty
// view, and a number below 1 gives the first line.
std::string_view LineOf(std::string_view text, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line && start < text.size(); ++n) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    // CR LF is stepped over as one line end; otherwise it would add an empty line and shift the
    // count.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(start, end - start);
}

std::string DescribeToken(const Token& token, bool missing) {
  // Tested first, since the token of a missing side holds nothing from the text.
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

// Does not look at whether the source was accepted; the caller has to check that first. Output
// that is not accepted counts as a difference, even if its tokens would match.
MeaningResult CompareMeaning(std::string_view source, const LexResult& sourceTokens,
                             std::string_view formatted, const TokenRules& rules) {
  LexResult formattedTokens = LexPascal(formatted, rules);
  if (!formattedTokens.accepted) {
    return {MeaningVerdict::Differs, "output not accepted: " + formattedTokens.reason};
  }
  TokenDifference d = CompareTokens(sourceTokens.tokens, formattedTokens.tokens);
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
