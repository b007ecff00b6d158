// The command line as a POSIX user types it, end to end with the built binary: several
// sources, absolute and relative paths, directory trees, the filter from standard input,
// --check, --diff, --quiet, --no-backup and --eol; and the forms that keep working as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "formatter/format.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::ProgramResult;
using testing::RunKempt;
using testing::RunKemptWithInput;
using testing::ScratchDirectory;
using testing::Transcript;
using testing::UnixTextOf;
using testing::Visible;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
using testing::BadOption;
const char kBadInput[] =
    "\nBad input!\n  X.BAK\nNo .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU or .TPW files!\n";

std::string Formatted(std::string_view text, FormatOptions options = {}) {
  return testing::AfterPasses(std::string(text), options, PassCount(options));
}

std::string Report(std::string_view shownName, std::string_view before) {
  return testing::FileReport(shownName, before, Formatted(before));
}

// The closing count of a run that formatted all its `files` files.
std::string FormattedCount(std::size_t files) {
  return std::to_string(files) + " files: " + std::to_string(files) + " formatted\n";
}

std::string Absolute(const ScratchDirectory& dir) {
  return std::filesystem::canonical(dir.path()).string();
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += argument + " ";
  return shown;
}

// The files a run leaves when it formats `formatted` (relative paths) of `before` in place.
Files AfterFormatting(Files before, const std::vector<std::string>& formatted,
                      const FormatOptions& options = {}) {
  for (const std::string& path : formatted) {
    std::string backup = std::filesystem::path(path).replace_extension(".BAK").string();
    before[backup] = before[path];
    before[path] = Formatted(before[path], options);
  }
  return before;
}

// "{root}" in an argument stands for the absolute path of the scratch directory, "{root\\}"
// for the same with backslashes.
std::string WithRoot(std::string argument, const ScratchDirectory& dir) {
  const std::string root = Absolute(dir);
  std::string backslashed = root;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (auto [placeholder, path] : {std::pair{"{root\\}", backslashed}, {"{root}", root}}) {
    std::size_t at = argument.find(placeholder);
    if (at != std::string::npos) argument.replace(at, std::string_view(placeholder).size(), path);
  }
  return argument;
}

