// Options and option files end to end: what the binary accepts, refuses and does with them.
#include <gtest/gtest.h>

#include "formatter/format.h"
#include "shell/unified_diff.h"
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
using testing::Visible;
using Files = std::map<std::string, std::string>;

// Runs the built program in scratch directories and compares its output, exit status and remaining
// files with what is expected. Most formatted text is not spelled out: FormattedWith calls the
// formatter in this process with the settings the arguments should amount to, so these tests show
// whether options reach the formatter, not whether its layout is right. Refusals are checked by
// their exact message and by sources that stay as they were. kProgram gives the options something
// to act on: keywords, a block, a comment and a line beyond 40 columns.
const char kProgram[] =
    "program p;\r\n"
    "begin\r\n"
    "  { a comment at the start of a line }\r\n"
    "if x>1 then writeln('a string long enough to be wrapped at forty columns',x);\r\n"
    "end.\r\n";
// The messages about a word of the option file "opts".
std::string NotAllowed(std::string_view word) {
  return testing::NotAllowedInOptionFile(std::string(word) + " (in opts)");
}
std::string BadOptionInFile(std::string_view word) {
  return testing::BadOption(std::string(word) + " (in opts)");
}

// The text the binary should write for kProgram with these settings.
std::string FormattedWith(const FormatOptions& options, const std::string& ownWords = "",
                          std::string_view text = kProgram) {
  DictionaryOptions words;
  // Keyword conversion has to be set here as well as in the options FormatText gets; otherwise the
  // -w case would expect text made with a dictionary that still converts.
  words.convertKeywords = options.convertKeywords;
  // Any name that is not empty will do: the reader below ignores it and serves ownWords from
  // memory, so no file of that name has to exist.
  if (!ownWords.empty()) words.ownWordsFile = "words";
  KeywordDictionary dictionary;
  BuildDictionary(dictionary, words, [&ownWords](const std::string&, std::uint16_t*) {
    return std::unique_ptr<ByteSource>(new MemorySource(ownWords));
  });
  return FormatText(text, options, dictionary);
}

std::string Banner(const std::string& afterBanner) {
  return testing::kBannerText + afterBanner;
}

