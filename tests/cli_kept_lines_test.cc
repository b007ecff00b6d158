// The lines a run keeps as they stand, end to end with the built binary: with
// --lines=FIRST:LAST only the lines of the ranges change, and the regions from {kempt: off}
// to {kempt: on} are written as they stand; every other line keeps its bytes, in the
// filter, --check, --diff and the run in place.
#include <gtest/gtest.h>

#include "support/expect_run.h"
#include "support/shell_harness.h"

namespace kempt {
namespace {

using testing::BadOption;
using testing::ExpectRun;
using testing::FileReport;
using testing::RunKempt;
using testing::RunKemptWithInput;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

// With -s:40 line 3 is wrapped into three lines: one source line, a run of output lines.
const char kUnix[] =
    "program p;\nbegin\n"
    "writeln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27);\n"
    "x:=1;\ny:=2;\nend.\n";
const char kWrapped[] =
    "  WriteLn (1, 2, 3, 4, 5, 6, 7, 8, 9,\n"
    "  10, 11, 12, 13, 14, 15, 16, 17, 18,\n"
    "  19, 20, 21, 22, 23, 24, 25, 26, 27);\n";
const char kDos[] = "program p;\r\nbegin\r\nx:=1;\r\nend.\r\n";
// The proof refuses to format it: a string left open at its line end would be read on into
// the next line, and the code there spaced as its text.
const char kRefused[] = "program c;\nbegin x:='it\n',s;\nend.\n";

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += argument + " ";
  return shown;
}

// The filter: the whole text comes out, changed only in the lines of the ranges.
TEST(CliLines, OnlyTheLinesOfTheRangesChange) {
  const std::string lineThree =
      std::string("program p;\nbegin\n") + kWrapped + "x:=1;\ny:=2;\nend.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    std::string errors;
    int exitStatus;
  } cases[] = {
      // A run of changed lines that the range meets in part: only its line changes, and
      // the one source line that became three lines comes whole.
      {{"-s:40", "--lines=3:3", "-"}, kUnix, lineThree, "", 0},
      {{"-s:40", "--lines=4:4", "-"},
       kUnix,
       "program p;\nbegin\n"
       "writeln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27);\n"
       "  X := 1;\ny:=2;\nend.\n",
       "",
       0},
      // Two ranges, the second past the end.
      {{"-s:40", "--lines=2:2", "--lines=5:99", "-"},
       kUnix,
       "program p;\nBegin\n"
       "writeln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27);\n"
       "x:=1;\n  Y := 2;\nEnd.\n",
       "",
       0},
      {{"-s:40", "--lines=1:2", "--lines=3:4", "-"},
       kUnix,
       std::string("Program p;\nBegin\n") + kWrapped + "  X := 1;\ny:=2;\nend.\n",
       "",
       0},
      // A range wholly past the end changes nothing.
      {{"--lines=7:9", "-"}, kUnix, kUnix, "", 0},
      // A DOS text: the lines outside keep their CR LF, also under --eol=lf; the 0x1A bytes
      // the passes end a DOS text with come with the last line.
      {{"--lines=3:3", "-"}, kDos, "program p;\r\nbegin\r\n  X := 1;\r\nend.\r\n", "", 0},
      {{"--lines=4:4", "-"}, kDos, "program p;\r\nbegin\r\nx:=1;\r\nEnd.\r\n\x1a\x1a", "", 0},
      {{"--eol=lf", "--lines=3:3", "-"}, kDos, "program p;\r\nbegin\r\n  X := 1;\nend.\r\n", "", 0},
      // A text the proof refuses comes out as it went in.
      {{"--lines=1:1", "-"},
       kRefused,
       kRefused,
       "-\n  (left as it was: formatting would change the program at line 3)\n",
       1},
      // Bad forms are refused like every bad option.
      {{"--lines=0:3", "-"}, kUnix, "", BadOption("--lines=0:3"), 2},
      {{"--lines=4:3", "-"}, kUnix, "", BadOption("--lines=4:3"), 2},
      {{"--lines=3", "-"}, kUnix, "", BadOption("--lines=3"), 2},
      {{"--lines=3:", "-"}, kUnix, "", BadOption("--lines=3:"), 2},
      {{"--lines=:3", "-"}, kUnix, "", BadOption("--lines=:3"), 2},
      {{"--lines=+1:3", "-"}, kUnix, "", BadOption("--lines=+1:3"), 2},
      {{"--lines=1:2:3", "-"}, kUnix, "", BadOption("--lines=1:2:3"), 2},
      {{"--lines=a:b", "-"}, kUnix, "", BadOption("--lines=a:b"), 2},
      {{"--lines=", "-"}, kUnix, "", BadOption("--lines="), 2},
      // From an option file, its '=' joined to the option.
      {{"-c:opts", "-"}, kDos, "program p;\r\nbegin\r\n  X := 1;\r\nend.\r\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("opts", "--lines=3:3 # the one line\n");
    const Files before = dir.Files();
    ExpectRun(
        RunKemptWithInput(dir.path(), c.arguments, c.input), dir,
        {.output = c.output, .exitStatus = c.exitStatus, .files = before, .errors = c.errors});
  }
}

// --check lists a file only when a line of the ranges would change; --diff shows only those
// changes; the run in place writes them, with the backup.
TEST(CliLines, CheckDiffAndTheRunInPlaceKeepToTheRanges) {
  const char kHalfDone[] = "Program p;\nBegin\nx:=1;\nEnd.\n";
  const char kMerged[] = "Program p;\nBegin\n  X := 1;\nEnd.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitStatus;
    Files files;
  } cases[] = {
      {{"--lines=1:2", "--lines=4:4", "--check", "a.pas"}, "", 0, {{"a.pas", kHalfDone}}},
      {{"--lines=3:3", "--check", "a.pas"}, "a.pas\n", 1, {{"a.pas", kHalfDone}}},
      {{"--lines=3:3", "--diff", "a.pas"},
       "--- a/a.pas\n+++ b/a.pas\n@@ -1,4 +1,4 @@\n Program p;\n Begin\n-x:=1;\n+  X := 1;\n "
       "End.\n",
       1,
       {{"a.pas", kHalfDone}}},
      {{"--lines=3:3", "a.pas"},
       Transcript(FileReport("a.pas", kHalfDone, kMerged)),
       0,
       {{"a.pas", kMerged}, {"a.BAK", kHalfDone}}},
      {{"--lines=1:1", "a.pas"},
       Transcript(FileReport("a.pas", kHalfDone, kHalfDone)),
       0,
       {{"a.pas", kHalfDone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kHalfDone);
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output, .exitStatus = c.exitStatus, .files = c.files});
  }
}

