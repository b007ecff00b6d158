#include "shell/source_selection.h"

#include <gtest/gtest.h>

#include "shell/file_pipeline.h"
#include "shell/program_run.h"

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

TEST(BackupNameFor, ReplacesTheExtensionAfterTheLastDot) {
  struct Case {
    const char* source;
    const char* backup;
  } cases[] = {
      {"TEST.PAS", "TEST.BAK"}, {"test.pas", "test.BAK"}, {"README", "README.BAK"},
      {"X.PP", "X.BAK"},        {"a.b.pas", "a.b.BAK"},   {".pas", ".BAK"},
      {"X.", "X.BAK"},          {"X.PASCAL", "X.BAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupNameFor(c.source), c.backup) << c.source;
}

TEST(TemporaryNameFor, AvoidsTheSourceItself) {
  EXPECT_EQ(TemporaryNameFor("TEST.PAS"), "KEMPT.$$$");
  EXPECT_EQ(TemporaryNameFor("KEMPT.$$1"), "KEMPT.$$$");
  EXPECT_EQ(TemporaryNameFor("KEMPT.$$$"), "KEMPT.$$1");
  EXPECT_EQ(TemporaryNameFor("kempt.$$$"), "KEMPT.$$1");
}

TEST(ReportLine, SecondsToTheNearestTenthInAtLeastThreeCharacters) {
  struct Case {
    std::int64_t before;
    std::int64_t after;
    double seconds;
    const char* line;
  } cases[] = {
      {5120, 4987, 0.4, "  (from 5120 Bytes to 4987 Bytes in 0.4 seconds)"},
      {0, 0, 0.0, "  (from 0 Bytes to 0 Bytes in 0.0 seconds)"},
      {1, 2, 0.04, "  (from 1 Bytes to 2 Bytes in 0.0 seconds)"},
      {1, 2, 0.05, "  (from 1 Bytes to 2 Bytes in 0.1 seconds)"},
      {1, 2, 0.25, "  (from 1 Bytes to 2 Bytes in 0.3 seconds)"},
      {1, 2, 12.34, "  (from 1 Bytes to 2 Bytes in 12.3 seconds)"},
      {1, 2, -86399.9, "  (from 1 Bytes to 2 Bytes in -86399.9 seconds)"},  // past midnight
      {3000000000, 1, 1.0, "  (from 3000000000 Bytes to 1 Bytes in 1.0 seconds)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportLine(c.before, c.after, c.seconds), c.line);
}

}  // namespace
}  // namespace kempt