// Files named on the command line in the ways a POSIX shell passes them on.
TEST(CliWorkflows, SourceArgumentsInEveryForm) {
  struct Case {
    std::string where;  // the directory the run starts in, relative to the scratch one
    std::vector<std::string> arguments;
    std::vector<std::string> formatted;  // in the order reported
    std::vector<std::string> reported;
  } cases[] = {
      {"", {"a.pas", "b.pas"}, {"a.pas", "b.pas"}, {"a.pas", "b.pas"}},
      // A glob the shell expanded: the order given, which need not be sorted.
      {"", {"c.PAS", "a.pas", "b.pas"}, {"c.PAS", "a.pas", "b.pas"}, {"c.PAS", "a.pas", "b.pas"}},
      // Selected twice or three times, formatted once, where it first comes.
      {"",
       {"b.pas", "*", "B.PAS"},
       {"b.pas", "-odd.pas", ".hidden.pas", "a.pas", "c.PAS"},
       {"b.pas", "-odd.pas", ".hidden.pas", "a.pas", "c.PAS"}},
      // A file of another folder is reported by its path as given (and with '/'), one of
      // the starting folder by its name.
      {"", {"sub/d", "sub\\D.PAS", "./sub/d.pas"}, {"sub/d.pas"}, {"sub/d.pas"}},
      {"", {"{root}/sub/d.pas"}, {"sub/d.pas"}, {"{root}/sub/d.pas"}},
      {"", {"{root}/?.pas"}, {"a.pas", "b.pas", "c.PAS"}, {"a.pas", "b.pas", "c.PAS"}},
      // '\\' is the root too
      {"", {"{root\\}\\sub\\d.pas"}, {"sub/d.pas"}, {"{root}/sub/d.pas"}},
      {"", {"C:{root}/a.pas"}, {"a.pas"}, {"a.pas"}},  // the drive forms stay
      {"", {"c:{root\\}\\SUB\\d"}, {"sub/d.pas"}, {"{root}/SUB/d.pas"}},
      {"", {"C:a"}, {"a.pas"}, {"a.pas"}},
      {"", {"./a.pas", "./sub/d.pas"}, {"a.pas", "sub/d.pas"}, {"a.pas", "./sub/d.pas"}},
      {"sub", {"../a.pas", "d.pas"}, {"a.pas", "sub/d.pas"}, {"../a.pas", "d.pas"}},
      {"", {".hidden.pas"}, {".hidden.pas"}, {".hidden.pas"}},
      {"", {"--", "-odd.pas", "a.pas"}, {"-odd.pas", "a.pas"}, {"-odd.pas", "a.pas"}},
      {"", {"--", "-odd"}, {"-odd.pas"}, {"-odd.pas"}},
      {"", {"a.pas", "--"}, {"a.pas"}, {"a.pas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.MakeDirectory("sub");
    for (const char* name : {"a.pas", "b.pas", "c.PAS", "sub/d.pas", ".hidden.pas", "-odd.pas"}) {
      dir.Write(name, kProgram);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(WithRoot(argument, dir));
    const Files after = AfterFormatting(dir.Files(), c.formatted);
    std::string reports;
    for (const std::string& name : c.reported) reports += Report(WithRoot(name, dir), kProgram);
    if (c.reported.size() > 1) reports += FormattedCount(c.reported.size());
    ExpectRun(RunKempt(c.where.empty() ? dir.path() : dir.PathOf(c.where), arguments), dir,
              {.output = Transcript(reports), .files = after});
  }
}

// The whole selection is made before any file changes, so that a failure anywhere in it
// leaves every file as it was; and the forms that were refused before still are.
TEST(CliWorkflows, SelectionFailuresAndRefusalsChangeNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
    int exitStatus;
  } cases[] = {
      {{"a.pas", "missing.pas"}, "\nFile not found\n  missing.pas\n", "", 1},
      {{"a.pas", "nodir/x.pas"}, "\nPath not found\n  nodir/x.pas\n", "", 1},
      {{"a.pas", "X.BAK"}, kBadInput, "", 1},  // a .BAK among several sources
      {{"a.pas", "*.BA?"}, kBadInput, "", 1},
      // a directory without a Pascal file
      {{"empty"}, "\nFile not found\n  empty\n", "", 1},
      {{"C:"}, "\nFile not found\n  C:\n", "", 1},  // a drive alone is no directory
      {{"-x", "a.pas"}, BadOption("-x"), "", 2},
      {{"-s", "80", "a.pas"}, BadOption("-s"), "", 2},
      {{"--check", "-x", "a.pas"}, "", BadOption("-x"), 2},
      {{"--diff", "a.pas", "missing.pas"}, "", "\nFile not found\n  missing.pas\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("X.BAK", kProgram);
    dir.MakeDirectory("empty");
    dir.Write("empty/notes.txt", "x");
    const Files before = dir.Files();
    const bool quiet = c.arguments.front().starts_with("--");
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = (quiet ? "" : testing::kBannerText) + c.output,
               .exitStatus = c.exitStatus,
               .files = before,
               .errors = c.errors});
  }
}

// A directory stands for the Pascal files below it, in the order of their paths.
TEST(CliWorkflows, DirectoryTrees) {
  const std::vector<std::string> pascal = {"src/A.PAS",           "src/b.pp",
                                           "src/Lib/c.Inc",       "src/lib2/x.pas",
                                           "src/Lib/VERSION.PAS", "src/z.pas"};
  struct Case {
    std::vector<std::string> arguments;
    std::string shownRoot;
  } cases[] = {
      {{"src"}, "src"},
      {{"src/"}, "src"},
      {{"SRC"}, "SRC"},  // letter case is resolved as for any directory
      {{"./src"}, "./src"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.MakeDirectory("src/Lib");
    dir.MakeDirectory("src/lib2");
    dir.MakeDirectory("src/.git");
    dir.MakeDirectory("outside");
    for (const std::string& path : pascal) dir.Write(path, kProgram);
    dir.Write("src/.git/hook.pas", kProgram);  // in a hidden directory
    dir.Write("src/.hidden.pas", kProgram);
    dir.Write("src/old.BAK", kProgram);  // excluded: simply not selected
    dir.Write("src/unit.tpu", "binary");
    dir.Write("src/notes.txt", "text");
    dir.Write("src/noext", "text");
    dir.Write("outside/far.pas", kProgram);
    ASSERT_EQ(::symlink("../outside", dir.PathOf("src/linked").c_str()), 0);
    ASSERT_EQ(::symlink("../outside/far.pas", dir.PathOf("src/far.pas").c_str()), 0);
    const Files before = dir.Files();

    // In path order; a link to a file stays a link, and the file it points to is formatted
    // in its own folder.
    std::vector<std::string> order = {
        "src/A.PAS",           "src/b.pp",       "src/far.pas", "src/Lib/c.Inc",
        "src/Lib/VERSION.PAS", "src/lib2/x.pas", "src/z.pas"};
    std::string reports;
    for (const std::string& path : order) {
      reports += Report(c.shownRoot + path.substr(3), kProgram);
    }
    reports += FormattedCount(order.size());
    Files expected = AfterFormatting(before, pascal);
    expected["outside/far.BAK"] = kProgram;
    expected["outside/far.pas"] = Formatted(kProgram);
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = Transcript(reports), .files = expected});
  }
}

