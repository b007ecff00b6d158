// Every way a run can fail while it rewrites files, made to happen by the fault-injecting
// file layer: the message, the exit status and exactly what the directory holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "formatter/format.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "shell/file_pipeline.h"
#include "shell/program_run.h"
#include "support/expect_run.h"
#include "support/fault_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::FileReport;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

using testing::kOldBackup;
using testing::kSource;

using testing::Fault;
using testing::InDirectory;
using testing::RunWithFaults;

// A status the message table has no text for: the run shows its number.
constexpr Status kStatusWithoutMessage = 77;
// Hides the helper of the same name in testing, taking the line length as a plain int. The cast
// keeps only values from 0 to 255, so 256 would become 0. The number of passes comes from the
// caller and is not worked out from the options.
std::string AfterPasses(const std::string& text, int lineLength, int passes) {
  FormatOptions options;
  options.lineLength = static_cast<std::uint8_t>(lineLength);
  return testing::AfterPasses(text, options, passes);
}

// The first value of the argument picks the wording and the second is the line number. Value 1
// means nothing of the file was changed, while 2 and 3 share the text that says only the wrapping
// was given up.
TEST(RefusalLine, NamesWhatWasLeftUndoneAndTheLine) {
  EXPECT_EQ(RefusalLine({1, 12}),
            "  (left as it was: formatting would change the program at line 12)");
  EXPECT_EQ(RefusalLine({2, 7}), "  (not wrapped: wrapping would change the program at line 7)");
  EXPECT_EQ(RefusalLine({3, 1}), "  (not wrapped: wrapping would change the program at line 1)");
}

