#include "shell/source_selection.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

TEST(SplitSourceSpec, DirectoryBaseNameAndExtension) {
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
  for (const char* name : {"X.PAS", "X.BAS", "XBAK", "X.BAKE", "X.BA", "BAK", "", "X.TP"}) {
    EXPECT_FALSE(HasExcludedExtension(name)) << name;
  }
}

}  // namespace
}  // namespace kempt
