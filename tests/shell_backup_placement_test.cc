/*
 * Compares the backup name derived from each source name in a table with the expected one.
 */
#include "shell/backup_placement.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

// Without a dot .BAK is appended, and the stem keeps its letter case: test.pas gives test.BAK.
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

}  // namespace
}  // namespace kempt
