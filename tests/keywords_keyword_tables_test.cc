// The built-in tables: their sizes, order, spellings and the limits the dictionary and the
// listings rely on.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "keywords/dictionary.h"
#include "keywords/keyword_tables.h"
#include "keywords/next_word.h"

namespace kempt {
namespace {

// Checks the built-in keyword tables as plain data, with no dictionary built. The first test
// compares each table with its row of facts below, and the next ones walk the tables in load order
// to check their sequence, uniqueness, characters and extreme lengths. The last two cut the
// entries into words with NextWord to predict which keys an insertion of the tables yields. The
// totals depend on one another: 1501 entries come down to 1486 distinct keys, so an added or
// removed entry changes several expectations at once.
struct TableFacts {
  // Stored as a function and called inside the test, so the table is not touched while kTableFacts
  // is being initialised.
  const KeywordTable& (*table)();
  std::string_view name;
  std::size_t count;
  // The length of the longest entry, and not a number of entries.
  std::size_t capacity;
  std::size_t shortest;
  std::string_view first;
  std::string_view last;
  std::size_t entriesWithDigits;
};

// The counts add up to the 1501 entries expected further down: 197 + 739 + 62 + 94 + 409. The last
// column adds up to 30, the number of entries split in the digit test.
const TableFacts kTableFacts[] = {
    {BuiltinProcedures, "BuiltinProcedures", 197, 18, 3, "AbortPrn", "WriteLn", 2},
    {BuiltinFunctions, "BuiltinFunctions", 739, 26, 2, "AbortDoc", "Yield", 2},
    {ReservedWords, "ReservedWords", 62, 14, 2, "Absolute", "XOr", 0},
    {BuiltinTypes, "BuiltinTypes", 94, 16, 3, "ArcCoordsType", "WordRec", 0},
    {BuiltinVariables, "BuiltinVariables", 409, 20, 1, "AH", "Ystart", 26},
};

TEST(KeywordTables, SizesCapacitiesAndEnds) {
  for (const TableFacts& facts : kTableFacts) {
    SCOPED_TRACE(facts.name);
    const KeywordTable& table = facts.table();
    EXPECT_EQ(table.name, facts.name);
    // Fatal, because entries[facts.count - 1] below would read outside the table if the count were
    // wrong.
    ASSERT_EQ(table.entries.size(), facts.count);
    EXPECT_EQ(table.capacity, facts.capacity);
    std::size_t longest = 0;
    // Starts above any entry length in the tables, the longest being 26, so the first entry
    // replaces it.
    std::size_t shortest = 255;
    std::size_t withDigits = 0;
    for (std::string_view entry : table.entries) {
      longest = std::max(longest, entry.size());
      shortest = std::min(shortest, entry.size());
      if (std::any_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ++withDigits;
      }
    }
    // The longest entry fills the capacity exactly.
    EXPECT_EQ(longest, facts.capacity);
    EXPECT_EQ(shortest, facts.shortest);
    EXPECT_EQ(withDigits, facts.entriesWithDigits);
    EXPECT_EQ(table.entries[0], facts.first);
    EXPECT_EQ(table.entries[facts.count - 1], facts.last);
  }
}

// The order decides spellings: a key met again takes the later form. Seg is a function, and
// Seg0040 among the variables gives the same key afterwards, so moving a table could change what
// is written.
TEST(KeywordTables, LoadOrderIsProceduresFirst) {
  auto tables = TablesInLoadOrder();
  std::vector<std::string_view> names;
  for (const KeywordTable* table : tables) names.push_back(table->name);
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"BuiltinProcedures", "BuiltinFunctions", "ReservedWords",
                                           "BuiltinTypes", "BuiltinVariables"}));
  std::size_t total = 0;
  for (const KeywordTable* table : tables) total += table->entries.size();
  EXPECT_EQ(total, 1501u);
}

TEST(KeywordTables, EachTableAscendsByUpperCaseBytes) {
  for (const KeywordTable* table : TablesInLoadOrder()) {
    SCOPED_TRACE(table->name);
    for (std::size_t i = 1; i < table->entries.size(); ++i) {
      // Comparing upper-case forms puts the underscore after the letters, since its byte 95 lies
      // above Z at 90. In lower case it would come before them. The strict comparison also rules
      // out equal neighbours.
      EXPECT_LT(UpperCase(table->entries[i - 1]), UpperCase(table->entries[i])) << "entry " << i;
    }
  }
}

TEST(KeywordTables, NoUpperCaseFormTwiceAcrossTables) {
  std::map<std::string, std::string_view> seen;
  for (const KeywordTable* table : TablesInLoadOrder()) {
    for (std::string_view entry : table->entries) {
      // When the key is already there, emplace keeps the old element and returns its place, so the
      // message can name both tables.
      auto [place, added] = seen.emplace(UpperCase(entry), table->name);
      EXPECT_TRUE(added) << entry << " in " << table->name << " and " << place->second;
    }
  }
  EXPECT_EQ(seen.size(), 1501u);
}

// Digits are allowed although they separate words, because a listing shows the whole entry while
// the dictionary takes its letter runs.
TEST(KeywordTables, EntriesHoldOnlyLettersDigitsAndUnderscores) {
  for (const KeywordTable* table : TablesInLoadOrder()) {
    for (std::string_view entry : table->entries) {
      EXPECT_FALSE(entry.empty());
      for (char c : entry) {
        bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        EXPECT_TRUE(allowed) << table->name << ": " << entry;
      }
    }
  }
}