// The whole line is compared, with its two leading spaces, so a change of spacing or wording fails
// here as well as a change of rounding.
TEST(ReportLine, SecondsToTheNearestTenthInAtLeastThreeCharacters) {
  struct Case {
    // Sizes need 64 bits: the last row has 3000000000, which is more than a signed 32-bit integer
    // holds.
    std::int64_t before;
    std::int64_t after;
    // Halves go up: 0.25 is exact in binary and must give 0.3, where formatting that rounds a tie
    // to the even digit would give 0.2. A negative time, from a clock that passed midnight, is
    // printed with its sign and not corrected.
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

// Each row makes one step fail in a directory of its own, then compares the output, the exit
// status and the files left. The rows follow the order of the steps: formatting, writing, making
// the backup, and moving both into place.
TEST(PipelineFailure, EveryFailingStepLeavesTheDirectoryAsDocumented) {
  // A file that is not large is read once and formatted in memory; one pass or three, only
  // the last text is written, to KEMPT.$$$, and the source is linked as KEMPT.001 for the
  // backup. (The steps of a large file, formatted as a stream, are the pipeline's tests.)
  using Op = FileOperation;
  // Expected after a failure before the old backup is given up for good: the source has its text
  // and the earlier backup is still there. A temporary file left behind would be an extra entry
  // and so a difference.
  const Files untouched = {{"TEST.BAK", kOldBackup}, {"TEST.PAS", kSource}};
  // Expected when only the last step fails: the new backup has replaced the old one, but the
  // output has not replaced the source, so both names hold the original text.
  const Files backupMade = {{"TEST.BAK", kSource}, {"TEST.PAS", kSource}};
  // Count 0 makes every link fail, where 1 or 2 picks a single call. The status matters too:
  // kNotSupported sends the run on to copying the source for the backup, while kAccessDenied from
  // a link ends the run, as the row for the link expects.
  const Fault noLinks = {Op::Link, "TEST.PAS", 0, kNotSupported};
  struct Case {
    const char* step;
    bool threePasses;
    // The faults of a row act together. The copy rows need noLinks first, to get to the copy at
    // all, and then the fault in the copy itself; the copy opens TEST.PAS a second time, hence the
    // 2 in its open row.
    std::vector<Fault> faults;
    const char* message;
    // Nearly every row leaves the directory untouched; just the two rows where the output fails to
    // go into place expect backupMade.
    Files left;
  } cases[] = {
      {"open", false, {{Op::Open, "TEST.PAS", 1, kAccessDenied}}, "File access denied", untouched},
      {"create",
       false,
       {{Op::Create, "KEMPT.$$$", 1, kWriteProtected}},
       "Disk is write-protected",
       untouched},
      {"read", false, {{Op::Read, "TEST.PAS", 1, kDiskReadError}}, "Disk read error", untouched},
      {"write",
       false,
       {{Op::Write, "KEMPT.$$$", 1, kDiskWriteError}},
       "Disk write error",
       untouched},
      {"close output",
       false,
       {{Op::CloseOutput, "KEMPT.$$$", 1, kDiskWriteError}},
       "Disk write error",
       untouched},
      {"close source",
       false,
       {{Op::CloseInput, "TEST.PAS", 1, kDriveNotReady}},
       "Drive not ready",
       untouched},
      {"link for the backup",
       false,
       {{Op::Link, "TEST.PAS", 1, kAccessDenied}},
       "File access denied",
       untouched},
      {"copy for the backup: open",
       false,
       {noLinks, {Op::Open, "TEST.PAS", 2, kAccessDenied}},
       "File access denied",
       untouched},
      {"copy for the backup: create",
       false,
       {noLinks, {Op::Create, "KEMPT.001", 1, kWriteProtected}},
       "Disk is write-protected",
       untouched},
      {"copy for the backup: read",
       false,
       {noLinks, {Op::Read, "TEST.PAS", 2, kDiskReadError}},
       "Disk read error",
       untouched},
      {"copy for the backup: write",
       false,
       {noLinks, {Op::Write, "KEMPT.001", 1, kDiskWriteError}},
       "Disk write error",
       untouched},
      {"copy for the backup: close",
       false,
       {noLinks, {Op::CloseOutput, "KEMPT.001", 1, kDiskWriteError}},
       "Disk write error",
       untouched},
      {"looking at the source again",  // the first look is the selection's
       false,
       {{Op::Stat, "TEST.PAS", 2, kDriveNotReady}},
       "Drive not ready",
       untouched},
      {"backup into place",
       false,
       {{Op::Exchange, "KEMPT.001", 1, kAccessDenied}},
       "File access denied",
       untouched},
      // The old backup goes back to its name.
      {"removing the old backup",
       false,
       {{Op::Delete, "KEMPT.001", 1, kAccessDenied}},
       "File access denied",
       untouched},
      // The backup is already in place; the source was never missing.
      {"output into place",
       false,
       {{Op::Replace, "KEMPT.$$$", 1, kAccessDenied}},
       "File access denied",
       backupMade},
      {"3 passes: read",
       true,
       {{Op::Read, "TEST.PAS", 1, kDiskReadError}},
       "Disk read error",
       untouched},
      {"3 passes: close source",
       true,
       {{Op::CloseInput, "TEST.PAS", 1, kDriveNotReady}},
       "Drive not ready",
       untouched},
      {"3 passes: create",
       true,
       {{Op::Create, "KEMPT.$$$", 1, kAccessDenied}},
       "File access denied",
       untouched},
      {"3 passes: write",
       true,
       {{Op::Write, "KEMPT.$$$", 1, kDiskWriteError}},
       "Disk write error",
       untouched},
      {"3 passes: close output",
       true,
       {{Op::CloseOutput, "KEMPT.$$$", 1, kStatusWithoutMessage}},
       "IO Error Code 77",
       untouched},
      {"3 passes: link for the backup",
       true,
       {{Op::Link, "TEST.PAS", 1, kAccessDenied}},
       "File access denied",
       untouched},
      {"3 passes: backup into place",
       true,
       {{Op::Exchange, "KEMPT.001", 1, kAccessDenied}},
       "File access denied",
       untouched},
      {"3 passes: output into place",
       true,
       {{Op::Replace, "KEMPT.$$$", 1, kAccessDenied}},
       "File access denied",
       backupMade},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ScratchDirectory dir;
    dir.Write("TEST.PAS", kSource);
    // The exchange swaps this old backup with KEMPT.001, which is then deleted. With the file
    // present, a run that lost it on a failure would show up in the comparison.
    dir.Write("TEST.BAK", kOldBackup);
    // The name is given in lower case and without an extension, and the run finds and reports
    // TEST.PAS.
    std::vector<std::string> arguments = {"test"};
    // A line length of 60 asks for wrapping and so for three passes; the option goes in ahead of
    // the file name.
    if (c.threePasses) arguments.insert(arguments.begin(), "-s:60");
    // No temporary file is left.
    ExpectRun(RunWithFaults(dir, arguments, InDirectory(dir, c.faults)), dir,
              {.output = Transcript("TEST.PAS\n\n" + std::string(c.message) + "\n  TEST.PAS\n"),
               .exitStatus = 1,
               .files = c.left});
  }
}

// The comment alone holds kLargeFileSize characters, so with kSource and the braces around it the
// file is certain to be over the limit, whatever that is set to.
TEST(PipelineFailure, ALargeFileIsReadAgainForTheProofAndAFailureThereLeavesItAsItWas) {
  // A file larger than kLargeFileSize is formatted as a stream, and the proof reads the
  // source and the output again from their files. A long comment is quick to format and to
  // prove.
  std::string source = std::string(kSource) + "{" + std::string(kLargeFileSize, 'x') + "}\r\n";
  const Files untouched = {{"TEST.BAK", kOldBackup}, {"TEST.PAS", source}};
  struct Case {
    const char* step;
    // The output is made with Create, so the first Open of KEMPT.$$$ is the one by the proof, when
    // the text has already been written.
    Fault fault;
    const char* message;
  } cases[] = {
      {"proof reads the source",
       {FileOperation::Read, "TEST.PAS", 2, kDiskReadError},
       "Disk read error"},
      {"proof opens the output",
       {FileOperation::Open, "KEMPT.$$$", 1, kDriveNotReady},
       "Drive not ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ScratchDirectory dir;
    dir.Write("TEST.PAS", source);
    dir.Write("TEST.BAK", kOldBackup);
    // No file changed, no temporary file is left.
    ExpectRun(RunWithFaults(dir, {"test"}, InDirectory(dir, {c.fault})), dir,
              {.output = Transcript("TEST.PAS\n\n" + std::string(c.message) + "\n  TEST.PAS\n"),
               .exitStatus = 1,
               .files = untouched});
  }
}

TEST(PipelineFailure, AFileLeftAsItWasNeedsNoTemporaryFile) {
  // Its first pass refused, nothing of it is written: a folder that takes no new file
  // (here: every create fails) does not stop the run there.
  const std::string refused = "program p; x:='it\r\n',s;\r\nbegin\r\nend.\r\n";
  // A.PAS comes first in the run, so its refusal has to be passed before B.PAS asks for a
  // temporary file and fails.
  ScratchDirectory dir;
  dir.Write("A.PAS", refused);
  dir.Write("B.PAS", kSource);
  // One job matters for the fault: each file then starts from the first temporary name, so B.PAS
  // meets the failing KEMPT.$$$. On four threads the second file would start four names further
  // on, as FirstTemporaryFor(1, 4) shows.
  ExpectRun(
      RunWithFaults(dir, {"--jobs=1", "*"},
                    InDirectory(dir, {{FileOperation::Create, "KEMPT.$$$", 0, kWriteProtected}})),
      dir,
      {.output = Transcript("A.PAS\n  (left as it was: formatting would change the program at "
                            "line 2)\nB.PAS\n\nDisk is write-protected\n  B.PAS\n"),
       .exitStatus = 1,
       .files = Files{{"A.PAS", refused}, {"B.PAS", kSource}}});
}

TEST(PipelineFailure, AFailingFileEndsTheRunAndLaterFilesAreNotTouched) {
  ScratchDirectory dir;
  for (const char* name : {"A.PAS", "B.PAS", "C.PAS"}) dir.Write(name, kSource);
  // The run gets no -s option, which corresponds to length 255, the largest the field holds, and a
  // single pass.
  const std::string formatted = AfterPasses(kSource, 255, 1);
  ExpectRun(
      RunWithFaults(dir, {"*"},
                    InDirectory(dir, {{FileOperation::Open, "B.PAS", 1, kAccessDenied}})),
      dir,
      {.output = Transcript(FileReport("A.PAS", kSource, formatted) +
                            "B.PAS\n\nFile access denied\n  B.PAS\n"),
       .exitStatus = 1,
       .files = Files{
           {"A.BAK", kSource}, {"A.PAS", formatted}, {"B.PAS", kSource}, {"C.PAS", kSource}}});
}

TEST(PipelineFailure, AReadErrorInAnOptionFileIsReportedAtTheNextCheck) {
  // The reading of that file just ends there; the run goes on until it next looks at the
  // file layer's status, after it has read the current directory.
  ScratchDirectory dir;
  dir.Write("A.PAS", kSource);
  dir.Write("opts", "-k");
  // The message names opts, not A.PAS, although the error is noticed only later: the failing name
  // is kept along with the status. No file has been started by then, so the output goes from the
  // banner straight to the message.
  ExpectRun(
      RunWithFaults(dir, {"-c:opts", "A"}, {{FileOperation::Read, "opts", 1, kDiskReadError}}), dir,
      {.output = std::string(testing::kBannerText) + "\nDisk read error\n  opts\n",
       .exitStatus = 1,
       .files = Files{{"A.PAS", kSource}, {"opts", "-k"}}});
}

TEST(PipelineFailure, DirectoryFailuresOfTheRun) {
  ScratchDirectory dir;
  dir.MakeDirectory("src");
  dir.Write("src/A.PAS", kSource);
  // The table is built before the directories of the loop exist, so this path only marks the fault
  // whose name is to be exchanged there. Symbolic links are resolved because the fault has to
  // match the path by its exact text.
  const std::string here = std::filesystem::canonical(dir.path()).string();
  const std::string formatted = AfterPasses(kSource, 255, 1);
  struct Case {
    const char* what;
    Fault fault;
    // The first three rows fail before any file is chosen and so name the pattern as it was typed.
    // The last fails after the file is done: its report comes first, its new text and backup stay,
    // and the status is still 1.
    std::string afterBanner;
    // A key that ends in a slash, with empty text, stands for a folder.
    Files left;
  } cases[] = {
      {"reading the current directory",
       {FileOperation::CurrentDirectory, "", 1, kDriveNotReady},
       "\nDrive not ready\n  src\\*\n",
       {{"src/", ""}, {"src/A.PAS", kSource}}},
      {"entering the source directory",
       {FileOperation::ChangeDirectory, "SRC", 1, kAccessDenied},
       "\nFile access denied\n  src\\*\n",
       {{"src/", ""}, {"src/A.PAS", kSource}}},
      {"searching",
       {FileOperation::Search, "*.PAS", 1, kPathNotFound},
       "\nPath not found\n  src\\*\n",
       {{"src/", ""}, {"src/A.PAS", kSource}}},
      {"returning to the starting directory",
       {FileOperation::ChangeDirectory, here, 1, kPathNotFound},
       "\n" + FileReport("src/A.PAS", kSource, formatted) + "\nPath not found\n  {here}\n",
       {{"src/", ""}, {"src/A.BAK", kSource}, {"src/A.PAS", formatted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory fresh;
    fresh.MakeDirectory("src");
    fresh.Write("src/A.PAS", kSource);
    Fault fault = c.fault;
    const std::string freshHere = std::filesystem::canonical(fresh.path()).string();
    // Only the row about returning has this name; the others keep theirs, such as SRC or *.PAS.
    if (fault.name == here) fault.name = freshHere;
    std::string afterBanner = c.afterBanner;
    // Rows without the mark are left alone. The 6 is the length of "{here}", braces included, and
    // must change with it.
    if (std::size_t at = afterBanner.find("{here}"); at != std::string::npos) {
      afterBanner.replace(at, 6, freshHere);
    }
    ExpectRun(RunWithFaults(fresh, {"src\\*"}, {fault}), fresh,
              {.output = std::string(testing::kBannerText) + afterBanner,
               .exitStatus = 1,
               .files = c.left});
  }
}

}  // namespace
}  // namespace kempt
