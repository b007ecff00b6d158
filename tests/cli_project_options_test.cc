// Project options end to end with the built binary: the .kempt found in a source's folder or
// the nearest one above, before the command line's options; its exclusions; what it may not
// hold; and --stdin-filepath, which names the text of "-" for all of that.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::FileReport;
using testing::RunKempt;
using testing::RunKemptWithInput;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

const char kSource[] = "program p;\nbegin\nwriteln(1+2);\nend.\n";
// kSource with the default options, with the project's (-r:u -d:4), with the project's and
// -d:2 from the command line, and with the inner project's (-k).
const char kDefault[] = "Program p;\nBegin\n  WriteLn (1 + 2);\nEnd.\n";
const char kProject[] = "PROGRAM p;\nBEGIN\n    WriteLn (1 + 2);\nEND.\n";
const char kProjectD2[] = "PROGRAM p;\nBEGIN\n  WriteLn (1 + 2);\nEND.\n";
const char kInner[] = "Program p;\nBegin\n  WriteLn(1+2);\nEnd.\n";

const char kProjectFile[] =
    "# the project's options\r\n"
    "-r:u -d:4   # capitals, four blanks\n"
    "--exclude=gen/**\n"
    "--exclude=*.inc --exclude=third_party/**\n";
const char kInnerFile[] = "-k --dialect=bp7\n";

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += argument + " ";
  return shown;
}

std::string Root(const ScratchDirectory& dir) {
  return std::filesystem::canonical(dir.path()).string();
}

// proj/ with its .kempt, an inner project below it, generated and vendored files it
// excludes, and other/ with no .kempt of its own.
void WriteProject(const ScratchDirectory& dir) {
  for (const char* folder : {"proj/sub", "proj/gen", "proj/inner", "proj/third_party", "other"}) {
    dir.MakeDirectory(folder);
  }
  dir.Write("proj/.kempt", kProjectFile);
  dir.Write("proj/inner/.kempt", kInnerFile);
  for (const char* name :
       {"proj/a.pas", "proj/sub/b.pas", "proj/sub/y.inc", "proj/x.inc", "proj/gen/g.pas",
        "proj/third_party/t.pas", "proj/inner/c.pas", "other/o.pas"}) {
    dir.Write(name, kSource);
  }
}

Files ProjectFiles(const Files& changed) {
  Files files = {{"other/", ""},
                 {"other/o.pas", kSource},
                 {"proj/", ""},
                 {"proj/.kempt", kProjectFile},
                 {"proj/a.pas", kSource},
                 {"proj/gen/", ""},
                 {"proj/gen/g.pas", kSource},
                 {"proj/inner/", ""},
                 {"proj/inner/.kempt", kInnerFile},
                 {"proj/inner/c.pas", kSource},
                 {"proj/sub/", ""},
                 {"proj/sub/b.pas", kSource},
                 {"proj/sub/y.inc", kSource},
                 {"proj/third_party/", ""},
                 {"proj/third_party/t.pas", kSource},
                 {"proj/x.inc", kSource}};
  for (const auto& [path, text] : changed) files[path] = text;
  return files;
}

// Each file takes the nearest .kempt above it, under the command line's options; a
// directory walk, --check and --diff pass over what a project excludes, and a file named on
// its own is passed over with a note.
TEST(CliProjectOptions, EachFileTakesTheNearestProjectFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    Files changed;
    std::string errors = "";
  } cases[] = {
      {{"--no-backup", "proj", "other"},
       Transcript(FileReport("proj/a.pas", kSource, kProject) +
                  FileReport("proj/inner/c.pas", kSource, kInner) +
                  FileReport("proj/sub/b.pas", kSource, kProject) +
                  FileReport("proj/sub/y.inc", kSource, kProject) +
                  FileReport("other/o.pas", kSource, kDefault) + "5 files: 5 formatted\n"),
       {{"proj/a.pas", kProject},
        {"proj/inner/c.pas", kInner},
        {"proj/sub/b.pas", kProject},
        {"proj/sub/y.inc", kProject},
        {"other/o.pas", kDefault}}},
      // The command line has the last word.
      {{"--no-backup", "-d:2", "proj/a.pas"},
       Transcript(FileReport("proj/a.pas", kSource, kProjectD2)),
       {{"proj/a.pas", kProjectD2}}},
      {{"--no-backup", "--no-config", "proj/a.pas", "proj/gen/g.pas"},
       Transcript(FileReport("proj/a.pas", kSource, kDefault) +
                  FileReport("proj/gen/g.pas", kSource, kDefault) + "2 files: 2 formatted\n"),
       {{"proj/a.pas", kDefault}, {"proj/gen/g.pas", kDefault}}},
      // Named on its own, an excluded file is passed over with a note; through a wildcard,
      // silently.
      {{"--no-backup", "proj/gen/g.pas", "proj/a.pas", "proj/*.inc"},
       Transcript(FileReport("proj/a.pas", kSource, kProject)),
       {{"proj/a.pas", kProject}},
       "proj/gen/g.pas\n  (passed over: excluded by {root}/proj/.kempt)\n"},
      {{"--no-backup", "proj/gen/g.pas"},
       Transcript(""),
       {},
       "proj/gen/g.pas\n  (passed over: excluded by {root}/proj/.kempt)\n"},
      {{"--check", "proj"}, "proj/a.pas\nproj/inner/c.pas\nproj/sub/b.pas\nproj/sub/y.inc\n", {}},
      {{"--diff", "proj/gen", "proj/x.inc"},
       "",
       {},
       "proj/x.inc\n  (passed over: excluded by {root}/proj/.kempt)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    WriteProject(dir);
    std::string errors = c.errors;
    if (std::size_t at = errors.find("{root}"); at != std::string::npos) {
      errors.replace(at, 6, Root(dir));
    }
    const bool changes = c.arguments.front() == "--no-backup";
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output,
               .exitStatus = changes || c.output.empty() ? 0 : 1,
               .files = ProjectFiles(c.changed),
               .errors = errors});
  }
}