// The filter for editors: standard input to standard output, nothing on disk.
TEST(CliWorkflows, StandardInputFilter) {
  const std::string lfSource = "program p;\nbegin\nif x>1 then writeln('it is more',x);\nend.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    std::string errors;
    int exitStatus;
  } cases[] = {
      {{"-"}, kProgram, Formatted(kProgram), "", 0},
      {{"-k", "-"}, kProgram, Formatted(kProgram, {.keepCompact = true}), "", 0},
      {{"-", "-w"}, kProgram, Formatted(kProgram, {.convertKeywords = false}), "", 0},
      {{"-d:4", "-"}, kProgram, Formatted(kProgram, {.indentStep = 4}), "", 0},
      {{"-d:0", "-"},
       kProgram,
       Formatted(kProgram, {.structureBlocks = false, .indentStep = 0}),
       "",
       0},
      {{"-s:40", "-"}, lfSource, UnixTextOf(Formatted(lfSource, {.lineLength = 40})), "", 0},
      {{"-y:5", "-"},
       "{x}\r\n",
       Formatted("{x}\r\n", {.commentColumnSet = true, .commentColumn = 5}),
       "",
       0},
      {{"-r:u", "-"}, "begin end.", "BEGIN END.\n", "", 0},
      {{"-f:l", "-p:u", "-"}, "writeln(length(s));", "WRITELN (length (s) );\n", "", 0},
      {{"-t:u", "-v:l", "-"}, "x:integer;y:=maxint;", "X: INTEGER; y := maxint;\n", "", 0},
      {{"-o:words", "-"}, "writeln(foobar);", "WRITELN (FooBar);\n", "", 0},
      {{"-c:opts", "-"}, kProgram, Formatted(kProgram, {.keepCompact = true}), "", 0},
      {{"--eol=lf", "-"}, kProgram, "Program p;\nBegin\n  WriteLn (1 + 2);\nEnd.\n", "", 0},
      {{"--eol=crlf", "-"}, lfSource, Formatted(lfSource), "", 0},
      {{"-"},
       lfSource,
       "Program p;\nBegin\n  If X > 1 Then WriteLn ('it is more', X);\nEnd.\n",
       "",
       0},
      {{"--eol=keep", "-"},
       lfSource,
       "Program p;\nBegin\n  If X > 1 Then WriteLn ('it is more', X);\nEnd.\n",
       "",
       0},
      {{"-"}, "", "", "", 0},
      {{"-", "a.pas"}, "", "", BadOption("a.pas"), 2},
      {{"-", "-"}, "", "", BadOption("-"), 2},
      {{"-o:missing", "-"}, kProgram, "", "\nFile not found\n  missing\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("words", "WRITELN FooBar");
    dir.Write("opts", "-k");
    const Files before = dir.Files();
    ExpectRun(
        RunKemptWithInput(dir.path(), c.arguments, c.input), dir,
        {.output = c.output, .exitStatus = c.exitStatus, .files = before, .errors = c.errors});
  }
  // -h still prints the usage text, on standard error.
  ScratchDirectory dir;
  const std::string usage =
      RunKempt(dir.path(), {"-h"}).output.substr(std::string(testing::kBannerText).size());
  ExpectRun(RunKemptWithInput(dir.path(), {"-", "-h"}, kProgram), dir,
            {.files = Files{}, .errors = usage});
}