// Many cases sit one step outside a limit: -s:39 and -s:256, -d:11 and its hexadecimal form -d:$B,
// -y:0 and -y:256. Others break a rule between options. A second -s may not raise the first, so 80
// then 100 is refused, and -y may not exceed the line length, so 61 fails with -s:60 in either
// order; the message names -y even where -s came last.
TEST(CliOptions, RefusedArgumentsStopBeforeAnyFileIsTouched) {
  // Each with the argument the message names.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-ab", "P"}, "-ab"},
      {{"-a:", "P"}, "-a:"},
      {{"-b:z"}, "-b:z"},
      {{"-b:"}, "-b:"},
      {{"-b:fp"}, "-b:fp"},
      {{"-bf"}, "-bf"},
      {{"-s:39", "P"}, "-s:39"},
      {{"-s:256", "P"}, "-s:256"},
      {{"-s:80", "-s:100", "P"}, "-s:100"},
      {{"-s:1000", "P"}, "-s:1000"},
      {{"-s:", "P"}, "-s:"},
      {{"-s:4o", "P"}, "-s:4o"},
      {{"-d:11", "P"}, "-d:11"},
      {{"-d:-1", "P"}, "-d:-1"},
      {{"-d:$B", "P"}, "-d:$B"},
      {{"-d:100", "P"}, "-d:100"},
      {{"-d:", "P"}, "-d:"},
      {{"-d", "P"}, "-d"},
      {{"-y:0", "P"}, "-y:0"},
      {{"-y:256", "P"}, "-y:256"},
      {{"-y:0", "-s:60"}, "-y:0"},
      {{"-s:60", "-y:61", "P"}, "-y:61"},
      {{"-y:61", "P", "-s:60"}, "-y:61"},
      {{"-o:", "P"}, "-o:"},
      {{"-c:", "P"}, "-c:"},
      {{"-w:", "P"}, "-w:"},
      {{"-kk", "P"}, "-kk"},
      {{"-h:", "P"}, "-h:"},
      {{"-s", "80", "P"}, "-s"},
      {{"--bogus", "P"}, "--bogus"},
      {{"--CHECK", "P"}, "--CHECK"},
      {{"--eol=cr", "P"}, "--eol=cr"},
      {{"--eol", "P"}, "--eol"},
      {{"--jobs", "P"}, "--jobs"},
      {{"--jobs=", "P"}, "--jobs="},
      {{"--jobs=0", "P"}, "--jobs=0"},
      {{"--jobs=-2", "P"}, "--jobs=-2"},
      {{"--jobs=+2", "P"}, "--jobs=+2"},
      {{"--jobs=2x", "P"}, "--jobs=2x"},
      {{"--jobs=$10", "P"}, "--jobs=$10"},
      {{"--jobs=1234567", "P"}, "--jobs=1234567"},
      {{"---", "P"}, "---"},
      {{"-q", "P"}, "-q"},
      {{"-f:x", "P"}, "-f:x"},
      {{"-f:uu", "P"}, "-f:uu"},
      {{"-f", "P"}, "-f"},
      {{"-v:", "P"}, "-v:"},
      {{"-t;u", "P"}, "-t;u"},
      {{""}, "\"\""},
      {{"P", "-s:60", "-y:70"}, "-y:70"},
      {{"--dialect", "P"}, "--dialect"},
      {{"--dialect=", "P"}, "--dialect="},
      {{"--dialect=pascal", "P"}, "--dialect=pascal"},
      {{"--dialect=objfpc2", "P"}, "--dialect=objfpc2"},
      {{"--dialect=macpas", "P"}, "--dialect=macpas"},
      {{"--dialect:objfpc", "P"}, "--dialect:objfpc"},
      {{"--dialect=objfpc", "--dialect=autox", "P"}, "--dialect=autox"},
  };
  for (const auto& [arguments, refused] : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    ScratchDirectory dir;
    dir.Write("P.PAS", kProgram);
    // P would find P.PAS, so its unchanged text and the absence of a P.BAK show that the run
    // stopped before formatting.
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = Banner(testing::BadOption(refused)),
               .exitStatus = 2,
               .files = Files{{"P.PAS", kProgram}}});
  }
}

// The counterpart of the refusals, with values just inside the limits. $28 is hexadecimal for 40
// and lowers the earlier 100, $A is 10, and a comment column of 40 may equal a line length of 40.
// After -d:0 a later -d:3 sets the step but leaves block structuring off, so both fields differ
// from the default.
TEST(CliOptions, AcceptedOptionsReachTheFormatter) {
  struct Case {
    std::vector<std::string> arguments;
    // Fields a case leaves out keep the formatter's defaults, so {} expects a plain run.
    // Designated initialisers must follow the order in which FormatOptions declares its members.
    FormatOptions options;
  } cases[] = {
      {{"P"}, {}},
      {{"-s:40", "P"}, {.lineLength = 40}},
      {{"-S:100", "-s:$28", "P"}, {.lineLength = 40}},
      {{"-k", "P"}, {.keepCompact = true}},
      {{"-w", "P"}, {.convertKeywords = false}},
      {{"-d:0", "-d:3", "P"}, {.structureBlocks = false, .indentStep = 3}},
      {{"-d:$A", "P"}, {.indentStep = 10}},
      {{"-y:5", "P"}, {.commentColumnSet = true, .commentColumn = 5}},
      {{"-y:40", "-s:40", "P"}, {.commentColumnSet = true, .commentColumn = 40, .lineLength = 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ScratchDirectory dir;
    dir.Write("P.PAS", kProgram);
    const std::string formatted = FormattedWith(c.options);
    // The source is named without its extension, yet the report and the files carry P.PAS. The
    // original bytes have to be in P.BAK.
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = testing::Transcript(testing::FileReport("P.PAS", kProgram, formatted)),
               .files = Files{{"P.BAK", kProgram}, {"P.PAS", formatted}}});
  }
}

