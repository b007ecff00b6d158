// The keyword listings of the -b option.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keywords/listings.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// Compares the keyword listings with stored fixture files and checks their layout on its own. Each
// listing goes through Visible before the comparison, and ListedLines cuts it into lines for the
// checks on length and commas. That way a wrong fixture and a wrong layout are caught separately.
// The remaining tests cover appending to existing text and the choice of a table by its option
// letter.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(KEMPT_FIXTURES_DIR) + "/keywords/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines after the leading empty one, without their line ends.
std::vector<std::string> ListedLines(const std::string& listing) {
  std::vector<std::string> lines;
  EXPECT_EQ(listing.substr(0, 1), "\n");
  // The listing must not be empty here, as size() - 1 would wrap round.
  EXPECT_EQ(listing.substr(listing.size() - 1), "\n");
  std::istringstream in(listing.substr(1));
  // The final line end closes the last line and does not produce an empty one after it.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(KeywordListings, ReservedWordsWhole) {
  const std::string expected =
      "\n"
      "Absolute, And, Array, Asm, Assembler, Begin, Case, Const, Constructor, \n"
      "Destructor, Div, Do, Downto, Else, End, Exports, External, False, Far, For, \n"
      "Forward, Function, Goto, If, Implementation, In, Inherited, Inline, Interface, \n"
      "Interrupt, Label, Library, Mod, Near, Nil, Not, Object, Of, Offset, Or, \n"
      "Packed, Private, Procedure, Program, Public, Record, Repeat, Set, ShL, ShR, \n"
      "Then, To, True, Type, Unit, Until, Uses, Var, Virtual, While, With, XOr\n";
  EXPECT_EQ(Visible(ListKeywords(ReservedWords())), Visible(expected));

  std::vector<std::size_t> lengths;
  for (const std::string& line : ListedLines(ListKeywords(ReservedWords()))) {
    lengths.push_back(line.size());
  }
  // The lengths include the space after the closing comma, so 79 leaves the visible text at 78
  // columns.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{71, 76, 79, 72, 76, 71}));
}

struct ListingCase {
  char letter;
  const KeywordTable& (*table)();
  const char* fixture;
  std::size_t lines;
  // Empty means that the text of the last line is not checked separately.
  std::string lastLine;
};

TEST(KeywordListings, EveryTableWholeAndItsShape) {
  const ListingCase cases[] = {
      {'p', BuiltinProcedures, "listing_p.txt", 30, ""},
      {'f', BuiltinFunctions, "listing_f.txt", 145, ""},
      {'r', ReservedWords, "listing_r.txt", 6, ""},
      {'t', BuiltinTypes, "listing_t.txt", 13, "WordBool, WordRec"},
      {'v', BuiltinVariables, "listing_v.txt", 60, ""},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string listing = ListKeywords(c.table());
    EXPECT_EQ(Visible(listing), Visible(ReadFixture(c.fixture)));

    std::vector<std::string> lines = ListedLines(listing);
    ASSERT_EQ(lines.size(), c.lines);
    if (!c.lastLine.empty()) {
      EXPECT_EQ(lines.back(), c.lastLine);
    }
    std::size_t entries = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      bool last = i + 1 == lines.size();
      EXPECT_FALSE(line.empty());
      // The last line lacks the closing comma and space, so its limit is 2 lower: 77 + 2 = 79.
      EXPECT_LE(line.size(), last ? 77u : 79u) << line;
      EXPECT_EQ(line.size() >= 2 && line.substr(line.size() - 2) == ", ", !last) << line;
      std::size_t commas = 0;
      for (char ch : line) commas += ch == ',';
      // A full line has a comma after each entry, while the last has one between entries:
      // "WordBool, WordRec" has one comma and two entries.
      entries += last ? commas + 1 : commas;
    }
    EXPECT_EQ(entries, c.table().entries.size());
  }
}

// The listing's own leading line end must follow the banner, and the text already there must
// survive.
TEST(KeywordListings, AppendsToWhatIsThere) {
  std::string out = "banner\n";
  AppendKeywordListing(BuiltinTypes(), out);
  EXPECT_EQ(Visible(out), Visible("banner\n" + ListKeywords(BuiltinTypes())));
}

TEST(KeywordListings, LettersNameTables) {
  // Addresses are compared, so each accessor has to return the same table object on every call.
  // The byte E6 is the letter f with its top bit set and must not be taken for f.
  const std::pair<char, const KeywordTable*> kLetters[] = {
      {'f', &BuiltinFunctions()},
      {'F', &BuiltinFunctions()},
      {'p', &BuiltinProcedures()},
      {'P', &BuiltinProcedures()},
      {'r', &ReservedWords()},
      {'R', &ReservedWords()},
      {'t', &BuiltinTypes()},
      {'T', &BuiltinTypes()},
      {'v', &BuiltinVariables()},
      {'V', &BuiltinVariables()},
      {'z', nullptr},
      {'b', nullptr},
      {':', nullptr},
      {'\0', nullptr},
      {'\xE6', nullptr},
  };
  for (const auto& [letter, table] : kLetters) {
    EXPECT_EQ(ListingTableForLetter(letter), table) << letter;
  }
}

}  // namespace
}  // namespace kempt