// --check and --diff write nothing; their standard output holds only their result.
TEST(CliWorkflows, CheckAndDiff) {
  const std::string formatted = Formatted(kProgram);
  const std::string diffOfA =
      "--- a/a.pas\n"
      "+++ b/a.pas\n"
      "@@ -1,4 +1,5 @@\n"
      "-program p;\r\n"
      "-begin\r\n"
      "-writeln(1+2);\r\n"
      "-end.\r\n"
      "+Program p;\r\n"
      "+Begin\r\n"
      "+  WriteLn (1 + 2);\r\n"
      "+End.\r\n"
      "+\x1a\x1a\n"
      "\\ No newline at end of file\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitStatus;
  } cases[] = {
      {{"--check", "done.pas"}, "", 0},
      {{"--check", "a.pas", "done.pas", "sub"}, "a.pas\nsub/b.pas\n", 1},
      {{"--check", "sub/*.pas"}, "sub/b.pas\n", 1},
      {{"--check", "-r:u", "done.pas"}, "done.pas\n", 1},  // the options count
      {{"--check", "--eol=lf", "done.pas"}, "done.pas\n", 1},
      {{"--check", "--eol=keep", "done.pas"}, "", 0},  // it has CRs: keep is crlf
      {{"--diff", "done.pas"}, "", 0},
      {{"--diff", "a.pas"}, diffOfA, 1},
      {{"--check", "--diff", "a.pas"}, diffOfA, 1},  // the later one counts
      {{"--diff", "--check", "a.pas"}, "a.pas\n", 1},
      {{"--check", "--quiet", "a.pas"}, "a.pas\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.MakeDirectory("sub");
    dir.Write("a.pas", kProgram);
    dir.Write("done.pas", formatted);
    dir.Write("sub/b.pas", kProgram);
    const Files before = dir.Files();
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = c.output, .exitStatus = c.exitStatus, .files = before});
  }
}

TEST(CliWorkflows, CheckFromStandardInput) {
  ScratchDirectory dir;
  ExpectRun(RunKemptWithInput(dir.path(), {"--check", "-"}, kProgram), dir,
            {.output = "-\n", .exitStatus = 1, .files = Files{}});
  ExpectRun(RunKemptWithInput(dir.path(), {"--check", "-"}, Formatted(kProgram)), dir,
            {.output = "", .files = Files{}});
  ExpectRun(RunKemptWithInput(dir.path(), {"--diff", "-"}, "begin end."), dir,
            {.output = "--- a/-\n+++ b/-\n@@ -1 +1 @@\n-begin end.\n\\ No newline at end of file\n"
                       "+Begin End.\n",
             .exitStatus = 1,
             .files = Files{}});
}

// A second run over a folder it formatted, with the same options, writes nothing: every
// file keeps its inode and modification time, every backup stays as the first run left it
// (an older one beside a file formatted before included), and no temporary file is made;
// each file gets its report line all the same. --check and --diff find nothing to show.
TEST(CliWorkflows, ASecondRunLeavesAFormattedFolderAsItIs) {
  const Files sources = {
      {"src/", ""},
      {"src/dos.pas", kProgram},
      {"src/unix.pas", "begin\nif a then\nbegin\nx:=1;\n\nend;\nend."},
      {"src/wrap.pas",
       "begin\nif a then\nbegin\nwriteln('a fairly long string literal', x, y);\n\nend;\nend.\n"},
      {"src/tail.pas",
       "begin\nx:=1;\nend.\n\x1a"
       "a note  \r\n"},
      {"src/done.pas", "Begin\n  X := 1;\nEnd.\n"},  // formatted before: never written
      {"src/done.BAK", "an older backup"},
      {"src/sub/", ""},
      {"src/sub/deep.inc", "x:=1;\ny:=2;\n"},
  };
  struct FileStamp {
    ino_t inode;
    timespec modified;
  };
  auto stamps = [](const ScratchDirectory& dir, const Files& files) {
    std::map<std::string, FileStamp> stamps;
    for (const auto& [path, bytes] : files) {
      struct stat info;
      EXPECT_EQ(::lstat(dir.PathOf(path).c_str(), &info), 0) << path;
      stamps[path] = {info.st_ino, info.st_mtim};
    }
    return stamps;
  };
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {}, {"-s:40"}, {"-k"}, {"--eol=crlf"}, {"--eol=lf"}, {"-s:40", "--eol=crlf"}}) {
    SCOPED_TRACE(Shown(options));
    ScratchDirectory dir;
    for (const auto& [path, bytes] : sources) {
      if (path.ends_with('/')) {
        dir.MakeDirectory(path);
      } else {
        dir.Write(path, bytes);
      }
    }
    std::vector<std::string> arguments = options;
    arguments.push_back("--quiet");
    arguments.push_back("src");
    ASSERT_EQ(RunKempt(dir.path(), arguments).exitStatus, 0);
    const Files once = dir.Files();
    // done.pas is Unix text formatted before: left alone with its older backup, unless
    // DOS text is asked for.
    const bool dos = std::find(options.begin(), options.end(), "--eol=crlf") != options.end();
    EXPECT_EQ(once.at("src/done.BAK"), dos ? sources.at("src/done.pas") : "an older backup");
    const std::map<std::string, FileStamp> before = stamps(dir, once);

    arguments.erase(arguments.end() - 2);  // the reports this time
    std::string reports;
    for (const char* path : {"src/done.pas", "src/dos.pas", "src/sub/deep.inc", "src/tail.pas",
                             "src/unix.pas", "src/wrap.pas"}) {
      reports += testing::FileReport(path, once.at(path), once.at(path));
    }
    reports += "6 files: 6 already formatted\n";
    ExpectRun(RunKempt(dir.path(), arguments), dir, {.output = Transcript(reports), .files = once});
    const std::map<std::string, FileStamp> after = stamps(dir, once);
    for (const auto& [path, stamp] : before) {
      SCOPED_TRACE(path);
      EXPECT_EQ(after.at(path).inode, stamp.inode);
      EXPECT_EQ(after.at(path).modified.tv_sec, stamp.modified.tv_sec);
      EXPECT_EQ(after.at(path).modified.tv_nsec, stamp.modified.tv_nsec);
    }
    for (const char* mode : {"--check", "--diff"}) {
      arguments.insert(arguments.begin(), mode);
      ExpectRun(RunKempt(dir.path(), arguments), dir, {.output = "", .files = once});
      arguments.erase(arguments.begin());
    }
  }
}