TEST(CliOptions, AnExplicitDialectReadsEveryFileInIt) {
  // try opens a block where the dialect reserves the word, and is a name elsewhere.
  const std::string text =
      "program p;\r\n"
      "begin\r\n"
      "try\r\n"
      "x:=1;\r\n"
      "except\r\n"
      "x:=0;\r\n"
      "end;\r\n"
      "end.\r\n";
  // The spellings TP and ObjFpc are there because the value is accepted in any mixture of
  // capitals.
  struct Case {
    std::string argument;
    Dialect dialect;
  } cases[] = {
      {"--dialect=bp7", Dialect::bp7},       {"--dialect=TP", Dialect::tp},
      {"--dialect=fpc", Dialect::fpc},       {"--dialect=ObjFpc", Dialect::objfpc},
      {"--dialect=delphi", Dialect::delphi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ScratchDirectory dir;
    dir.Write("A.PAS", text);
    // Same text, other extension: under auto a .PP name counts as a hint, and here the argument
    // has to win over it.
    dir.Write("B.PP", text);
    ProgramResult result =
        RunKempt(dir.path(), {"--quiet", "--no-backup", c.argument, "A.PAS", "B.PP"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // One expected text serves both files, since neither name may influence the result. The empty
    // second argument means no own words and is there to reach the third.
    const std::string expected = FormattedWith({.dialect = c.dialect}, "", text);
    EXPECT_EQ(Visible(dir.Read("A.PAS")), Visible(expected));
    EXPECT_EQ(Visible(dir.Read("B.PP")), Visible(expected));
  }
}

TEST(CliOptions, AutoReadsEachFileInTheDialectItShows) {
  // Holds no mode directive, so the try block is the one sign of a dialect in it. A.PAS puts a
  // directive in front, which decides for delphi, while D.PAS uses Try as a variable and so stays
  // bp7.
  const std::string body = "begin\r\ntry\r\nx:=1;\r\nexcept\r\nx:=0;\r\nend;\r\nend.\r\n";
  struct Source {
    std::string name;
    std::string text;
    Dialect dialect;
  } sources[] = {
      {"A.PAS", "{$mode delphi}\r\n" + body, Dialect::delphi},
      {"B.PAS", body, Dialect::objfpc},
      {"C.PP", body, Dialect::objfpc},  // the name says Free Pascal, the try says objfpc
      {"D.PAS", "var Try: integer;\r\nbegin\r\nTry:=1;\r\nend.\r\n", Dialect::bp7},
  };
  std::vector<std::string> names;
  Files before;
  for (const Source& source : sources) {
    names.push_back(source.name);
    before[source.name] = source.text;
  }
  // The dialect is passed explicitly, so the expected text does not depend on the detection that
  // is being tested.
  auto formatted = [](const Source& source) {
    return FormattedWith({.dialect = source.dialect}, "", source.text);
  };

  // In place; auto is the default, and --dialect=auto after another dialect restores it.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--dialect=bp7", "--dialect=Auto"}}) {
    ScratchDirectory dir;
    std::vector<std::string> arguments = {"--quiet", "--no-backup"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), names.begin(), names.end());
    for (const Source& source : sources) dir.Write(source.name, source.text);
    Files after;
    // With --no-backup the sources are the whole content of the directory; a stray backup would
    // fail the comparison.
    for (const Source& source : sources) after[source.name] = formatted(source);
    ExpectRun(RunKempt(dir.path(), arguments), dir, {.files = after});
  }

  // --check and --diff read each file in its own dialect too.
  std::string listed;
  std::string diff;
  for (const Source& source : sources) {
    // A file that is already in its formatted form appears in neither the list nor the diff.
    if (formatted(source) == source.text) continue;
    listed += source.name + "\n";
    // Appended in the order of the arguments, which is the order the program has to report in.
    diff += UnifiedDiff(source.name, source.text, formatted(source));
  }
  for (const auto& [mode, output] : {std::pair{"--check", listed}, std::pair{"--diff", diff}}) {
    SCOPED_TRACE(mode);
    ScratchDirectory dir;
    for (const Source& source : sources) dir.Write(source.name, source.text);
    std::vector<std::string> arguments = {mode};
    arguments.insert(arguments.end(), names.begin(), names.end());
    // Neither mode writes, so the files must equal the originals, and the exit status is 1 as soon
    // as there is something to show.
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = output, .exitStatus = output.empty() ? 0 : 1, .files = before});
  }

  // Standard input has no name: its text alone decides.
  ScratchDirectory dir;
  // Filtered output is the formatted text alone, without banner or report, so it can be compared
  // whole.
  const ProgramResult filtered = RunKemptWithInput(dir.path(), {"-"}, body);
  EXPECT_EQ(filtered.exitStatus, 0) << filtered.errors;
  EXPECT_EQ(Visible(filtered.output),
            Visible(FormattedWith({.dialect = Dialect::objfpc}, "", body)));
}

