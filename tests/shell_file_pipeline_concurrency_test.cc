// Runs side by side: another run, another program or a signal at every step of a run, made
// to happen at exactly that step by the fault-injecting file layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>

#include "platform/fault_injecting_file_system.h"
#include "platform/interruption.h"
#include "platform/posix_file_system.h"
#include "shell/file_pipeline.h"
#include "shell/program_run.h"
#include "support/engine.h"
#include "support/expect_run.h"
#include "support/fault_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::CurrentDirectoryScope;
using testing::ScratchDirectory;
using Files = std::map<std::string, std::string>;

using testing::kOldBackup;
using testing::kSource;
const char kOtherText[] = "what an editor saved meanwhile\r\n";

FormatOptions WithLineLength(int lineLength) {
  FormatOptions options;
  options.lineLength = static_cast<std::uint8_t>(lineLength);
  return options;
}

std::string Formatted(const std::string& text, const FormatOptions& options) {
  return testing::AfterPasses(text, options, PassCount(options));
}

void PrepareDirectory(const ScratchDirectory& dir) {
  dir.Write("TEST.PAS", kSource);
  dir.Write("TEST.BAK", kOldBackup);
}

// Every file counts as large: formatted as a stream, one temporary file a pass.
constexpr WriteOptions kStreamed{.largeFileSize = 0};

// The calls a run on TEST.PAS makes when it is alone, as the fault-injecting layer logs them.
std::vector<std::string> SoloLog(const FormatOptions& options, const WriteOptions& write = {}) {
  ScratchDirectory dir;
  PrepareDirectory(dir);
  CurrentDirectoryScope inside(dir.path());
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  FileReport report;
  EXPECT_EQ(FormatFile(files, "TEST.PAS", options, testing::BuiltinDictionary(), &report, write),
            0);
  return files.log();
}

int StepOf(const std::vector<std::string>& log, const std::string& line) {
  auto found = std::find(log.begin(), log.end(), line);
  EXPECT_NE(found, log.end()) << line;
  return static_cast<int>(found - log.begin()) + 1;
}

struct Together {
  Status status = 0;
  FileReport report;
  Files left;
};

// Runs FormatFile on TEST.PAS with `meanwhile` done just before its step `step`.
Together RunWith(const FormatOptions& options, const WriteOptions& write, int step,
                 const std::function<void()>& meanwhile) {
  ScratchDirectory dir;
  PrepareDirectory(dir);
  Together result;
  {
    CurrentDirectoryScope inside(dir.path());
    PosixFileSystem real;
    FaultInjectingFileSystem files(real);
    files.BeforeCall(step, meanwhile);
    result.status =
        FormatFile(files, "TEST.PAS", options, testing::BuiltinDictionary(), &result.report, write);
  }
  result.left = dir.Files();
  return result;
}

// A file formatted in memory, and one formatted as a stream (as a large file is).
struct Way {
  const char* name;
  WriteOptions write;
};
const Way kWays[] = {{"in memory", WriteOptions{}}, {"as a stream", kStreamed}};