// A run after --eol=keep passes --check with the same options: the round trip a
// pre-commit hook makes.
TEST(CliWorkflows, AFormattedTreePassesTheCheck) {
  ScratchDirectory dir;
  dir.MakeDirectory("src");
  dir.Write("src/lf.pas", "program p;\nbegin\nwriteln(1+2);\nend.\n");
  dir.Write("src/crlf.pas", kProgram);
  ASSERT_EQ(RunKempt(dir.path(), {"--check", "--eol=keep", "src"}).exitStatus, 1);
  const Files formatted = {{"src/", ""},
                           {"src/crlf.pas", Formatted(kProgram)},
                           {"src/lf.pas", "Program p;\nBegin\n  WriteLn (1 + 2);\nEnd.\n"}};
  ExpectRun(RunKempt(dir.path(), {"--quiet", "--no-backup", "--eol=keep", "src"}), dir,
            {.output = "", .files = formatted});
  ExpectRun(RunKempt(dir.path(), {"--check", "--eol=keep", "src"}), dir,
            {.output = "", .files = formatted});
}

TEST(CliWorkflows, QuietAndNoBackup) {
  const char kOldBackup[] = "an older backup";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    FormatOptions options;
    bool backup;
  } cases[] = {
      {{"--quiet", "a.pas"}, "", {}, true},
      {{"a.pas", "--quiet"}, "", {}, true},  // the banner waits for the first output
      {{"--no-backup", "a.pas"}, Transcript(Report("a.pas", kProgram)), {}, false},
      {{"--no-backup", "--quiet", "-s:40", "a.pas"}, "", {.lineLength = 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("b.pas", kProgram);
    dir.Write("b.BAK", kOldBackup);
    Files expected = {
        {"a.pas", Formatted(kProgram, c.options)}, {"b.pas", kProgram}, {"b.BAK", kOldBackup}};
    if (c.backup) expected["a.BAK"] = kProgram;
    ExpectRun(RunKempt(dir.path(), c.arguments), dir, {.output = c.output, .files = expected});
  }
  // A backup of the same name is left alone, and messages still appear.
  ScratchDirectory dir;
  dir.Write("b.pas", kProgram);
  dir.Write("b.BAK", kOldBackup);
  const Files formatted = {{"b.BAK", kOldBackup}, {"b.pas", Formatted(kProgram)}};
  ExpectRun(RunKempt(dir.path(), {"--no-backup", "--quiet", "b"}), dir,
            {.output = "", .files = formatted});
  ExpectRun(RunKempt(dir.path(), {"--quiet", "missing"}), dir,
            {.output = "\nFile not found\n  missing\n", .exitStatus = 1, .files = formatted});
}

// The faults of `text` against Unix text: a CR, a 0x1A, a line that ends in a blank or a
// tab, and an end other than one LF (an empty text has none); empty when there are none.
std::string UnixTextFaults(const std::string& text) {
  std::string faults;
  if (text.find('\r') != std::string::npos) faults += " a CR;";
  if (text.find('\x1a') != std::string::npos) faults += " a 0x1A;";
  if (text.find(" \n") != std::string::npos || text.find("\t\n") != std::string::npos) {
    faults += " a blank or tab before a line end;";
  }
  if (!text.empty() && (text.back() != '\n' || text.ends_with("\n\n"))) {
    faults += " not one LF at the end;";
  }
  return faults;
}

// Each --eol value on sources with LF line ends, with CR LF and with both: a source without
// CR is written as Unix text by default and with --eol=lf, as DOS text with --eol=crlf; a
// source with CR gets DOS text, the bytes it always got, unless --eol=lf. In place and in
// the filter alike; a second run in place leaves each file and its backup as they are.
TEST(CliWorkflows, LineEndsWritten) {
  const std::string lf = "begin\nx:=1;\nend.\n";
  const std::string crlf = "begin\r\nx:=1;\r\nend.\r\n";
  const std::string mixed = "begin\r\nx:=1;\nend.\r\n\x1a";
  const std::string asLf = "Begin\n  X := 1;\nEnd.\n";
  const std::string asCrlf = "Begin\r\n  X := 1;\r\nEnd.\r\n\x1a\x1a";
  const std::string blankLine = "begin\nif a then\nbegin\nx:=1;\n\nend;\nend.";
  const std::string wrapped =
      "begin\nif a then\nbegin\nwriteln('a fairly long string literal', x, y);\n\nend;\nend.\n";
  const std::string comment = "begin\n{ note   \n  more }  \nend.\n";
  struct Case {
    std::string source;
    std::vector<std::string> options;
    std::string written;
  } cases[] = {
      {lf, {}, asLf},
      {lf, {"--eol=keep"}, asLf},
      {lf, {"--eol=lf"}, asLf},
      {lf, {"--eol=crlf"}, "Begin\r\n  X := 1;\r\nEnd.\n"},  // the last LF is kept
      {lf, {"-s:40"}, asLf},
      {"begin\nx:=1;\nend.", {}, asLf},  // no last line end: one is added
      {"begin\nx:=1;\t\nend.\n\n\n", {}, asLf},
      {"begin\nx:=1;\t\nend.\n", {"--eol=crlf"}, "Begin\r\n  X := 1; \t\r\nEnd.\n"},
      // A blank line inside a block is empty; under DOS text it holds the indentation.
      {blankLine, {}, "Begin\n  If a Then\n  Begin\n    X := 1;\n\n  End;\nEnd.\n"},
      {blankLine,
       {"--eol=crlf"},
       "Begin\r\n  If a Then\r\n  Begin\r\n    X := 1;\r\n    \r\n  End;\r\nEnd."},
      // A wrapped line leaves no blank behind at its break.
      {wrapped,
       {"-s:40"},
       "Begin\n  If a Then\n  Begin\n    WriteLn ('a fairly long string '\n"
       "    + 'literal', X, Y);\n\n  End;\nEnd.\n"},
      {wrapped,
       {"-s:40", "--eol=crlf"},
       "Begin\r\n  If a Then\r\n  Begin\r\n    WriteLn ('a fairly long string '\r\n"
       "    + 'literal', X, Y);\r\n    \r\n  End;\r\nEnd.\n"},
      // The blanks a comment ends a line with go too: they are no part of the program.
      {comment, {}, "Begin\n  { note\n  more }\nEnd.\n"},
      {comment, {"--eol=crlf"}, "Begin\r\n  { note   \r\n  more }  \r\nEnd.\n"},
      {"", {}, ""},              // an empty file stays empty
      {"\n  \n\t\n", {}, "\n"},  // only blank lines: one empty line
      {crlf, {}, asCrlf},
      {crlf, {"--eol=keep"}, asCrlf},
      {crlf, {"--eol=crlf"}, asCrlf},
      {crlf, {"--eol=lf"}, asLf},
      {crlf, {"-s:40"}, asCrlf},
      {mixed, {}, asCrlf},  // any CR makes a DOS text
      {mixed, {"--eol=lf"}, asLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.source) + " " + Shown(c.options));
    auto given = [&c](const char* option) {
      return std::find(c.options.begin(), c.options.end(), option) != c.options.end();
    };
    const bool unixText =
        given("--eol=lf") || (!given("--eol=crlf") && c.source.find('\r') == std::string::npos);
    if (unixText) {
      EXPECT_EQ(UnixTextFaults(c.written), "") << Visible(c.written);
    }
    ScratchDirectory dir;
    dir.Write("x.pas", c.source);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("x.pas");
    Files written = {{"x.pas", c.written}};
    if (c.written != c.source) written["x.BAK"] = c.source;
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = Transcript(testing::FileReport("x.pas", c.source, c.written)),
               .files = written});
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = Transcript(testing::FileReport("x.pas", c.written, c.written)),
               .files = written});
    // The filter writes the same bytes.
    arguments.back() = "-";
    ExpectRun(RunKemptWithInput(dir.path(), arguments, c.source), dir,
              {.output = c.written, .files = written});
  }
}