TEST(CliOptions, CaseOptionsChangeTheirCategoryOnly) {
  ScratchDirectory dir;
  dir.Write("P.PAS", "begin writeln(length(s)); end.");
  ASSERT_EQ(RunKempt(dir.path(), {"-p:u", "-r:l", "P"}).exitStatus, 0);
  // WRITELN follows -p:u and begin follows -r:l, while Length, a function, keeps its default
  // spelling. The 30 characters end with the first letter of "end", so its small e is checked as
  // well.
  EXPECT_EQ(dir.Read("P.PAS").substr(0, 30), "begin WRITELN (Length (s) ); e");
}

// -a and -b take effect in the order given and may repeat, under a single banner. After them no
// source is formatted, whether it stands before or after the option, but a bad option that follows
// still gives its message and exit status 2.
TEST(CliOptions, AboutTextAndListingsEndTheRunAfterTheirOutput) {
  const std::string about =
      "\nUse it only on your own risk!\n"
      "\n"
      "KEMPT 1.01 recognizes following builtin keywords:\n"
      "  739 functions\n"
      "  197 procedures\n"
      "   62 reserved words\n"
      "   94 types\n"
      "  409 variables and constants\n";
  ScratchDirectory dir;
  dir.Write("X.PAS", kProgram);
  const std::string functions = RunKempt(dir.path(), {"-b:f"}).output;
  const std::string procedures = RunKempt(dir.path(), {"-b:P"}).output;
  // Without their banners the two listings can be joined, as a run with both options prints the
  // banner once. Their content comes from the program itself, so this test checks the sequence and
  // not the words.
  const std::string listingF = functions.substr(std::string(testing::kBannerText).size());
  const std::string listingP = procedures.substr(std::string(testing::kBannerText).size());
  struct Case {
    std::vector<std::string> arguments;
    std::string afterBanner;
    int exitStatus;
  } cases[] = {
      {{"-a"}, about, 0},
      {{"-A", "X.PAS"}, about, 0},
      {{"X.PAS", "-a"}, about, 0},
      {{"-a", "-a"}, about + about, 0},
      {{"-b:f", "-b:p"}, listingF + listingP, 0},
      {{"-f:u", "-b:F", "-o:nothing"}, listingF, 0},        // the table as stored, no dictionary
      {{"-a", "-q"}, about + testing::BadOption("-q"), 2},  // what came before still happened
      {{"-a", "X", "Y"}, about, 0},  // several sources, and still nothing formatted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    // All cases share one directory, which works because none of them may change it: X.PAS stays
    // as it was and gets no backup.
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = Banner(c.afterBanner),
               .exitStatus = c.exitStatus,
               .files = Files{{"X.PAS", kProgram}}});
  }
}