// Whole entries are measured here, so X and Y are the one-letter ones. The dictionary has D as a
// third key of that length, from Bar3D.
TEST(KeywordTables, ExtremeLengthsAndReservedSpellings) {
  std::vector<std::string_view> oneLetter;
  std::vector<std::string_view> longest;
  for (const KeywordTable* table : TablesInLoadOrder()) {
    for (std::string_view entry : table->entries) {
      if (entry.size() == 1) oneLetter.push_back(entry);
      if (entry.size() == 26) longest.push_back(entry);
    }
  }
  EXPECT_EQ(oneLetter, (std::vector<std::string_view>{"X", "Y"}));
  EXPECT_EQ(longest, (std::vector<std::string_view>{"CreateScalableFontResource",
                                                    "ScreenSaverConfigureDialog"}));
  // Reserved words are capitalised, with a second capital only in ShL, ShR and XOr.
  std::vector<std::string_view> secondCapital;
  for (std::string_view entry : ReservedWords().entries) {
    EXPECT_TRUE(entry[0] >= 'A' && entry[0] <= 'Z') << entry;
    // Starting one past the beginning needs an entry that is not empty; the shortest reserved word
    // has 2 letters.
    if (std::any_of(entry.begin() + 1, entry.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      secondCapital.push_back(entry);
    }
  }
  EXPECT_EQ(secondCapital, (std::vector<std::string_view>{"ShL", "ShR", "XOr"}));
}

// The entries with digits and what the dictionary takes from each of them.
TEST(KeywordTables, EntriesWithDigitsSplitIntoTheirLetterRuns) {
  // An underscore belongs to a word and a digit does not, so wf_80x87 splits into wf_ and x, and
  // the digits disappear.
  std::map<std::string, std::vector<std::string>> expected = {
      {"Bar3D", {"Bar", "D"}},
      {"DOS3Call", {"DOS", "Call"}},
      {"GetROP2", {"GetROP"}},
      {"SetROP2", {"SetROP"}},
      {"ATT400", {"ATT"}},
      {"CGAC0", {"CGAC"}},
      {"CGAC2", {"CGAC"}},
      {"CGAC3", {"CGAC"}},
      {"EGA64", {"EGA"}},
      {"IBM8514", {"IBM"}},
      {"mb_DefButton1", {"mb_DefButton"}},
      {"mb_DefButton2", {"mb_DefButton"}},
      {"mb_DefButton3", {"mb_DefButton"}},
      {"MCGAC0", {"MCGAC"}},
      {"MCGAC1", {"MCGAC"}},
      {"MCGAC2", {"MCGAC"}},
      {"MCGAC3", {"MCGAC"}},
      {"PC3270", {"PC"}},
      {"Seg0040", {"Seg"}},
      {"SegA000", {"SegA"}},
      {"SegB000", {"SegB"}},
      {"SegB800", {"SegB"}},
      {"Test8086", {"Test"}},
      {"Test8087", {"Test"}},
      {"wf_80x87", {"wf_", "x"}},
      {"wf_CPU086", {"wf_CPU"}},
      {"wf_CPU186", {"wf_CPU"}},
      {"wf_CPU286", {"wf_CPU"}},
      {"wf_CPU386", {"wf_CPU"}},
      {"wf_CPU486", {"wf_CPU"}},
  };
  std::map<std::string, std::vector<std::string>> actual;
  for (const KeywordTable* table : TablesInLoadOrder()) {
    for (std::string_view entry : table->entries) {
      if (entry.find_first_of("0123456789") == std::string_view::npos) continue;
      // The element is created before the split, so an entry that gave no word at all would still
      // show up, with an empty list.
      std::vector<std::string>& words = actual[std::string(entry)];
      std::string_view rest = entry;
      // NextWord takes a word off the front of rest, and an empty result means that nothing is
      // left.
      for (std::string_view word = NextWord(rest, SplitMode::ForKeywords); !word.empty();
           word = NextWord(rest, SplitMode::ForKeywords)) {
        words.emplace_back(word);
      }
    }
  }
  EXPECT_EQ(actual, expected);
}

// Ten keys come from more than one entry; the dictionary keeps the last spelling of each.
TEST(KeywordTables, RepeatedKeysAreExactlyTheKnownTen) {
  std::map<std::string, int> insertions;
  for (const KeywordTable* table : TablesInLoadOrder()) {
    for (std::string_view entry : table->entries) {
      std::string_view rest = entry;
      for (std::string_view word = NextWord(rest, SplitMode::ForKeywords); !word.empty();
           word = NextWord(rest, SplitMode::ForKeywords)) {
        // Counted by upper-case form, as the dictionary compares keys, so Seg and SEG would be
        // one.
        ++insertions[UpperCase(word)];
      }
    }
  }
  std::set<std::string> repeated;
  for (const auto& [key, count] : insertions) {
    if (count > 1) repeated.insert(key);
  }
  EXPECT_EQ(repeated, (std::set<std::string>{"BAR", "CGAC", "EGA", "MB_DEFBUTTON", "MCGAC", "SEG",
                                             "SEGB", "TEST", "WF_CPU", "X"}));
  // The same number as the nodes of a dictionary built from the tables alone.
  EXPECT_EQ(insertions.size(), 1486u);
}

}  // namespace
}  // namespace kempt