TEST(FormatFileTogether, AnotherRunOnTheSameFileAtAnyStepLosesNoText) {
  for (const auto& [way, write] : kWays) {
    for (const FormatOptions& options : {FormatOptions{}, WithLineLength(60)}) {
      SCOPED_TRACE(std::string(way) + (PassCount(options) == 1 ? ", one pass" : ", three passes"));
      const std::vector<std::string> solo = SoloLog(options, write);
      const int check = StepOf(solo, "stat TEST.PAS");
      const std::string once = Formatted(kSource, options);
      for (int step = 1; step <= static_cast<int>(solo.size()); ++step) {
        SCOPED_TRACE("the other run just before: " + solo[step - 1]);
        PosixFileSystem real;
        Status otherStatus = 99;
        FileReport otherReport;
        Together run = RunWith(options, write, step, [&] {
          otherStatus =
              FormatFile(real, "TEST.PAS", options, testing::BuiltinDictionary(), &otherReport);
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(otherStatus, 0);
        EXPECT_EQ(otherReport.outcome, FileOutcome::Formatted);
        if (step == 1) {
          // The other run ended before this one began: two runs one after the other. This one
          // finds the file formatted and leaves it, and the other's backup, as they are.
          ASSERT_EQ(Formatted(once, options), once);
          EXPECT_EQ(run.report.outcome, FileOutcome::Unchanged);
          EXPECT_EQ(run.left, (Files{{"TEST.BAK", kSource}, {"TEST.PAS", once}}));
          continue;
        }
        // Both read the original. The one that finds the file replaced when it checks leaves
        // it; one that checked before may put its own (equal) output in place once more.
        EXPECT_EQ(run.report.outcome,
                  step <= check ? FileOutcome::ReplacedMeanwhile : FileOutcome::Formatted);
        EXPECT_EQ(run.left, (Files{{"TEST.BAK", kSource}, {"TEST.PAS", once}}));
      }
    }
  }
}

TEST(FormatFileTogether, AFileReplacedBeforeTheCheckIsLeftAsTheOtherProgramWroteIt) {
  for (const auto& [way, write] : kWays) {
    for (const FormatOptions& options : {FormatOptions{}, WithLineLength(60)}) {
      SCOPED_TRACE(std::string(way) + (PassCount(options) == 1 ? ", one pass" : ", three passes"));
      const std::vector<std::string> solo = SoloLog(options, write);
      const int check = StepOf(solo, "stat TEST.PAS");
      for (int step = 2; step <= check; ++step) {
        SCOPED_TRACE("replaced just before: " + solo[step - 1]);
        Together run = RunWith(options, write, step, [] {
          // An editor's safe save: a new file renamed over the old one.
          FILE* file = std::fopen("TEST.NEW", "wb");
          std::fputs(kOtherText, file);
          std::fclose(file);
          ASSERT_EQ(std::rename("TEST.NEW", "TEST.PAS"), 0);
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.report.outcome, FileOutcome::ReplacedMeanwhile);
        EXPECT_EQ(run.left, (Files{{"TEST.BAK", kOldBackup}, {"TEST.PAS", kOtherText}}));
      }
    }
  }
}

TEST(FormatFileTogether, ARunThatFindsItsFileReplacedSaysSoAndGoesOn) {
  ScratchDirectory dir;
  dir.Write("A.PAS", kSource);
  dir.Write("B.PAS", kSource);
  const std::vector<std::string> solo = SoloLog(FormatOptions{});
  const int check = StepOf(solo, "stat TEST.PAS");
  testing::ProgramResult result = testing::RunInChild(dir.path(), [&] {
    static PosixFileSystem real;
    static FaultInjectingFileSystem files(real);
    // The search and the look at each file the selection makes (which file it is), then
    // A.PAS's steps up to its check.
    files.BeforeCall(1 + 2 + check, [] {
      FILE* file = std::fopen("A.NEW", "wb");
      std::fputs(kOtherText, file);
      std::fclose(file);
      std::rename("A.NEW", "A.PAS");
    });
    // One thread: the steps are counted in the order of a run that works on one file at
    // a time.
    RunProgram({"--jobs=1", "--no-config", "*"}, files);
  });
  const std::string formatted = Formatted(kSource, FormatOptions{});
  testing::ExpectRun(
      result, dir,
      {.output = std::string(testing::kBannerText) +
                 "\nA.PAS\n  (left as it was: another program replaced it meanwhile)\n"
                 "B.PAS\n  (from " +
                 std::to_string(sizeof kSource - 1) + " Bytes to " +
                 std::to_string(formatted.size()) + " Bytes in <S> seconds)\n" +
                 "2 files: 1 formatted, 1 left as it was\n",
       .exitStatus = 1,
       .files = Files{{"A.PAS", kOtherText}, {"B.BAK", kSource}, {"B.PAS", formatted}}});
}

TEST(FormatFileInterrupted, ASignalRemovesTheRunsTemporaryFilesAndEndsWith128PlusItsNumber) {
  const FormatOptions threePasses = WithLineLength(60);
  const Files untouched = {{"TEST.BAK", kOldBackup}, {"TEST.PAS", kSource}};
  struct Moment {
    const char* what;
    bool threePasses;
    bool streamed;       // formatted as a large file is, one temporary file a pass
    std::string before;  // the step the signal comes just before
    Files left;
  } moments[] = {
      {"while the text is written", false, false, "close-output KEMPT.$$$", untouched},
      {"between the pass and the backup", false, false, "link TEST.PAS KEMPT.001", untouched},
      {"while the text of three passes is written", true, false, "close-output KEMPT.$$$",
       untouched},
      {"streamed: while pass 2 writes, with pass 1's output waiting", true, true,
       "close-output KEMPT.001", untouched},
      {"streamed: while pass 3 writes", true, true, "close-output KEMPT.002", untouched},
      // Held back until both renames are done: the run is then complete.
      {"between the renames",
       false,
       false,
       "replace KEMPT.$$$ TEST.PAS",
       {{"TEST.BAK", kSource}, {"TEST.PAS", Formatted(kSource, FormatOptions{})}}},
      {"streamed: between the renames",
       true,
       true,
       "replace KEMPT.002 TEST.PAS",
       {{"TEST.BAK", kSource}, {"TEST.PAS", Formatted(kSource, threePasses)}}},
  };
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(moment.what) + ", signal " + std::to_string(signal));
      const FormatOptions options = moment.threePasses ? threePasses : FormatOptions{};
      ScratchDirectory dir;
      PrepareDirectory(dir);
      testing::ProgramResult result;
      if (!moment.streamed) {
        const int step = StepOf(SoloLog(options), moment.before);
        // No project options: the steps are the search, the selection's look at the file
        // (which file it is), then those of the file.
        std::vector<std::string> arguments = {"--no-config", "TEST"};
        if (moment.threePasses) arguments.insert(arguments.begin(), "-s:60");
        result = testing::RunInChild(dir.path(), [&] {
          static PosixFileSystem real;
          static FaultInjectingFileSystem files(real);
          files.BeforeCall(1 + 1 + step, [signal] { ::raise(signal); });
          RunProgram(arguments, files);
        });
      } else {
        // No command line makes a small file large: the pipeline alone, with the handler
        // the program installs. It returns (status 99) only if the signal never came.
        const int step = StepOf(SoloLog(options, kStreamed), moment.before);
        result = testing::RunInChild(dir.path(), [&] {
          static PosixFileSystem real;
          static FaultInjectingFileSystem files(real);
          InstallInterruptionCleanup();
          files.BeforeCall(step, [signal] { ::raise(signal); });
          FileReport report;
          FormatFile(files, "TEST.PAS", options, testing::BuiltinDictionary(), &report, kStreamed);
        });
      }
      EXPECT_EQ(result.exitStatus, 128 + signal);
      EXPECT_EQ(dir.Files(), moment.left);
    }
  }
}

}  // namespace
}  // namespace kempt