// A region left as written: a formatted file whose region is not is left alone by every
// mode; the lines around a region are formatted, also within --lines.
TEST(CliRegions, EveryModeLeavesARegionAsItStands) {
  const char kDone[] =
      "Program p;\r\nBegin\r\n  {kempt: off}\r\n  a  :=  1;   { the table }\r\n  bb :=  2;\r\n"
      "  {kempt: on}\r\nEnd.\r\n\x1a\x1a";
  const char kTouched[] =
      "Program p;\r\nBegin\r\nx:=0;\r\n  {kempt: off}\r\n  a  :=  1;   { the table }\r\n"
      "  bb :=  2;\r\n  {kempt: on}\r\ny:=3;\r\nEnd.\r\n\x1a\x1a";
  const char kTouchedDone[] =
      "Program p;\r\nBegin\r\n  X := 0;\r\n  {kempt: off}\r\n  a  :=  1;   { the table }\r\n"
      "  bb :=  2;\r\n  {kempt: on}\r\n  Y := 3;\r\nEnd.\r\n\x1a\x1a";
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
    std::string output;
    int exitStatus;
    std::string formatted;  // a.pas afterwards
  } cases[] = {
      {{"--check", "a.pas"}, kDone, "", 0, kDone},
      {{"--diff", "a.pas"}, kDone, "", 0, kDone},
      {{"a.pas"}, kDone, Transcript(FileReport("a.pas", kDone, kDone)), 0, kDone},
      {{"--check", "a.pas"}, kTouched, "a.pas\n", 1, kTouched},
      {{"--quiet", "a.pas"}, kTouched, "", 0, kTouchedDone},
      {{"--quiet", "--lines=8:8", "a.pas"},
       kTouched,
       "",
       0,
       "Program p;\r\nBegin\r\nx:=0;\r\n  {kempt: off}\r\n  a  :=  1;   { the table }\r\n"
       "  bb :=  2;\r\n  {kempt: on}\r\n  Y := 3;\r\nEnd.\r\n\x1a\x1a"},
      // A range over a region changes nothing in it.
      {{"--quiet", "--lines=4:6", "a.pas"}, kTouched, "", 0, kTouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", c.text);
    Files files = {{"a.pas", c.formatted}};
    if (c.formatted != c.text) files["a.BAK"] = c.text;
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output, .exitStatus = c.exitStatus, .files = files});
  }
  // The filter, on a Unix text: the region's trailing blanks stay.
  ScratchDirectory dir;
  ExpectRun(RunKemptWithInput(dir.path(), {"-"},
                              "begin\n{kempt: off}\nx  :=  1;  \n{kempt: on}\ny:=2;\nend.\n"),
            dir,
            {.output = "Begin\n{kempt: off}\nx  :=  1;  \n{kempt: on}\n  Y := 2;\nEnd.\n",
             .files = Files{}});
}

}  // namespace
}  // namespace kempt
