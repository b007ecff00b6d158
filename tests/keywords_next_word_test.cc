// The word splitter in its two modes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keywords/next_word.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// NextWord shortens the line it is given, so each round goes on where the last one stopped. An
// empty word is the end signal, and the check after the loop makes sure that nothing was left
// behind it. The words are copied out of the view into strings that the caller can keep.
std::vector<std::string> AllWords(std::string_view line, SplitMode mode) {
  std::vector<std::string> words;
  for (std::string_view word = NextWord(line, mode); !word.empty(); word = NextWord(line, mode)) {
    words.emplace_back(word);
  }
  EXPECT_TRUE(line.empty()) << "left over: " << Visible(line);
  return words;
}

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

TEST(NextWord, OptionLines) {
  const SplitCase cases[] = {
      {"-k -s:80 # keep it compact", {"-k", "-s:80"}},
      {"-k#-w", {"-k"}},
      {"-o:C:\\WORDS\\MY.TXT", {"-o:C:\\WORDS\\MY.TXT"}},
      {"-o:MY~1.TXT", {"-o:MY", "1.TXT"}},
      {"MYPROG.PAS", {"MYPROG.PAS"}},
      {"*.PAS ?X.PAS", {"*.PAS", "?X.PAS"}},
      {"a!b%c*d-e.f/g:h?i\\j_0", {"a!b%c*d-e.f/g:h?i\\j_0"}},
      {" \t,;=-d:3\t-p:l,", {"-d:3", "-p:l"}},
      // '$', '+' and '~' are not word characters here.
      {"-d:$A -s:+80", {"-d:", "A", "-s:", "80"}},
      {"# -k", {}},
      {"", {}},
      {"   ", {}},
      {"-k\r\n-w", {"-k", "-w"}},
      {"one\xE9two", {"one", "two"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(AllWords(c.line, SplitMode::ForOptions), c.words) << Visible(c.line);
  }
}

// A digit ends a word here and is skipped before the next, so "wf_80x87" gives "wf_" and "x". A
// '-' or '.' separates as well, which cuts "-o:MY.TXT" into three words that the option mode would
// keep as one.
TEST(NextWord, KeywordLines) {
  const SplitCase cases[] = {
      {"Bar3D", {"Bar", "D"}},
      {"wf_80x87", {"wf_", "x"}},
      {"Seg0040", {"Seg"}},
      {"Int64, File_Name # Comment Words", {"Int", "File_Name"}},
      {"WriteLn#Extra", {"WriteLn"}},
      {"#WriteLn", {}},
      {"-o:MY.TXT", {"o", "MY", "TXT"}},
      {"\xFC"
       "ber\tAlles",
       {"ber", "Alles"}},
      {"a_b__c 9_9", {"a_b__c", "_"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(AllWords(c.line, SplitMode::ForKeywords), c.words) << Visible(c.line);
  }
}

TEST(NextWord, LeavesTheEndingCharacterInTheLine) {
  std::string_view line = "-k#-w";
  EXPECT_EQ(NextWord(line, SplitMode::ForOptions), "-k");
  EXPECT_EQ(line, "#-w");
  // The line now starts with '#', so this call finds no word and drops the comment with the rest
  // of the line.
  EXPECT_EQ(NextWord(line, SplitMode::ForOptions), "");
  EXPECT_EQ(line, "");

  line = "  Bar3D rest";
  EXPECT_EQ(NextWord(line, SplitMode::ForKeywords), "Bar");
  EXPECT_EQ(line, "3D rest");
}

TEST(NextWord, WordCharactersPerMode) {
  int keywordCount = 0;
  int optionCount = 0;
  // An int counter can reach 256 and end the loop; a char could not.
  for (int c = 0; c < 256; ++c) {
    bool inKeywords = IsWordCharacter(static_cast<char>(c), SplitMode::ForKeywords);
    bool inOptions = IsWordCharacter(static_cast<char>(c), SplitMode::ForOptions);
    keywordCount += inKeywords;
    optionCount += inOptions;
    // Every keyword character is an option character too.
    if (inKeywords) {
      EXPECT_TRUE(inOptions) << c;
    }
  }
  // 26 capitals, 26 small letters and '_' make 53. Options add ten digits and the nine characters
  // ! % * - . / : ? and \, which gives 72.
  EXPECT_EQ(keywordCount, 53);
  EXPECT_EQ(optionCount, 72);
  EXPECT_FALSE(IsWordCharacter('#', SplitMode::ForOptions));
  EXPECT_FALSE(IsWordCharacter('7', SplitMode::ForKeywords));
  EXPECT_TRUE(IsWordCharacter('7', SplitMode::ForOptions));
}

}  // namespace
}  // namespace kempt
