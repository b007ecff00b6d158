/*
 * Supports byte-exact text tests with two converters, a printable rendering and one comparison.
 * Crlf gives text written with LF its DOS line ends, and UnixTextOf works out the Unix form of a
 * DOS text line by line. ExpectSameText finds the first differing byte and passes what it shows of
 * both texts through Visible. The functions share no state and can be called in any order.
 */
#include "support/test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kempt::testing {

namespace {

// Texts up to this size together are shown whole; longer ones around the first difference.
constexpr std::size_t kShownWhole = 8192;
// How much of a long text is shown in front of its first difference, and in all.
constexpr std::size_t kShownBefore = 120;
constexpr std::size_t kShownLong = 240;

}  // namespace

std::string Visible(std::string_view bytes) {
  std::string out;
  // Unsigned, so that byte 0xE4 prints as "<E4>"; where char is signed it would reach snprintf as
  // a negative int.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else if (c == 0x1A) {
      out += "<1A>";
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

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The CR goes in whatever stands before the LF, so text that already has CR LF would come out
    // with CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string UnixTextOf(std::string_view dosText) {
  // Without a 0x1A, find gives npos and the minimum makes the whole text the body.
  const std::size_t mark = std::min(dosText.find('\x1a'), dosText.size());
  const std::string_view body = dosText.substr(0, mark);
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < body.size();) {
    const std::size_t end = std::min(body.find_first_of("\r\n", from), body.size());
    std::string_view line = body.substr(from, end - from);
    const std::size_t last = line.find_last_not_of(" \t");
    lines.push_back(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
    // On a last line without a line end, this steps past the end of the body, which stops the
    // loop.
    from = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string unix;
  for (std::string_view line : lines) (unix += line) += '\n';
  // A body of "  \r\n" loses its one empty line above; the LF put back here tells it apart from an
  // empty body.
  if (unix.empty() && !body.empty()) unix.push_back('\n');
  const std::string_view tail = dosText.substr(mark);
  if (tail.find_first_not_of(std::string_view("\x1a \t\r\n", 5)) != std::string_view::npos) {
    unix += tail;
  }
  return unix;
}

void ExpectSameText(std::string_view actual, std::string_view expected, std::string_view label,
                    std::source_location where) {
  if (actual == expected) return;
  // When one text is the beginning of the other, this is the size of the shorter, so `at` never
  // exceeds either size.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin());
  const std::string_view before = expected.substr(0, at);
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const std::size_t lastLineEnd = before.rfind('\n');
  const std::size_t column = at - (lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 1) + 1;
  std::size_t from = 0;
  std::size_t count = std::string_view::npos;
  if (actual.size() + expected.size() > kShownWhole) {
    // A difference at byte 500 shows bytes 380 to 619. Nearer the start than 120, the unsigned
    // subtraction would wrap, so the stretch starts at 0.
    from = at < kShownBefore ? 0 : at - kShownBefore;
    count = kShownLong;
  }
  const char* shown = count == std::string_view::npos ? "" : " (around the difference)";
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << (label.empty() ? "" : std::string(label) + ": ") << "the texts differ at byte " << at
      << " (line " << line << ", column " << column << "); sizes " << actual.size() << " and "
      << expected.size() << " (actual, expected)\n"
      << "  actual" << shown << ":\n"
      << Visible(actual.substr(std::min(from, actual.size()), count)) << "\n"
      << "  expected" << shown << ":\n"
      << Visible(expected.substr(std::min(from, expected.size()), count));
}

}  // namespace kempt::testing