// The text of "-" is named by --stdin-filepath: its folder's project options apply, a file
// the project excludes comes back as it went in, and messages, the --check list and the
// --diff headers name it.
TEST(CliProjectOptions, StandardInputTakesTheOptionsOfItsName) {
  const char kRefused[] = "program c;\nbegin x:='it\n',s;\nend.\n";  // a string left open
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    int exitStatus;
    std::string errors = "";
  } cases[] = {
      {{"--stdin-filepath=proj/new.pas", "-"}, kSource, kProject, 0},
      {{"--stdin-filepath=proj/inner/deeper/new.pas", "-"}, kSource, kInner, 0},
      {{"--stdin-filepath=other/new.pas", "-"}, kSource, kDefault, 0},
      {{"-", "--stdin-filepath=./proj/../proj/sub/new.pas"}, kSource, kProject, 0},
      {{"--stdin-filepath=proj/gen/new.pas", "-"},
       kSource,
       kSource,
       0,
       "proj/gen/new.pas\n  (passed over: excluded by {root}/proj/.kempt)\n"},
      {{"--check", "--stdin-filepath=proj/new.pas", "-"}, kSource, "proj/new.pas\n", 1},
      {{"--diff", "--stdin-filepath=./proj/new.pas", "-"},
       kSource,
       "--- a/proj/new.pas\n+++ b/proj/new.pas\n@@ -1,4 +1,4 @@\n-program p;\n-begin\n"
       "-writeln(1+2);\n-end.\n+PROGRAM p;\n+BEGIN\n+    WriteLn (1 + 2);\n+END.\n",
       1},
      {{"--stdin-filepath=proj/new.pas", "-"},
       kRefused,
       kRefused,
       1,
       "proj/new.pas\n  (left as it was: formatting would change the program at line 3)\n"},
      // Without "-" it names nothing.
      {{"--stdin-filepath=proj/new.pas", "proj/a.pas"},
       "",
       std::string(testing::kBannerText) + testing::BadOption("--stdin-filepath=proj/new.pas"),
       2},
      {{"--stdin-filepath=", "-"}, kSource, "", 2, testing::BadOption("--stdin-filepath=")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    WriteProject(dir);
    std::string errors = c.errors;
    if (std::size_t at = errors.find("{root}"); at != std::string::npos) {
      errors.replace(at, 6, Root(dir));
    }
    ExpectRun(RunKemptWithInput(dir.path(), c.arguments, c.input), dir,
              {.output = c.output,
               .exitStatus = c.exitStatus,
               .files = ProjectFiles({}),
               .errors = errors});
  }
}

