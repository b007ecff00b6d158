// What a run says about each file and about the run as a whole, end to end with the built
// binary: each file once whatever names it, read-only files left alone, the closing count
// of a run over several files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formatter/format.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::FileReport;
using testing::RunKempt;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
// A string left open at its line end: the formatter would read it on into the next line, and
// write the reserved word there, which is the string's text, in its letter case. The proof
// refuses pass 1, also with -k.
const char kRefused[] = "program p; x:='it\r\n',begin;\r\nbegin\r\nend.\r\n";
// Kept compact and wrapped at 40, after a caret that follows a conditional branch, where the
// proof compares the rest of the text byte for byte: wrapping refused.
const char kUnwrappable[] =
    "begin\r\nb:=2;\r\n{$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;";
const char kReadOnlyLine[] = "  (left as it was: the file is read-only)\n";

std::string Formatted(std::string_view text, FormatOptions options = {}) {
  return testing::AfterPasses(std::string(text), options, PassCount(options));
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += argument + " ";
  return shown;
}

// A file selected by several names, by a link, by a second hard link, or by a directory
// and by itself, is formatted once, where it first comes, and on any number of threads the
// run prints and leaves the same: no second backup of the first run's text, no "replaced
// meanwhile" for a file the run itself rewrote.
TEST(CliReport, EachFileOnceByWhatItIs) {
  const std::string formatted = Formatted(kProgram);
  // a.pas formatted; its second hard link h.pas keeps the old text, as the link l.pas stays.
  const Files aFormatted = {{"a.BAK", kProgram},    {"a.pas", formatted}, {"h.pas", kProgram},
                            {"l.pas -> a.pas", ""}, {"sub/", ""},         {"sub/c.pas", kProgram},
                            {"sub/d.pas", kProgram}};
  const Files subFormatted = {{"a.pas", kProgram},     {"h.pas", kProgram},
                              {"l.pas -> a.pas", ""},  {"sub/", ""},
                              {"sub/c.BAK", kProgram}, {"sub/c.pas", formatted},
                              {"sub/d.BAK", kProgram}, {"sub/d.pas", formatted}};
  const std::string subReports = FileReport("sub/c.pas", kProgram, formatted) +
                                 FileReport("sub/d.pas", kProgram, formatted) +
                                 "2 files: 2 formatted\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string reports;
    Files files;
  } cases[] = {
      {{"a.pas", "l.pas"}, FileReport("a.pas", kProgram, formatted), aFormatted},
      {{"l.pas", "a.pas"}, FileReport("l.pas", kProgram, formatted), aFormatted},
      {{"a.pas", "h.pas"}, FileReport("a.pas", kProgram, formatted), aFormatted},
      {{"a.pas", "./a.pas", "A.PAS", "sub/../a"},
       FileReport("a.pas", kProgram, formatted),
       aFormatted},
      {{"sub", "sub/c.pas"}, subReports, subFormatted},
      {{"sub/c.pas", "sub"}, subReports, subFormatted},
      {{"sub/c.pas", "./sub/C.PAS", "sub/*"}, subReports, subFormatted},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=8"}) {
      SCOPED_TRACE(Shown(c.arguments) + jobs);
      ScratchDirectory dir;
      dir.MakeDirectory("sub");
      dir.Write("a.pas", kProgram);
      ASSERT_EQ(::link(dir.PathOf("a.pas").c_str(), dir.PathOf("h.pas").c_str()), 0);
      ASSERT_EQ(::symlink("a.pas", dir.PathOf("l.pas").c_str()), 0);
      dir.Write("sub/c.pas", kProgram);
      dir.Write("sub/d.pas", kProgram);
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin(), jobs);
      ExpectRun(RunKempt(dir.path(), arguments), dir,
                {.output = Transcript(c.reports), .files = c.files});
    }
  }
}

