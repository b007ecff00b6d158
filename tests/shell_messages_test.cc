#include "shell/messages.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// The two tables differ, so the order matters: 8 is a bare code as an I/O error but "Not enough
// memory" as a DOS error, and 152 is worded differently in each. 65535 and 32767 are the largest
// values the two types hold.
TEST(ReportText, PendingErrorUsesTheIoTableFirstThenTheDosTable) {
  struct Case {
    std::uint16_t io;
    std::int16_t dos;
    const char* text;
  } cases[] = {
      {0, 0, ""},
      {0, -1, ""},  // only a positive DOS error counts
      {0, -32768, ""},
      {2, 0, "\nFile not found\n"},
      {3, 0, "\nPath not found\n"},
      {5, 0, "\nFile access denied\n"},
      {100, 0, "\nDisk read error\n"},
      {101, 0, "\nDisk write error\n"},
      {150, 0, "\nDisk is write-protected\n"},
      {152, 0, "\nDrive not ready\n"},
      {203, 0, "\nHeap overflow error\n"},
      {8, 0, "\nIO Error Code 8\n"},
      {18, 0, "\nIO Error Code 18\n"},
      {65535, 0, "\nIO Error Code 65535\n"},
      {0, 2, "\nFile not found\n"},
      {0, 3, "\nPath not found\n"},
      {0, 8, "\nNot enough memory\n"},
      {0, 100, "\nDisk read error\n"},
      {0, 150, "\nDisk is write-protected\n"},
      {0, 152, "\nDisk not ready\n"},
      {0, 203, "\nHeap overflow error\n"},
      {0, 5, "\nDOS Error Code 5\n"},
      {0, 18, "\nDOS Error Code 18\n"},
      {0, 101, "\nDOS Error Code 101\n"},
      {0, 32767, "\nDOS Error Code 32767\n"},
      {5, 2, "\nFile access denied\n"},  // both set: only the I/O error
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(ReportText(MessageKind::PendingError, c.io, c.dos)), Visible(c.text))
        << c.io << " " << c.dos;
  }
}

TEST(ReportText, FixedMessagesIgnoreTheStoredErrors) {
  struct Case {
    MessageKind kind;
    const char* text;
  } cases[] = {
      {MessageKind::BadOption, "\nBad option!\nKEMPT -h for help\n"},
      {MessageKind::BadInput,
       "\nBad input!\nNo .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU or .TPW files!\n"},
      {MessageKind::NotAllowedInOptionFile,
       "\nNot allowed option in the config file!\nKEMPT -h for help\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(ReportText(c.kind, 0, 0)), Visible(c.text));
    EXPECT_EQ(Visible(ReportText(c.kind, 101, 2)), Visible(c.text));
  }
}

// The line that names the subject follows the message's first line, indented two blanks;
// the specified lines stay as they are, and the usage texts name nothing.
TEST(ReportText, TheSubjectFollowsTheFirstLine) {
  struct Case {
    MessageKind kind;
    std::uint16_t io;
    std::int16_t dos;
    const char* text;
  } cases[] = {
      {MessageKind::PendingError, 2, 0, "\nFile not found\n  x.pas\n"},
      {MessageKind::PendingError, 0, 3, "\nPath not found\n  x.pas\n"},
      {MessageKind::PendingError, 0, 0, ""},
      {MessageKind::BadOption, 0, 0, "\nBad option!\n  x.pas\nKEMPT -h for help\n"},
      {MessageKind::BadInput, 0, 0,
       "\nBad input!\n  x.pas\nNo .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU or .TPW files!\n"},
      {MessageKind::NotAllowedInOptionFile, 0, 0,
       "\nNot allowed option in the config file!\n  x.pas\nKEMPT -h for help\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(ReportText(c.kind, c.io, c.dos, "x.pas")), Visible(c.text));
  }
  for (MessageKind usage :
       {MessageKind::Usage, MessageKind::UsageForMissingSource, MessageKind::Help}) {
    EXPECT_EQ(ReportText(usage, 0, 0, "x.pas"), ReportText(usage, 0, 0));
  }
}

TEST(ReportText, UsageTextHasNineteenLinesAfterAnEmptyOne) {
  const std::string usage = ReportText(MessageKind::Usage, 0, 0);
  EXPECT_EQ(usage, ReportText(MessageKind::UsageForMissingSource, 5, 5));
  std::vector<std::string> lines;
  std::size_t start = 0;
  // `start` always stands just behind the last line feed found, so it equals the size only if the
  // text ends with one.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(usage.substr(start, end - start));
  }
  EXPECT_EQ(start, usage.size()) << "the last line is ended";
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Usage: KEMPT [options] source[.PAS]");
  EXPECT_EQ(lines[19],
            "-y:z     : z=position of lines beginning with { or (*, default is structured");
  for (int indented : {5, 7, 12}) {
    // The expected text borrows the line's own twelfth character, so this compares the eleven
    // blanks alone; the next check makes sure the indent is not longer.
    EXPECT_EQ(lines[indented].substr(0, 12), std::string(11, ' ') + lines[indented][11])
        << indented;
    EXPECT_NE(lines[indented][11], ' ') << indented;
  }
  for (const std::string& line : lines) EXPECT_EQ(line.find("-h"), std::string::npos) << line;
}

TEST(ExitStatusFor, SeparatesSuccessMisuseAndFailure) {
  EXPECT_EQ(ExitStatusFor(MessageKind::Usage), 0);
  EXPECT_EQ(ExitStatusFor(MessageKind::UsageForMissingSource), 2);
  EXPECT_EQ(ExitStatusFor(MessageKind::BadOption), 2);
  EXPECT_EQ(ExitStatusFor(MessageKind::NotAllowedInOptionFile), 2);
  EXPECT_EQ(ExitStatusFor(MessageKind::BadInput), 1);
  EXPECT_EQ(ExitStatusFor(MessageKind::PendingError), 1);
}

// The stops that return when nothing failed, each run in a child: what it prints and the
// status it ends with (99: it returned).
TEST(StopOnIoError, StopsOnlyForAFailureAndSaysWhich) {
  struct Case {
    const char* what;
    std::function<void()> body;
    std::string output;
    int exitStatus;
  } cases[] = {
      {"no file status", [] { StopOnIoError(0); }, "", 99},
      {"a file status", [] { StopOnIoError(5); }, "\nFile access denied\n", 1},
      {"no DOS error", [] { StopOnDosError(0); }, "", 99},
      {"a DOS error below 0 is none", [] { StopOnDosError(-3); }, "", 99},
      {"a DOS error", [] { StopOnDosError(8); }, "\nNot enough memory\n", 1},
      {"a pending status counts first",
       [] {
         LeaveIoStatusPending(100);
         LeaveIoStatusPending(152);  // the first one pending stays
         CheckIoResult(5);
       },
       "\nDisk read error\n", 1},
      {"a pending status is taken once",
       [] {
         LeaveIoStatusPending(100);
         if (TakeIoResult(0) == 100) CheckIoResult(0);
       },
       "", 99},
  };
  testing::ScratchDirectory dir;
  for (const Case& c : cases) {
    testing::ProgramResult result = testing::RunInChild(dir.path(), c.body);
    EXPECT_EQ(Visible(result.output), Visible(c.output)) << c.what;
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.what;
  }
}

}  // namespace
}  // namespace kempt
