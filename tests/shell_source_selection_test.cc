/*
 * Pins down how a source specification splits into directory, base name and extension, which names
 * count as excluded or as Pascal sources, and how paths are ordered. Each test runs a table
 * through one function and prints the entry that failed, so a new rule can be added as a new row.
 * The tests share no state and can run in any order.
 */
#include "shell/source_selection.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

TEST(SplitSourceSpec, DirectoryBaseNameAndExtension) {
  // The first dot after the last separator starts the extension, so "A.B.PAS" gives "A" and
  // ".B.PAS". A directory loses its closing separator unless it is a root: "SRC\\TEST.PAS" gives
  // "SRC", but "C:\\TEST.PAS" keeps "C:\\".
  struct Case {
    const char* sourceSpec;
    const char* directory;
    const char* baseName;
    const char* extension;
  } cases[] = {
      {"TEST", "", "TEST", ".PAS"},
      {"TEST.PAS", "", "TEST", ".PAS"},
      {"TEST.*", "", "TEST", ".PAS"},
      {"TEST.???", "", "TEST", ".PAS"},
      {"TEST.", "", "TEST", "."},  // a lone dot stays
      {"TEST.PP", "", "TEST", ".PP"},
      {"TEST.??", "", "TEST", ".??"},
      {"A.B.PAS", "", "A", ".B.PAS"},
      {"*", "", "*", ".PAS"},
      {"SRC\\TEST.PAS", "SRC", "TEST", ".PAS"},
      {"SRC/SUB/TEST", "SRC/SUB", "TEST", ".PAS"},
      {"SRC\\SUB/*.INC", "SRC\\SUB", "*", ".INC"},
      {"C:\\TEST.PAS", "C:\\", "TEST", ".PAS"},
      {"C:/TEST.PAS", "C:/", "TEST", ".PAS"},
      {"C:TEST.PAS", "C:", "TEST", ".PAS"},
      {"C:\\WORK\\TEST.PAS", "C:\\WORK", "TEST", ".PAS"},
      {"\\WORK\\TEST.PAS", "\\WORK", "TEST", ".PAS"},
      {"\\TEST.PAS", "\\", "TEST", ".PAS"},
      {"SRC.D\\X", "SRC.D", "X", ".PAS"},  // dots before the last separator are directory
      {"SRC\\", "SRC", "", ".PAS"},
      {"AVERYLONGNAMEINDEED.PASCAL", "", "AVERYLONGNAMEINDEED", ".PASCAL"},  // nothing is cut
  };
  for (const Case& c : cases) {
    SourceParts parts = SplitSourceSpec(c.sourceSpec);
    EXPECT_EQ(parts.directory, c.directory) << c.sourceSpec;
    EXPECT_EQ(parts.baseName, c.baseName) << c.sourceSpec;
    EXPECT_EQ(parts.extension, c.extension) << c.sourceSpec;
  }
}

TEST(HasExcludedExtension, LooksAtTheLastFourCharactersInAnyCase) {
  for (const char* name : {"X.BAK", "x.bak", "A.B.Com", "LIB.DLL", "P.EXE", "M.OBJ", "R.RES",
                           "U.TPP", "U.TPU", "U.TPW", ".BAK"}) {
    EXPECT_TRUE(HasExcludedExtension(name)) << name;
  }
  // Near misses: "XBAK" has four characters but no dot, the last four of "X.BAKE" are "BAKE", and
  // "BAK" and "" are shorter than four characters.
  for (const char* name : {"X.PAS", "X.BAS", "XBAK", "X.BAKE", "X.BA", "BAK", "", "X.TP"}) {
    EXPECT_FALSE(HasExcludedExtension(name)) << name;
  }
}

TEST(IsPascalSourceName, TheExtensionsADirectoryStandsFor) {
  for (const char* name : {"a.pas", "A.PAS", "b.Pp", "c.inc", "x.y.INC", ".pas"}) {
    EXPECT_TRUE(IsPascalSourceName(name)) << name;
  }
  // The extension has to match whole and stand last, so neither "a.pascal" nor "a.pas.orig"
  // passes.
  for (const char* name : {"a.pascal", "a.pa", "a.p", "a.bak", "pas", "a.pas.orig", "a.tpu", ""}) {
    EXPECT_FALSE(IsPascalSourceName(name)) << name;
  }
}

TEST(ComesBeforeInTree, PathByPathLetterCaseLast) {
  // Each path comes before the next one.
  const std::vector<std::string> ordered = {"a.pas",       "B.PAS",       "b.pas",
                                            "c/d.pas",     "c/E.pas",     "c-d.pas",
                                            "C.PAS/x.pas", "lib/z/y.pas", "lib2/a.pas"};
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      // Byte order would put "c-d.pas" before "c/d.pas", because '-' is below '/'; here the
      // separator sorts first. The pairs with i == j check that a path never comes before itself,
      // which std::sort requires of a comparison.
      EXPECT_EQ(ComesBeforeInTree(ordered[i], ordered[j]), i < j)
          << ordered[i] << " before " << ordered[j];
    }
  }
}

}  // namespace
}  // namespace kempt
