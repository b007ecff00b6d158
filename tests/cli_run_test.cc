// The program run end to end: the built binary in a fresh directory, its whole console
// output, its exit status and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "formatter/format.h"
#include "support/engine.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::FileReport;
using testing::Formatted;
using testing::RunKempt;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
const char kUnit[] = "unit u;\r\ninterface\r\nprocedure q;\r\nimplementation\r\nend.\r\n";
// The message for a selection that holds `file`, with its name after the first line.
std::string BadInputOf(std::string_view file) {
  return "\nBad input!\n  " + std::string(file) +
         "\nNo .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU or .TPW files!\n";
}

TEST(CliRun, FormatsEveryMatchInAscendingOrderAndReportsEach) {
  ScratchDirectory dir;
  dir.Write("b.pas", kUnit);
  dir.Write("A.PAS", kProgram);
  dir.Write("c.Pas", kProgram);
  dir.Write("notes.txt", "not Pascal");
  ExpectRun(RunKempt(dir.path(), {"*"}), dir,
            {.output = Transcript(FileReport("A.PAS", kProgram) + FileReport("b.pas", kUnit) +
                                  FileReport("c.Pas", kProgram) + "3 files: 3 formatted\n"),
             .files = Files{{"A.BAK", kProgram},
                            {"A.PAS", Formatted(kProgram)},
                            {"b.BAK", kUnit},
                            {"b.pas", Formatted(kUnit)},
                            {"c.BAK", kProgram},
                            {"c.Pas", Formatted(kProgram)},
                            {"notes.txt", "not Pascal"}}});
}

// A second run that changes the text (here with a wider indentation) backs up the first
// run's text.
TEST(CliRun, ASecondRunThatChangesTheTextBacksUpTheFirstRunsText) {
  ScratchDirectory dir;
  dir.Write("TEST.PAS", kProgram);
  ASSERT_EQ(RunKempt(dir.path(), {"TEST.PAS"}).exitStatus, 0);
  const std::string once = dir.Read("TEST.PAS");
  FormatOptions wider;
  wider.indentStep = 4;
  ASSERT_NE(Formatted(once, wider), once);
  ExpectRun(RunKempt(dir.path(), {"-d:4", "TEST.PAS"}), dir,
            {.output = Transcript(FileReport("TEST.PAS", once, Formatted(once, wider))),
             .files = Files{{"TEST.BAK", once}, {"TEST.PAS", Formatted(once, wider)}}});
}

// A file the formatter would change the meaning of is left as it was, with its old backup;
// the other files are formatted, and the run ends with status 1.
TEST(CliRun, AFileWhoseProgramWouldChangeIsLeftAsItWas) {
  ScratchDirectory dir;
  const std::string changed = "program c;\r\nbegin x:='it\r\n',s;\r\nend.\r\n";
  dir.Write("A.PAS", kProgram);
  dir.Write("B.PAS", changed);
  dir.Write("B.BAK", "an old backup");
  dir.Write("C.PAS", kUnit);
  ExpectRun(RunKempt(dir.path(), {"*"}), dir,
            {.output = Transcript(
                 FileReport("A.PAS", kProgram) + "B.PAS\n" +
                 "  (left as it was: formatting would change the program at line 3)\n" +
                 FileReport("C.PAS", kUnit) + "3 files: 2 formatted, 1 left as it was\n"),
             .exitStatus = 1,
             .files = Files{{"A.BAK", kProgram},
                            {"A.PAS", Formatted(kProgram)},
                            {"B.BAK", "an old backup"},
                            {"B.PAS", changed},
                            {"C.BAK", kUnit},
                            {"C.PAS", Formatted(kUnit)}}});
}