// Texts the formatter would break today, with the lines the proof refuses them with: a
// string left open at its line end, which pass 1 reads on into the next line and spaces
// there; and with -k -s:40 a wrap after a caret that follows a conditional branch, where the
// proof compares the rest of the text byte for byte, in pass 2 (the compact pass 1 changes
// only what stands in front of the caret, and no line end follows it).
const char kChanged[] = "program c;\r\nbegin x:='it\r\n',s;\r\nend.\r\n";
const char kLeftAsItWas[] = "  (left as it was: formatting would change the program at line 3)\n";
const char kUnwrappable[] =
    "begin\r\nb:=2;\r\n{$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;";
const char kNotWrapped[] = "  (not wrapped: wrapping would change the program at line 3)\n";
// What pass 1 makes of kUnwrappable, with each kind of line end.
const char kUnwrappableOnePass[] =
    "Begin\r\n  b:=2;\r\n  {$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;";
const char kUnwrappableOnePassLf[] =
    "Begin\n  b:=2;\n  {$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;\n";

// --check, --diff and the filter go through the proof like the in-place run: a text whose
// pass 1 is refused is shown as unchanged, one whose wrapping is refused as its one-pass
// text, each with the refusal as a message on standard error and exit status 1.
TEST(CliWorkflows, RefusedByTheProofInEveryMode) {
  const std::string diffOfW =
      "--- a/w.pas\n"
      "+++ b/w.pas\n"
      "@@ -1,3 +1,3 @@\n"
      "-begin\r\n"
      "-b:=2;\r\n"
      "-{$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;\n"
      "\\ No newline at end of file\n"
      "+Begin\r\n"
      "+  b:=2;\r\n"
      "+  {$IFDEF A}a{$ENDIF}^M; cccccccccc:=dddddddddd+eeeeeeeeee;\n"
      "\\ No newline at end of file\n";
  const std::string left = kLeftAsItWas;
  const std::string notWrapped = kNotWrapped;
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"--check", "r.pas", "a.pas"}, "", "a.pas\n", "r.pas\n" + left},
      {{"--check", "r.pas"}, "", "", "r.pas\n" + left},
      {{"--diff", "r.pas"}, "", "", "r.pas\n" + left},
      {{"--check", "-k", "-s:40", "w.pas"}, "", "w.pas\n", "w.pas\n" + notWrapped},
      {{"--diff", "-k", "-s:40", "w.pas"}, "", diffOfW, "w.pas\n" + notWrapped},
      {{"--check", "-"}, kChanged, "", "-\n" + left},
      {{"-"}, kChanged, kChanged, "-\n" + left},
      {{"--eol=lf", "-"}, kChanged, kChanged, "-\n" + left},  // not even the line ends
      {{"-k", "-s:40", "-"}, kUnwrappable, kUnwrappableOnePass, "-\n" + notWrapped},
      {{"--eol=lf", "-k", "-s:40", "-"}, kUnwrappable, kUnwrappableOnePassLf, "-\n" + notWrapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    dir.Write("r.pas", kChanged);
    dir.Write("w.pas", kUnwrappable);
    const Files before = dir.Files();
    ExpectRun(RunKemptWithInput(dir.path(), c.arguments, c.input), dir,
              {.output = c.output, .exitStatus = 1, .files = before, .errors = c.errors});
  }
}