// A file without write permission for its owner is left as it was, whoever runs kempt
// (root too: the mode bits count, not what the process may do); the run goes on and ends
// with status 1. A read-only file that is formatted already needs no writing and is
// reported as usual. --check and --diff read it like any other.
TEST(CliReport, AReadOnlyFileIsLeftAsItWas) {
  const std::string formatted = Formatted(kProgram);
  struct Case {
    std::vector<std::string> arguments;
    unsigned mode;  // of ro.pas
    std::string roText;
    std::string output;
    int exitStatus;
  } cases[] = {
      {{"ro.pas"}, 0444, kProgram, Transcript("ro.pas\n" + std::string(kReadOnlyLine)), 1},
      // Others may write, the owner may not: read-only all the same.
      {{"ro.pas"}, 0466, kProgram, Transcript("ro.pas\n" + std::string(kReadOnlyLine)), 1},
      {{"ro.pas"}, 0555, kProgram, Transcript("ro.pas\n" + std::string(kReadOnlyLine)), 1},
      {{"link.pas"}, 0444, kProgram, Transcript("link.pas\n" + std::string(kReadOnlyLine)), 1},
      {{"ro.pas"}, 0444, formatted, Transcript(FileReport("ro.pas", formatted, formatted)), 0},
      // Said with --quiet too, as a refusal is.
      {{"--quiet", "ro.pas"}, 0444, kProgram, "ro.pas\n" + std::string(kReadOnlyLine), 1},
      {{"--jobs=3", "a.pas", "ro.pas", "z.pas"},
       0444,
       kProgram,
       Transcript(FileReport("a.pas", kProgram, formatted) + "ro.pas\n" + kReadOnlyLine +
                  FileReport("z.pas", kProgram, formatted) +
                  "3 files: 2 formatted, 1 left as it was\n"),
       1},
      {{"--check", "ro.pas"}, 0444, kProgram, "ro.pas\n", 1},
      {{"--check", "ro.pas"}, 0444, formatted, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments) + std::to_string(c.mode));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("z.pas", kProgram);
    dir.Write("ro.pas", c.roText);
    ASSERT_EQ(::chmod(dir.PathOf("ro.pas").c_str(), c.mode), 0);
    ASSERT_EQ(::symlink("ro.pas", dir.PathOf("link.pas").c_str()), 0);
    Files after = {
        {"a.pas", kProgram}, {"link.pas -> ro.pas", ""}, {"ro.pas", c.roText}, {"z.pas", kProgram}};
    if (c.arguments.size() > 2) {
      after = {{"a.BAK", kProgram},  {"a.pas", formatted}, {"link.pas -> ro.pas", ""},
               {"ro.pas", c.roText}, {"z.BAK", kProgram},  {"z.pas", formatted}};
    }
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output, .exitStatus = c.exitStatus, .files = after});
    struct stat info;
    ASSERT_EQ(::stat(dir.PathOf("ro.pas").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
}

// A run over several files ends with one line that counts them by how they came out; a
// run over one file and a quiet run have none, so their transcripts stay as they were.
TEST(CliReport, ARunOverSeveralFilesEndsWithItsCount) {
  FormatOptions wrapped{.keepCompact = true, .lineLength = 40};
  const std::string done = Formatted(kProgram, wrapped);
  const std::string left = "  (left as it was: formatting would change the program at line 2)\n";
  const std::string notWrapped = "  (not wrapped: wrapping would change the program at line 3)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitStatus;
  } cases[] = {
      {{"-k", "-s:40", "*"},
       Transcript(FileReport("a.pas", kProgram, done) + FileReport("b.pas", done, done) +
                  "c.pas\n" + left + FileReport("d.pas", kProgram, done) + "w.pas\n" + notWrapped +
                  "5 files: 2 formatted, 1 already formatted, 1 not wrapped, 1 left as it was\n"),
       1},
      {{"-k", "-s:40", "a.pas", "b.pas"},
       Transcript(FileReport("a.pas", kProgram, done) + FileReport("b.pas", done, done) +
                  "2 files: 1 formatted, 1 already formatted\n"),
       0},
      {{"-k", "-s:40", "b.pas", "b.pas"}, Transcript(FileReport("b.pas", done, done)), 0},
      {{"-k", "-s:40", "b.pas"}, Transcript(FileReport("b.pas", done, done)), 0},
      {{"-k", "-s:40", "--quiet", "*"}, "c.pas\n" + left + "w.pas\n" + notWrapped, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("b.pas", done);
    dir.Write("c.pas", kRefused);
    dir.Write("d.pas", kProgram);
    dir.Write("w.pas", kUnwrappable);
    testing::ProgramResult result = RunKempt(dir.path(), c.arguments);
    ExpectRun(result, dir, {.output = c.output, .exitStatus = c.exitStatus});
  }
}

}  // namespace
}  // namespace kempt