// Text after the first 0x1A is written back unchanged after the formatted text, and a
// second run leaves the file as it is; a tail of marks and line ends goes as before.
TEST(CliRun, TextAfterAnEndOfFileMarkIsKept) {
  const std::string first = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
  const std::string joined = first + "\x1A" + "unit u;\r\nbegin end.\r\n\x1A";
  const std::string formatted = Formatted(first);
  const std::string once =
      formatted.substr(0, formatted.find('\x1A')) + "\x1A" + "unit u;\r\nbegin end.\r\n\x1A";
  ScratchDirectory dir;
  dir.Write("JOINED.PAS", joined);
  dir.Write("PLAIN.PAS", first + "\x1A\r\n\x1A");
  ExpectRun(RunKempt(dir.path(), {"*"}), dir,
            {.output = Transcript(FileReport("JOINED.PAS", joined, once) +
                                  FileReport("PLAIN.PAS", first + "\x1A\r\n\x1A", formatted) +
                                  "2 files: 2 formatted\n"),
             .files = Files{{"JOINED.BAK", joined},
                            {"JOINED.PAS", once},
                            {"PLAIN.BAK", first + "\x1A\r\n\x1A"},
                            {"PLAIN.PAS", formatted}}});

  // Formatted already: left as it is, with the backup of the first run.
  ExpectRun(RunKempt(dir.path(), {"JOINED"}), dir,
            {.output = Transcript(FileReport("JOINED.PAS", once, once)),
             .files = Files{{"JOINED.BAK", joined},
                            {"JOINED.PAS", once},
                            {"PLAIN.BAK", first + "\x1A\r\n\x1A"},
                            {"PLAIN.PAS", formatted}}});
}

// Which files a source specification selects, and where it looks for them. A file of
// another folder is reported with the folder as given in front of its name.
TEST(CliRun, SourceSpecificationSelectsTheFiles) {
  struct Case {
    std::string sourceSpec;
    std::vector<std::string> formatted;  // relative paths, in the order they are reported
    std::string shownFolder = "";        // in front of each name in the report
  } cases[] = {
      {"TEST", {"TEST.PAS"}},    // the default extension
      {"test", {"TEST.PAS"}},    // lower case
      {"TEST.*", {"TEST.PAS"}},  // ".*" and ".???" mean ".PAS" too
      {"TEST.???", {"TEST.PAS"}},
      {"TEST.", {"TEST"}},  // a lone dot: names without an extension
      {"test.pp", {"test.pp"}},
      {"T*.P?", {"test.pp"}},
      {"src/sub/*.INC", {"src/Sub/a.inc", "src/Sub/B.INC"}, "src/sub/"},
      {"src\\sub\\*.inc", {"src/Sub/a.inc", "src/Sub/B.INC"}, "src/sub/"},
      {"SRC/SUB/b.inc", {"src/Sub/B.INC"}, "SRC/SUB/"},
      {"C:TEST", {"TEST.PAS"}},  // a drive and no directory: the current directory
      {"C:src\\sub\\unit1", {"src/Sub/unit1.pas"}, "src/sub/"},
      {"[x]", {"[x].pas"}},
      {"./src/../TEST", {"TEST.PAS"}},  // the starting folder by another path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceSpec);
    ScratchDirectory dir;
    dir.MakeDirectory("src/Sub");
    for (const char* name : {"TEST.PAS", "TEST", "test.pp", "[x].pas", "src/Sub/unit1.pas",
                             "src/Sub/a.inc", "src/Sub/B.INC"}) {
      dir.Write(name, kProgram);
    }
    // Each file selected is formatted and backed up; nothing else changes.
    Files after = dir.Files();
    std::string reports;
    for (const std::string& path : c.formatted) {
      reports +=
          FileReport(c.shownFolder + std::filesystem::path(path).filename().string(), kProgram);
      after[std::filesystem::path(path).replace_extension(".BAK").string()] = kProgram;
      after[path] = Formatted(kProgram);
    }
    if (c.formatted.size() > 1) {
      reports += std::to_string(c.formatted.size()) +
                 " files: " + std::to_string(c.formatted.size()) + " formatted\n";
    }
    ExpectRun(RunKempt(dir.path(), {c.sourceSpec}), dir,
              {.output = Transcript(reports), .files = after});
  }
}