// A text whose wrapping is refused keeps its one-pass text in place, with the line ends
// --eol asks for, and the filter writes the same bytes.
TEST(CliWorkflows, ATextNotWrappedGetsTheLineEndsAskedFor) {
  std::string lf = kUnwrappable;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  // From LF line ends pass 1 ends the text with the source's last line end, as always.
  const std::string lfOnePassLf = kUnwrappableOnePassLf;
  struct Case {
    std::string source;
    std::string eol;
    std::string written;
  } cases[] = {
      {kUnwrappable, "", kUnwrappableOnePass},
      {kUnwrappable, "--eol=lf", kUnwrappableOnePassLf},
      {kUnwrappable, "--eol=keep", kUnwrappableOnePass},
      {lf, "--eol=lf", lfOnePassLf},
      {lf, "--eol=keep", lfOnePassLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.source) + " " + c.eol);
    ScratchDirectory dir;
    dir.Write("x.pas", c.source);
    std::vector<std::string> arguments = {"-k", "-s:40", "x.pas"};
    if (!c.eol.empty()) arguments.insert(arguments.begin(), c.eol);
    const Files written = {{"x.BAK", c.source}, {"x.pas", c.written}};
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = Transcript("x.pas\n" + std::string(kNotWrapped)),
               .exitStatus = 1,
               .files = written});
    arguments.back() = "-";
    ExpectRun(RunKemptWithInput(dir.path(), arguments, c.source), dir,
              {.output = c.written,
               .exitStatus = 1,
               .files = written,
               .errors = "-\n" + std::string(kNotWrapped)});
  }
}

