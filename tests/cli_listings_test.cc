// The keyword listings of -b, byte for byte, as the binary prints them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::RunKempt;
using testing::ScratchDirectory;

// Checks what -b prints against stored listings and known line shapes. Fixtures are read in binary
// so that no byte changes on the way, and one that cannot be opened reads as empty text, which the
// line count then refuses. Lines cuts a text up so that the tests can look at single lines of a
// fixture or of the program's output.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(KEMPT_FIXTURES_DIR) + "/cli/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Drops the line feeds, and a final one opens no further element: an empty line, "A, ", "B" and an
// empty line come back as exactly four strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(CliListings, EachListingIsItsTableInLinesOfAtMost79Characters) {
  struct Case {
    const char* letter;
    std::size_t lines;
    const char* lastLine;
  } cases[] = {
      {"f", 145, nullptr}, {"p", 30, nullptr}, {"r", 6, nullptr}, {"t", 13, "WordBool, WordRec"},
      {"v", 60, nullptr},
  };
  ScratchDirectory dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string expected = Fixture(std::string("listing_") + c.letter + ".txt");
    testing::ExpectRun(RunKempt(dir.path(), {std::string("-b:") + c.letter}), dir,
                       {.output = testing::kBannerText + expected, .files = testing::Files{}});

    // The fixture itself: an empty line, the table, and the empty line of the option.
    std::vector<std::string> lines = Lines(expected);
    // Fatal, because the loop below indexes up to c.lines. For r the count is 6 lines and the two
    // empty ones, 8.
    ASSERT_EQ(lines.size(), c.lines + 2);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines.back(), "");
    for (std::size_t i = 1; i <= c.lines; ++i) {
      EXPECT_LE(lines[i].size(), 79u) << lines[i];
      bool last = i == c.lines;
      EXPECT_EQ(lines[i].ends_with(", "), !last) << lines[i];
      if (last) {
        // Two less than 79, the width of the ", " that the last line lacks.
        EXPECT_LE(lines[i].size(), 77u);
      }
    }
    if (c.lastLine != nullptr) {
      EXPECT_EQ(lines[c.lines], c.lastLine);
    }
  }
  EXPECT_TRUE(dir.Files().empty());
}

TEST(CliListings, ReservedWordLinesHaveTheirKnownLengths) {
  ScratchDirectory dir;
  std::vector<std::string> lines = Lines(RunKempt(dir.path(), {"-B:R"}).output);
  // Three banner lines, then the 8 of the listing: an empty one, six of words, an empty one. The
  // words therefore start at index 4.
  ASSERT_EQ(lines.size(), 3u + 8u);
  struct Line {
    const char* first;
    const char* last;
    std::size_t length;
  } expected[] = {
      {"Absolute", "Constructor, ", 71}, {"Destructor", "For, ", 76},
      {"Forward", "Interface, ", 79},    {"Interrupt", "Or, ", 72},
      {"Packed", "ShR, ", 76},           {"Then", "XOr", 71},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string& line = lines[4 + i];
    EXPECT_TRUE(line.starts_with(expected[i].first)) << line;
    EXPECT_TRUE(line.ends_with(expected[i].last)) << line;
    EXPECT_EQ(line.size(), expected[i].length) << line;
  }
}

}  // namespace
}  // namespace kempt