TEST(CliRun, AbsolutePathsUseTheDriveForm) {
  ScratchDirectory dir;
  dir.MakeDirectory("Deep/Down");
  dir.Write("Deep/Down/x.pas", kProgram);
  const std::string absolute = std::filesystem::canonical(dir.path()).string();
  ScratchDirectory elsewhere;
  for (std::string folder : {absolute + "/deep/down/", absolute + "\\DEEP\\DOWN\\"}) {
    const std::string sourceSpec = "C:" + folder + "X.PAS";
    SCOPED_TRACE(sourceSpec);
    const std::string before = dir.Read("Deep/Down/x.pas");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    ExpectRun(RunKempt(elsewhere.path(), {sourceSpec}), elsewhere,
              {.output = Transcript(FileReport(folder + "x.pas", before)), .files = Files{}});
  }
  // The second run found the file formatted and left it and its backup alone.
  EXPECT_EQ(dir.Read("Deep/Down/x.pas"), Formatted(kProgram));
  EXPECT_EQ(dir.Read("Deep/Down/x.BAK"), kProgram);
}

TEST(CliRun, MessagesAndExitStatuses) {
  struct Case {
    std::vector<std::string> arguments;
    std::string afterBanner;
    int exitStatus;
  } cases[] = {
      {{"nothing"}, "\nFile not found\n  nothing\n", 1},
      {{"*.XYZ"}, "\nFile not found\n  *.XYZ\n", 1},
      {{"missing\\x.pas"}, "\nPath not found\n  missing\\x.pas\n", 1},
      // a file where a directory should be
      {{"TEST.PAS\\x"}, "\nPath not found\n  TEST.PAS\\x\n", 1},
      {{"X.BA?"}, BadInputOf("X.BAK"), 1},
      {{"*.exe"}, BadInputOf("prog.exe"), 1},
      {{"-o:missing.txt", "TEST"}, "\nFile not found\n  missing.txt\n", 1},
      {{"-o:nodir\\words.txt", "TEST"}, "\nPath not found\n  nodir\\words.txt\n", 1},
      {{"-w", "-o:missing.txt", "TEST"}, "\nFile not found\n  missing.txt\n", 1},
      // the DOS table has no 5
      {{"-o:dir.pas", "TEST"}, "\nDOS Error Code 5\n  dir.pas\n", 1},
      // A host error without a DOS number keeps its whole number (1000 + ELOOP), as for a
      // source; it must not be cut to a byte (1040 would read as DOS error 16).
      {{"-o:loop.txt", "TEST"}, "\nDOS Error Code 1040\n  loop.txt\n", 1},
      {{"dir"}, "\ndir.pas\n\nFile access denied\n  dir.pas\n", 1},
      {{"-c:missing.cfg"}, "\nFile not found\n  missing.cfg\n", 1},
      {{"-q"}, "\nBad option!\n  -q\nKEMPT -h for help\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ScratchDirectory dir;
    dir.Write("TEST.PAS", kProgram);
    dir.Write("X.BAS", kProgram);
    dir.Write("X.BAK", kProgram);
    dir.Write("prog.exe", "MZ");
    dir.MakeDirectory("dir.pas");
    ASSERT_EQ(symlink("loop.txt", (dir.path() + "/loop.txt").c_str()), 0);
    const Files before = dir.Files();
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = testing::kBannerText + c.afterBanner,
               .exitStatus = c.exitStatus,
               .files = before});
  }
}

TEST(CliRun, ExcludedExtensionStopsTheRunBeforeAnyFileWhateverTheOrder) {
  for (const char* excluded : {"A.BAK", "Z.BAK"}) {
    ScratchDirectory dir;
    dir.Write("M.BAS", kProgram);
    dir.Write(excluded, kProgram);
    SCOPED_TRACE(excluded);
    const Files before = dir.Files();
    ExpectRun(
        RunKempt(dir.path(), {"?.BA?"}), dir,
        {.output = testing::kBannerText + BadInputOf(excluded), .exitStatus = 1, .files = before});
  }
}