// A .kempt is input from outside: it may say how the text looks and what to pass over, and
// nothing else. A word it may not hold stops the run before any file is touched.
TEST(CliProjectOptions, AProjectFileHoldsOnlyWhatTheTextIsToLookLike) {
  struct Case {
    std::string projectFile;
    std::vector<std::string> arguments;
    std::string afterBanner;  // {kempt} stands for the .kempt's path
    int exitStatus;
  } cases[] = {
      {"--check", {}, "NotAllowed --check", 2},
      {"--diff", {}, "NotAllowed --diff", 2},
      {"--quiet", {}, "NotAllowed --quiet", 2},
      {"--no-backup", {}, "NotAllowed --no-backup", 2},
      {"--no-config", {}, "NotAllowed --no-config", 2},
      {"--jobs=2", {}, "NotAllowed --jobs=2", 2},
      {"--stdin-filepath=x.pas", {}, "NotAllowed --stdin-filepath=x.pas", 2},
      {"--help", {}, "NotAllowed --help", 2},
      {"-h", {}, "NotAllowed -h", 2},
      {"-a", {}, "NotAllowed -a", 2},
      {"-b:r", {}, "NotAllowed -b:r", 2},
      {"-c:opts", {}, "NotAllowed -c:opts", 2},
      {"a.pas", {}, "NotAllowed a.pas", 2},  // no sources
      {"-", {}, "NotAllowed -", 2},
      {"--", {}, "NotAllowed --", 2},
      // An own-words file of the project's own, not from anywhere.
      {"-o:../words.txt", {}, "NotAllowed -o:../words.txt", 2},
      {"-o:/etc/passwd", {}, "NotAllowed -o:/etc/passwd", 2},
      {"-o:sub\\..\\..\\words.txt", {}, "NotAllowed -o:sub\\..\\..\\words.txt", 2},
      {"-d:99", {}, "BadOption -d:99 (in {kempt})", 2},
      {"--eol=cr", {}, "BadOption --eol=cr (in {kempt})", 2},
      {"--exclude", {}, "BadOption --exclude (in {kempt})", 2},
      // The two together: found after the command line's last option.
      {"-y:70", {"-s:50"}, "BadOption -y:70 (with {kempt})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projectFile);
    ScratchDirectory dir;
    dir.MakeDirectory("proj");
    dir.Write("proj/.kempt", c.projectFile);
    dir.Write("proj/a.pas", kSource);
    dir.Write("opts", "-k");
    const Files before = dir.Files();
    const std::string kempt = Root(dir) + "/proj/.kempt";
    std::string message = c.afterBanner.substr(c.afterBanner.find(' ') + 1);
    if (std::size_t at = message.find("{kempt}"); at != std::string::npos) {
      message.replace(at, 7, kempt);
    }
    message = c.afterBanner.starts_with("NotAllowed")
                  ? testing::NotAllowedInOptionFile(message + " (in " + kempt + ")")
                  : testing::BadOption(message);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("proj");
    ExpectRun(
        RunKempt(dir.path(), arguments), dir,
        {.output = testing::kBannerText + message, .exitStatus = c.exitStatus, .files = before});
  }
}

// A .kempt that cannot be read ends the run as an option file does, before any file
// changes: exit status 1 in place, 2 where standard output is kept for the result.
TEST(CliProjectOptions, AProjectFileThatCannotBeReadEndsTheRun) {
  ScratchDirectory dir;
  dir.MakeDirectory("proj/.kempt");  // a folder of that name: access denied
  dir.Write("proj/a.pas", kSource);
  const Files before = dir.Files();
  const std::string message = "\nFile access denied\n  " + Root(dir) + "/proj/.kempt\n";
  ExpectRun(RunKempt(dir.path(), {"proj/a.pas"}), dir,
            {.output = testing::kBannerText + message, .exitStatus = 1, .files = before});
  ExpectRun(RunKempt(dir.path(), {"--check", "proj"}), dir,
            {.output = "", .exitStatus = 2, .files = before, .errors = message});
  ExpectRun(RunKemptWithInput(dir.path(), {"--stdin-filepath=proj/b.pas", "-"}, kSource), dir,
            {.output = "", .exitStatus = 2, .files = before, .errors = message});
  // --no-config does not look.
  ExpectRun(RunKempt(dir.path(), {"--no-config", "--check", "proj"}), dir,
            {.output = "proj/a.pas\n", .exitStatus = 1, .files = before});
}

// What a .kempt may hold takes effect: a long option with its value after the '=', an
// own-words file beside it, a line length the command line may raise.
TEST(CliProjectOptions, WhatAProjectFileMayHoldTakesEffect) {
  const char kLong[] =
      "program p;\nbegin\nwriteln('a string long enough to be wrapped', 1);\nend.\n";
  struct Case {
    std::string projectFile;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
  } cases[] = {
      {"-o:words/own.txt\n", {}, kSource, "program p;\nbegin\n  writeln (1 + 2);\nend.\n"},
      {"--eol=crlf\n",
       {},
       "program p;\r\nbegin\r\nend.\r\n",
       "Program p;\r\nBegin\r\nEnd.\r\n\x1a\x1a"},
      {"-s:40\n",
       {},
       kLong,
       "Program p;\nBegin\n  WriteLn ('a string long enough to be '\n  + 'wrapped', 1);\nEnd.\n"},
      {"-s:40\n",
       {"-s:255"},
       kLong,
       "Program p;\nBegin\n  WriteLn ('a string long enough to be wrapped', 1);\nEnd.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projectFile);
    ScratchDirectory dir;
    dir.MakeDirectory("proj/words");
    dir.Write("proj/.kempt", c.projectFile);
    dir.Write("proj/words/own.txt", "program begin writeln end");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--stdin-filepath=proj/x.pas", "-"});
    testing::ProgramResult result = RunKemptWithInput(dir.path(), arguments, c.input);
    EXPECT_EQ(testing::Visible(result.output), testing::Visible(c.output));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

}  // namespace
}  // namespace kempt
