// The filter and the modes that keep standard output for their result ("-", --check,
// --diff), end to end with the built binary: an editor or a script takes every byte of
// standard output for the result, so nothing else may go there, whatever the order of the
// arguments; every message, the usage text and the listings go to standard error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formatter/format.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "shell/program_run.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::RunKempt;
using testing::RunKemptWithInput;
using testing::ScratchDirectory;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
// A text the proof refuses: a string left open at its line end, which the formatter would
// read on into the next line and space there.
const char kRefused[] = "program c;\r\nbegin x:='it\r\n',s;\r\nend.\r\n";
using testing::BadOption;
const std::string kNotAllowed = testing::NotAllowedInOptionFile("-a (in about)");
const char kFileNotFound[] = "\nFile not found\n  missing\n";
const char kReadError[] = "\nDisk read error\n  opts\n";

std::string Formatted(std::string_view text) {
  return testing::AfterPasses(std::string(text), {}, PassCount({}));
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += argument + " ";
  return shown;
}

// What an in-place run of `arguments` prints after the banner: the usage text, the about
// text and the listings, which the filter modes show on standard error instead.
std::string AfterBanner(const std::vector<std::string>& arguments) {
  ScratchDirectory dir;
  std::string output = RunKempt(dir.path(), arguments).output;
  const std::string banner = testing::kBannerText;
  EXPECT_EQ(output.substr(0, banner.size()), banner) << Shown(arguments);
  return output.substr(banner.size());
}

// Every command line that names "-", --check or --diff (before a "--"): standard output
// holds only the result, all else is on standard error with no banner, and nothing on
// disk changes.
TEST(CliFilter, StandardOutputHoldsOnlyTheResult) {
  const std::string usage = AfterBanner({"-h"});
  const std::string help = AfterBanner({"--help"});
  const std::string about = AfterBanner({"-a"});
  const std::string reserved = AfterBanner({"-b:r"});
  const std::string types = AfterBanner({"-b:t"});
  const std::string left = "-\n  (left as it was: formatting would change the program at line 3)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    std::string errors;
    int exitStatus;
  } cases[] = {
      // Refusals before and after "-", on the command line and in an option file.
      {{"-x", "-"}, kProgram, "", BadOption("-x"), 2},
      {{"-", "-x"}, kProgram, "", BadOption("-x"), 2},
      {{"-k", "-s:39", "-"}, kProgram, "", BadOption("-s:39"), 2},
      {{"-s:60", "-y:61", "-"}, kProgram, "", BadOption("-y:61"), 2},  // found after the last one
      {{"-", "-"}, kProgram, "", BadOption("-"), 2},
      {{"-", "a.pas"}, kProgram, "", BadOption("a.pas"), 2},
      {{"a.pas", "-"}, kProgram, "", BadOption("-"), 2},
      {{"-c:bad", "-"}, kProgram, "", BadOption("-q (in bad)"), 2},
      {{"-c:about", "-"}, kProgram, "", kNotAllowed, 2},
      // An option file that cannot be read: no text to write, a command line not to use.
      {{"-c:missing", "-"}, kProgram, "", kFileNotFound, 2},
      {{"-c:folder", "-"}, kProgram, "", "\nFile access denied\n  folder\n", 2},
      // What the command line asks to see is not the text either.
      {{"-h", "-"}, kProgram, "", usage, 0},
      {{"-", "-h"}, kProgram, "", usage, 0},
      {{"?", "-"}, kProgram, "", usage, 0},
      {{"--help", "-"}, kProgram, "", help, 0},
      {{"-b:r", "-"}, kProgram, "", reserved, 0},
      {{"-", "-b:r"}, kProgram, "", reserved, 0},
      {{"-a", "-"}, kProgram, "", about, 0},
      {{"-b:r", "-a", "-b:t", "-"}, kProgram, "", reserved + about + types, 0},
      {{"-a", "-x", "-"}, kProgram, "", about + BadOption("-x"), 2},
      {{"--version", "-"}, kProgram, "", "kempt 1.01\n", 0},
      // The results, for comparison: the text, formatted or as it came.
      {{"-"}, kProgram, Formatted(kProgram), "", 0},
      {{"--quiet", "-"}, kProgram, Formatted(kProgram), "", 0},
      {{"-"}, kRefused, kRefused, left, 1},
      // --check and --diff alike, before or after the rest.
      {{"-x", "--check", "a.pas"}, "", "", BadOption("-x"), 2},
      {{"a.pas", "-x", "--diff"}, "", "", BadOption("-x"), 2},
      {{"-h", "--diff", "a.pas"}, "", "", usage, 0},
      {{"-b:t", "--check"}, "", "", types, 0},
      {{"--check"}, "", "", usage, 2},  // no source named
      {{"-c:missing", "--check", "a.pas"}, "", "", kFileNotFound, 2},
      {{"--diff", "-c:missing", "a.pas"}, "", "", kFileNotFound, 2},
      // --check read from the file
      {{"-c:checking", "a.pas"}, "", "", BadOption("-q (in checking)"), 2},
      {{"--check", "a.pas"}, "", "a.pas\n", "", 1},
      {{"--check", "a.pas", "missing.pas"}, "", "", "\nFile not found\n  missing.pas\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("bad", "-k\r\n-q\r\n");
    dir.Write("about", "-k -a");
    dir.Write("checking", "--check -q");
    dir.MakeDirectory("folder");
    const Files before = dir.Files();
    ExpectRun(
        RunKemptWithInput(dir.path(), c.arguments, c.input), dir,
        {.output = c.output, .exitStatus = c.exitStatus, .files = before, .errors = c.errors});
  }
}

// Without "-", --check and --diff before a "--" the run is the in-place run, messages and
// all on standard output behind the banner, in whatever order the arguments come.
TEST(CliFilter, OtherRunsKeepTheirTranscripts) {
  const std::string banner = testing::kBannerText;
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitStatus;
  } cases[] = {
      {{"-x", "a.pas"}, banner + BadOption("-x"), 2},
      {{"a.pas", "-x"}, banner + BadOption("-x"), 2},
      {{"-x", "--", "-"}, banner + BadOption("-x"), 2},  // "-" after "--" is a file's name
      {{"--quiet", "-x", "a.pas"}, BadOption("-x"), 2},
      {{"-c:missing", "a.pas"}, banner + kFileNotFound, 1},
      {{"-c:about", "a.pas"}, banner + kNotAllowed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("about", "-k -a");
    const Files before = dir.Files();
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output, .exitStatus = c.exitStatus, .files = before});
  }
}

// A read that fails inside an option file only ends that file; the in-place run reports it
// at its first look at the folders, the filter before it writes any text. (The program run
// in a child process, on a file layer that fails the read.)
TEST(CliFilter, AnOptionFileThatFailsToBeReadEndsTheFilterFirst) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
    int exitStatus;
  } cases[] = {
      {{"-c:opts", "-"}, "", kReadError, 2},
      {{"--check", "-c:opts", "a.pas"}, "", kReadError, 2},
      {{"-c:opts", "a.pas"}, std::string(testing::kBannerText) + kReadError, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("opts", "-k");
    const Files before = dir.Files();
    testing::ProgramResult result = testing::RunInChild(dir.path(), [&] {
      static PosixFileSystem real;
      static FaultInjectingFileSystem files(real);
      files.FailOn(FileOperation::Read, "opts", 1, kDiskReadError);
      RunProgram(c.arguments, files);
    });
    ExpectRun(
        result, dir,
        {.output = c.output, .exitStatus = c.exitStatus, .files = before, .errors = c.errors});
  }
}

}  // namespace
}  // namespace kempt