TEST(CliRun, UsageText) {
  ScratchDirectory dir;
  const std::string usage = testing::RunKempt(dir.path(), {"-h"}).output;
  ASSERT_EQ(usage.rfind(testing::kBannerText, 0), 0u);
  const std::string text = usage.substr(std::string(testing::kBannerText).size());
  EXPECT_EQ(text.substr(0, 37), "\nUsage: KEMPT [options] source[.PAS]\n");
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
  } cases[] = {
      {{}, 2},     // no arguments
      {{"?"}, 0},  // asked for
      {{"?", "x"}, 0},
      {{"-h"}, 0},
      {{"-H", "x"}, 0},
      {{"-k", "-h"}, 0},
      {{"-k"}, 2},  // no source named
      {{"-s:80", "-w"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = usage, .exitStatus = c.exitStatus, .files = Files{}});
  }
}

TEST(CliRun, QuestionMarkLaterIsTheSourceSpecification) {
  ScratchDirectory dir;
  dir.Write("A.PAS", kProgram);
  ExpectRun(RunKempt(dir.path(), {"-d:2", "?"}), dir,
            {.output = Transcript(FileReport("A.PAS", kProgram)),
             .files = Files{{"A.BAK", kProgram}, {"A.PAS", Formatted(kProgram)}}});
}

TEST(CliRun, ExitHandlerRemovesOnlyATemporaryFileOfItsOwn) {
  // A file of that name outside the source directory, or after -a, is the user's.
  ScratchDirectory dir;
  dir.Write("KEMPT.$$$", "mine");
  dir.MakeDirectory("src");
  dir.Write("src/A.PAS", kProgram);
  // Three ways for a run to end: after the about text, after formatting in another directory, and
  // with an error. The file in the working directory has to outlast them all.
  EXPECT_EQ(RunKempt(dir.path(), {"-a"}).exitStatus, 0);
  EXPECT_EQ(RunKempt(dir.path(), {"src\\a"}).exitStatus, 0);
  EXPECT_EQ(RunKempt(dir.path(), {"nothing"}).exitStatus, 1);
  // Directories appear in the map with a slash at the end and an empty text.
  EXPECT_EQ(dir.Files(), (Files{{"KEMPT.$$$", "mine"},
                                {"src/", ""},
                                {"src/A.BAK", kProgram},
                                {"src/A.PAS", Formatted(kProgram)}}));
}

TEST(CliRun, AStaleTemporaryFileIsLeftAloneAndAnotherNameTaken) {
  ScratchDirectory dir;
  dir.Write("KEMPT.$$$", "stale");
  dir.Write("victim", "precious");
  ASSERT_EQ(::symlink("victim", dir.PathOf("KEMPT.001").c_str()), 0);
  dir.Write("A.PAS", kProgram);
  FormatOptions wrapped;
  wrapped.lineLength = 60;
  const std::string formatted = Formatted(kProgram, wrapped);
  ExpectRun(RunKempt(dir.path(), {"-s:60", "A"}), dir,
            {.output = Transcript(FileReport("A.PAS", kProgram, formatted)),
             .files = Files{{"A.BAK", kProgram},
                            {"A.PAS", formatted},
                            {"KEMPT.$$$", "stale"},
                            {"KEMPT.001 -> victim", ""},
                            {"victim", "precious"}}});
}

TEST(CliRun, APrivateFileStaysPrivate) {
  ScratchDirectory dir;
  dir.Write("secret.pas", kProgram);
  // Set explicitly, so that the starting mode does not depend on the umask of the test run.
  ASSERT_EQ(::chmod(dir.PathOf("secret.pas").c_str(), 0600), 0);
  EXPECT_EQ(RunKempt(dir.path(), {"-s:60", "secret"}).exitStatus, 0);
  for (const char* name : {"secret.pas", "secret.BAK"}) {
    struct stat info;
    ASSERT_EQ(::stat(dir.PathOf(name).c_str(), &info), 0);
    // The mask leaves the nine permission bits and drops the file type. Both names must show 0600,
    // so that neither the new text nor the backup of the old one becomes readable to group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
}

}  // namespace
}  // namespace kempt