// Words from the file are taken at the place of -c, before the arguments that follow it, which is
// why -s:100 in the file can still be lowered by -s:60. A case without further arguments has to
// name its source in the file. In the case of the long line, -k and 270 blanks take 272
// characters, so -w lies beyond the 255 that are read and keywords are still converted, while P on
// the next line counts.
TEST(CliOptions, OptionFileWordsCountAsArguments) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> arguments;
    FormatOptions options;
  } cases[] = {
      {"options, a remark, then the source on the next line",
       "-k -s:80 # remark -w\r\nP.PAS\r\n",
       {},
       {.keepCompact = true, .lineLength = 80}},
      {"the source as the last word, without a line end",
       "-k\r\n\r\n  P",
       {},
       {.keepCompact = true}},
      {"a remark right after a word", "-k#-w\r\n", {"P"}, {.keepCompact = true}},
      {"commas, semicolons and tabs separate",
       "-k,-d:4;\t-y:3=P",
       {},
       {.keepCompact = true, .commentColumnSet = true, .commentColumn = 3, .indentStep = 4}},
      {"only remarks", "# nothing here\r\n#-k\r\n", {"P"}, {}},
      {"empty", "", {"P"}, {}},
      {"a later -s only lowers", "-s:100\r\n", {"-s:60", "P"}, {.lineLength = 60}},
      {"the end of the file at Ctrl-Z", "-k\r\n\x1a-w\r\n", {"P"}, {.keepCompact = true}},
      {"line feeds alone end lines, remarks too",
       "# kempt.cfg\n-s:70 # wrap at 70\n-k\n",
       {"P"},
       {.keepCompact = true, .lineLength = 70}},
      {"mixed line ends",
       "-k # a\r\n-s:70 # b\r-d:4 # c\nP",
       {},
       {.keepCompact = true, .indentStep = 4, .lineLength = 70}},
      {"a long option with its value", "--dialect=OBJFPC P\r\n", {}, {.dialect = Dialect::objfpc}},
      {"the later dialect counts",
       "--dialect=delphi\r\n",
       {"--dialect=fpc", "P"},
       {.dialect = Dialect::delphi}},
      {"auto after a dialect", "--dialect=fpc --dialect=auto", {"P"}, {}},
      {"only the first 255 characters of a line",
       "-k" + std::string(270, ' ') + "-w\r\nP\r\n",
       {},
       {.keepCompact = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    dir.Write("P.PAS", kProgram);
    dir.Write("opts.cfg", c.file);
    // Capitals here and small letters on disk: the option file is found whatever the case of its
    // name.
    std::vector<std::string> arguments = {"-c:OPTS.CFG"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Source and option file are both expected back, the option file with its bytes unchanged.
    const std::string formatted = FormattedWith(c.options);
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = testing::Transcript(testing::FileReport("P.PAS", kProgram, formatted)),
               .files = Files{{"P.BAK", kProgram}, {"P.PAS", formatted}, {"opts.cfg", c.file}}});
  }
}