// The text after an end-of-file mark is kept in every mode as in place: the filter writes
// it back, --check passes a text formatted once, --diff shows it unchanged.
TEST(CliWorkflows, TextAfterAnEndOfFileMarkInEveryMode) {
  const std::string tail =
      "\x1a"
      "unit u;\r\nbegin end.\r\n\x1a";
  const std::string joined = kProgram + tail;
  const std::string once = "Program p;\r\nBegin\r\n  WriteLn (1 + 2);\r\nEnd.\r\n" + tail;
  const std::string onceLf = "Program p;\nBegin\n  WriteLn (1 + 2);\nEnd.\n" + tail;
  struct Case {
    std::vector<std::string> options;
    std::string written;
  } inPlace[] = {
      {{}, once},
      {{"-s:40"}, once},
      {{"--eol=lf"}, onceLf},
      {{"--eol=keep"}, once},
  };
  for (const Case& c : inPlace) {
    SCOPED_TRACE(Shown(c.options));
    ScratchDirectory dir;
    dir.Write("j.pas", joined);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("j.pas");
    EXPECT_EQ(RunKempt(dir.path(), arguments).exitStatus, 0);
    EXPECT_EQ(Visible(dir.Read("j.pas")), Visible(c.written));
    arguments.back() = "-";
    const Files written = dir.Files();
    ExpectRun(RunKemptWithInput(dir.path(), arguments, joined), dir,
              {.output = c.written, .files = written});
  }

  const std::string diffOfJ =
      "--- a/j.pas\n"
      "+++ b/j.pas\n"
      "@@ -1,7 +1,7 @@\n"
      "-program p;\r\n"
      "-begin\r\n"
      "-writeln(1+2);\r\n"
      "-end.\r\n"
      "+Program p;\r\n"
      "+Begin\r\n"
      "+  WriteLn (1 + 2);\r\n"
      "+End.\r\n"
      " \x1aunit u;\r\n"
      " begin end.\r\n"
      " \x1a\n"
      "\\ No newline at end of file\n";
  ScratchDirectory dir;
  dir.Write("j.pas", joined);
  dir.Write("once.pas", once);
  const Files before = dir.Files();
  ExpectRun(RunKempt(dir.path(), {"--check", "once.pas", "j.pas"}), dir,
            {.output = "j.pas\n", .exitStatus = 1, .files = before});
  ExpectRun(RunKempt(dir.path(), {"--check", "--eol=keep", "once.pas"}), dir,
            {.output = "", .files = before});
  ExpectRun(RunKempt(dir.path(), {"--diff", "once.pas", "j.pas"}), dir,
            {.output = diffOfJ, .exitStatus = 1, .files = before});
}

TEST(CliWorkflows, HelpAndVersion) {
  ScratchDirectory dir;
  const std::string usage = RunKempt(dir.path(), {"-h"}).output;
  ProgramResult help = RunKempt(dir.path(), {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  ASSERT_EQ(help.output.substr(0, usage.size()), usage);
  const std::string longOptions = help.output.substr(usage.size());
  for (const char* option :
       {"--check", "--diff", "--quiet", "--no-backup", "--eol=<crlf|lf|keep>", "--jobs=N",
        "--no-config", "--stdin-filepath=PATH", "--help", "--version"}) {
    EXPECT_NE(longOptions.find("\n" + std::string(option) + " "), std::string::npos)
        << option << " in\n"
        << longOptions;
  }
  ExpectRun(RunKempt(dir.path(), {"--version"}), dir, {.output = "kempt 1.01\n", .files = Files{}});
  ExpectRun(RunKempt(dir.path(), {"--version", "-x"}), dir,
            {.output = "kempt 1.01\n", .files = Files{}});
  ExpectRun(RunKempt(dir.path(), {"--verbose"}), dir,
            {.output = std::string(testing::kBannerText) + BadOption("--verbose"),
             .exitStatus = 2,
             .files = Files{}});
}

}  // namespace
}  // namespace kempt
