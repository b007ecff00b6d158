// A run on several threads against the same run on one: the failure of one file in the
// middle of the run, made to happen by the fault-injecting file layer, and a signal at
// some moment of a run with many files in flight.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formatter/format.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "shell/program_run.h"
#include "support/expect_run.h"
#include "support/fault_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ProgramResult;
using testing::ScratchDirectory;
using testing::Visible;
using Files = std::map<std::string, std::string>;

constexpr int kFiles = 12;

std::string Name(int file) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d.PAS", file);
  return name;
}

constexpr int kRefused = 4;  // a text whose formatting the proof refuses

// A different text for every file, long enough to wrap at 60 columns; file 4 has a string
// left open at its line end, which formatting would read on into the next line.
std::string Source(int file) {
  if (file == kRefused) return "program p4; x:='it\r\n',s;\r\nbegin\r\nend.\r\n";
  return "program p" + std::to_string(file) +
         ";\r\nvar total:integer;\r\nbegin\r\nif total>0 then writeln('file " +
         std::to_string(file) + " has a string literal long enough to be wrapped',total*2)\r\n" +
         "else total:=" + std::to_string(file) + ";\r\nend.\r\n";
}

using testing::Fault;
using testing::InDirectory;
using testing::RunWithFaults;

void WriteSources(const ScratchDirectory& dir) {
  for (int file = 1; file <= kFiles; ++file) dir.Write(Name(file), Source(file));
}

TEST(ParallelRun, AFailureInTheMiddleEndsTheRunAsOnOneThread) {
  // File 7 fails at one step or another; files 1 to 6 keep their new text and backup
  // (but file 4, whose new text the proof refused, which is reported in its place), files 7
  // to 12 stay as they were (on several threads they have been formatted into temporary
  // files by then), and nothing else is left.
  using Op = FileOperation;
  const std::string failing = Name(7);
  struct Case {
    const char* step;
    bool threePasses;
    std::vector<Fault> faults;
    const char* message;
  } cases[] = {
      {"open", false, {{Op::Open, failing, 1, kAccessDenied}}, "File access denied"},
      {"read", false, {{Op::Read, failing, 1, kDiskReadError}}, "Disk read error"},
      {"read in three passes", true, {{Op::Read, failing, 1, kDiskReadError}}, "Disk read error"},
      {"close of the source",
       false,
       {{Op::CloseInput, failing, 1, kDriveNotReady}},
       "Drive not ready"},
      {"link for the backup", false, {{Op::Link, failing, 1, kAccessDenied}}, "File access denied"},
      {"check that it is still the file read",  // the first look is the selection's
       true,
       {{Op::Stat, failing, 2, kDriveNotReady}},
       "Drive not ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FormatOptions options;
    if (c.threePasses) options.lineLength = 60;
    std::string reports;
    Files expected;
    for (int file = 1; file <= kFiles; ++file) {
      if (file == kRefused) {
        reports +=
            Name(file) + "\n  (left as it was: formatting would change the program at line 2)\n";
        expected[Name(file)] = Source(file);
      } else if (file < 7) {
        std::string formatted = testing::AfterPasses(Source(file), options, PassCount(options));
        reports += testing::FileReport(Name(file), Source(file), formatted);
        expected[Name(file)] = formatted;
        expected["F" + Name(file).substr(1, 2) + ".BAK"] = Source(file);
      } else {
        expected[Name(file)] = Source(file);
      }
    }
    const std::string transcript =
        testing::Transcript(reports + failing + "\n\n" + c.message + "\n  " + failing + "\n");
    for (const char* jobs : {"--jobs=1", "--jobs=4", "--jobs=64"}) {
      SCOPED_TRACE(jobs);
      ScratchDirectory dir;
      WriteSources(dir);
      std::vector<std::string> arguments = {jobs, "*"};
      if (c.threePasses) arguments.insert(arguments.begin(), "-s:60");
      // No temporary file is left, no later file changed.
      testing::ExpectRun(RunWithFaults(dir, arguments, InDirectory(dir, c.faults)), dir,
                         {.output = transcript, .exitStatus = 1, .files = expected});
    }
  }
}

TEST(ParallelRun, CheckAndDiffStopAtTheFailingFileAsOnOneThread) {
  // Files 1 to 6 are shown (but file 4, which the proof refuses), then the message;
  // nothing is written.
  for (const char* mode : {"--check", "--diff"}) {
    SCOPED_TRACE(mode);
    std::string reference;
    for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
      SCOPED_TRACE(jobs);
      ScratchDirectory dir;
      WriteSources(dir);
      ProgramResult result =
          RunWithFaults(dir, {jobs, mode, "*"},
                        InDirectory(dir, {{FileOperation::Read, Name(7), 1, kDiskReadError}}));
      EXPECT_EQ(result.exitStatus, 1);
      // File 4 is refused by the proof, as in place, and said so among the messages.
      EXPECT_EQ(result.errors,
                "F04.PAS\n  (left as it was: formatting would change the program at line "
                "2)\n\nDisk read error\n  F07.PAS\n");
      Files unchanged;
      for (int file = 1; file <= kFiles; ++file) unchanged[Name(file)] = Source(file);
      EXPECT_EQ(dir.Files(), unchanged);
      if (reference.empty()) {
        reference = result.output;
        if (std::string(mode) == "--check") {
          std::string listed;
          for (int file = 1; file < 7; ++file) {
            if (file != kRefused) listed += Name(file) + "\n";
          }
          EXPECT_EQ(reference, listed);
        }
      } else {
        EXPECT_EQ(Visible(result.output), Visible(reference));
      }
    }
  }
}

TEST(ParallelRun, ASignalAtAnyMomentLeavesNoTemporaryFile) {
  // However far the workers are ahead: every file is either as it was, with no backup, or
  // formatted, with its backup; nothing else is left, and the status is 128 + 15.
  constexpr int kMany = 40;
  for (int call : {30, 90, 150, 210, 270}) {
    SCOPED_TRACE("signal before call " + std::to_string(call));
    ScratchDirectory dir;
    for (int file = 1; file <= kMany; ++file) dir.Write(Name(file), Source(file));
    ProgramResult result = testing::RunInChild(dir.path(), [call] {
      static PosixFileSystem real;
      static FaultInjectingFileSystem files(real);
      files.BeforeCall(call, [] { ::raise(SIGTERM); });
      RunProgram({"--jobs=8", "-s:60", "*"}, files);
    });
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    FormatOptions wrapped;
    wrapped.lineLength = 60;
    Files left = dir.Files();
    int formatted = 0;
    for (int file = 1; file <= kMany; ++file) {
      std::string backup = "F" + Name(file).substr(1, 2) + ".BAK";
      auto found = left.find(backup);
      if (found == left.end()) {
        EXPECT_EQ(Visible(left[Name(file)]), Visible(Source(file)));
      } else {
        ++formatted;
        EXPECT_EQ(Visible(found->second), Visible(Source(file)));
        EXPECT_EQ(Visible(left[Name(file)]),
                  Visible(testing::AfterPasses(Source(file), wrapped, 3)));
        left.erase(found);
      }
      left.erase(Name(file));
    }
    EXPECT_EQ(left, Files{}) << formatted << " files were formatted";
  }
}

}  // namespace
}  // namespace kempt