TEST(CliOptions, OptionFileWordsSplitAtCharactersOutsideTheOptionSet) {
  // -o:MY~1.TXT gives the two words -o:MY and 1.TXT; the second is the source.
  ScratchDirectory dir;
  dir.Write("1.TXT", kProgram);
  // Two own-words files with different content: this one also spells Then, the one in Words does
  // not. As kProgram contains "then", the result tells which of them was read.
  dir.Write("MY", "WRITELN, Then");
  dir.Write("opts", "-o:MY~1.TXT\r\n");
  dir.MakeDirectory("Words");
  dir.Write("Words/own.txt", "WRITELN");
  ProgramResult result = RunKempt(dir.path(), {"-c:opts"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  // The report has to name 1.TXT, which shows that the second half of the split word became the
  // source.
  EXPECT_NE(result.output.find("\n1.TXT\n"), std::string::npos) << result.output;
  EXPECT_EQ(Visible(dir.Read("1.TXT")), Visible(FormattedWith({}, "WRITELN, Then")));

  // A path with a drive, colons and backslashes stays one word.
  dir.Write("P.PAS", kProgram);
  // Finds Words/own.txt: the drive is passed over, the backslash separates folders and capitals do
  // not matter.
  dir.Write("opts", "-o:C:WORDS\\OWN.TXT P\r\n");
  result = RunKempt(dir.path(), {"-c:opts"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(Visible(dir.Read("P.PAS")), Visible(FormattedWith({}, "WRITELN")));
}

// Exit status 2 stands for a refused word or missing source, 1 for a source that is not found. -a,
// -b and -c are refused by their letter, before their value is looked at, with a message of their
// own. In the case of the cut line, -k and 251 blanks fill 253 characters, so just "-d" fits into
// the 255 and is refused for want of a value. The conflict of -y with -s is reported without the
// file's name, since it comes to light after all arguments.
TEST(CliOptions, OptionFileFailures) {
  struct Case {
    std::string file;
    std::vector<std::string> arguments;
    std::string afterBanner;
    int exitStatus;
  } cases[] = {
      {"-a\r\n", {"P"}, NotAllowed("-a"), 2},
      {"-B:F\r\n", {"P"}, NotAllowed("-B:F"), 2},
      {"-c:OTHER\r\n", {"P"}, NotAllowed("-c:OTHER"), 2},
      {"-bogus\r\n", {"P"}, NotAllowed("-bogus"), 2},  // only the letter counts
      {"-k -CX", {"P"}, NotAllowed("-CX"), 2},
      {"Q\r\n", {"P"}, "\nFile not found\n  Q\n", 1},          // one more source, selected before P
      {"-s:60 -y:61", {"P"}, testing::BadOption("-y:61"), 2},  // found after the last argument
      {"-q\r\n-a\r\n", {"P"}, BadOptionInFile("-q"), 2},       // words are taken in order
      {"-k" + std::string(251, ' ') + "-d:4\r\n", {"P"}, BadOptionInFile("-d"), 2},  // cut to "-d"
      {"-", {"P"}, BadOptionInFile("-"), 2},  // standard input only from the command line
      {"--", {"P"}, BadOptionInFile("--"), 2},
      {"--dialect=pascal", {"P"}, BadOptionInFile("--dialect=pascal"), 2},
      // the value must follow the '='
      {"--dialect= objfpc", {"P"}, BadOptionInFile("--dialect"), 2},
      {"--dialect=\r\nobjfpc", {"P"}, BadOptionInFile("--dialect"), 2},
      {"-w\r\n", {}, "", 2},  // no source named at all: the usage text
  };
  ScratchDirectory usageDir;
  // The usage text is taken from a run without arguments, so that its wording is not repeated
  // here. An empty afterBanner below stands for it.
  const std::string usage =
      RunKempt(usageDir.path(), {}).output.substr(std::string(testing::kBannerText).size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDirectory dir;
    dir.Write("P.PAS", kProgram);
    dir.Write("opts", c.file);
    std::vector<std::string> arguments = {"-c:opts"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Whatever the failure, P.PAS has to keep its text and no backup may appear.
    ExpectRun(RunKempt(dir.path(), arguments), dir,
              {.output = Banner(c.afterBanner.empty() ? usage : c.afterBanner),
               .exitStatus = c.exitStatus,
               .files = Files{{"P.PAS", kProgram}, {"opts", c.file}}});
  }
}

// Unlike -a, -b and -c, -h may stand in an option file. P names no file in this directory, so the
// plain usage text also shows that sources are not looked for.
TEST(CliOptions, HelpInsideAnOptionFileShowsTheUsageText) {
  ScratchDirectory dir;
  dir.Write("opts", "-k -h");
  const std::string usage = RunKempt(dir.path(), {"-h"}).output;
  ExpectRun(RunKempt(dir.path(), {"-c:opts", "P"}), dir,
            {.output = usage, .files = Files{{"opts", "-k -h"}}});
}

// The settings of both files add up: -k comes from the first, the line length and the source from
// the second.
TEST(CliOptions, SeveralOptionFilesAreReadInTurn) {
  ScratchDirectory dir;
  dir.Write("P.PAS", kProgram);
  dir.Write("one", "-k");
  dir.Write("two", "-s:50 P");
  // Fatal, because after a failed run P.PAS would still hold the original and the comparison below
  // would say little.
  ASSERT_EQ(RunKempt(dir.path(), {"-c:one", "-c:TWO"}).exitStatus, 0);
  EXPECT_EQ(Visible(dir.Read("P.PAS")),
            Visible(FormattedWith({.keepCompact = true, .lineLength = 50})));
}

}  // namespace
}  // namespace kempt
