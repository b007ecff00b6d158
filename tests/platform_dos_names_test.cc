/*
 * Runs tables of names and a few single calls through the functions that turn DOS names into host
 * paths, match wildcards and compare names without regard to case. A table row holds the input and
 * the expected result, and the input is printed with a failure. The tests create no files.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

TEST(HostPath, DropsTheDriveAndTurnsBackslashesIntoSlashes) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\WORK", "/WORK"},
      {"C:\\WORK\\TEST.PAS", "/WORK/TEST.PAS"},
      {"c:/home/me/x.pas", "/home/me/x.pas"},
      {"C:TEST.PAS", "TEST.PAS"},
      {"C:", ""},
      {"SRC\\SUB", "SRC/SUB"},
      {"SRC/SUB\\X.PAS", "SRC/SUB/X.PAS"},
      {"\\", "/"},
      {"", ""},
      {"1:X", "1:X"},  // only a letter names a drive
      {"AB:X", "AB:X"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

// '?' stands for exactly one character, so "X.BA?" refuses "x.ba", while '*' may stand for none,
// so "*.PAS" takes ".pas".
TEST(MatchesPattern, WildcardsIgnoreLetterCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"TEST.PAS", "test.pas", true},
      {"TEST.PAS", "Test.Pas", true},
      {"TEST.PAS", "test.pp", false},
      {"*.PAS", "a.pas", true},
      {"*.PAS", "a.b.pas", true},  // '*' runs across dots
      {"*.PAS", ".pas", true},
      {"*.PAS", "a.pas.bak", false},
      {"*", "anything.at.all", true},
      {"*", "", true},
      {"?.PAS", "a.pas", true},
      {"?.PAS", "ab.pas", false},
      {"?.PAS", ".pas", false},
      {"T??T.*", "TEST.X", true},
      {"*A*B*C*", "xxAyyBzzC", true},
      {"*A*B*C*", "xxAyyCzzB", false},
      {"A*", "a", true},
      {"X.BA?", "x.bas", true},
      {"X.BA?", "x.bak", true},
      {"X.BA?", "x.ba", false},
      // A pattern ending in a lone dot also finds names without a dot.
      {"README.", "readme", true},
      {"README.", "readme.", true},
      {"README.", "readme.txt", false},
      {"*.", "makefile", true},
      {"*.", "a.pas", false},
      {"README..", "readme", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// Trying every way to share 20000 letters among 200 stars would not finish in practice. There is
// no 'B' in the name, so a matcher can't stop early on a hit.
TEST(MatchesPattern, ManyStarsStayFast) {
  std::string pattern(200, '*');
  pattern += "B";
  std::string name(20000, 'a');
  EXPECT_FALSE(MatchesPattern(pattern, name));
}

TEST(UpperCaseName, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCaseName("src/t\xe9st_1.pas"), "SRC/T\xe9ST_1.PAS");
  EXPECT_TRUE(SameNameIgnoringCase("kempt.$$$", "KEMPT.$$$"));
  EXPECT_FALSE(SameNameIgnoringCase("kempt.$$$", "KEMPT.$$1"));
  // These bytes differ only in bit 0x20, as 'a' and 'A' do, so folding by that bit without a range
  // check would make them equal.
  EXPECT_FALSE(SameNameIgnoringCase("\xe9", "\xc9"));
  EXPECT_FALSE(SameNameIgnoringCase("ab", "abc"));
}

}  // namespace
}  // namespace kempt
