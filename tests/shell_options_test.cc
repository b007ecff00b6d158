#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "keywords/listings.h"
#include "platform/posix_file_system.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// An optional sign comes first, then a dollar sign for hexadecimal, then at least one digit up to
// the end of the text; blanks, a second sign or a stray character refuse the whole. So -$1f is 31
// negated, -31, while $-1 is refused, and 007 is plain 7.
TEST(ParsePascalInteger, ReadsSignedDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    bool valid;
    int value;
  } cases[] = {
      {"0", true, 0},     {"10", true, 10},    {"+5", true, 5},   {"-1", true, -1},
      {"-0", true, 0},    {"$A", true, 10},    {"$a", true, 10},  {"$FF", true, 255},
      {"+$10", true, 16}, {"-$1f", true, -31}, {"007", true, 7},  {"", false, 0},
      {"+", false, 0},    {"-", false, 0},     {"$", false, 0},   {"+$", false, 0},
      {"1A", false, 0},   {"A", false, 0},     {"$G", false, 0},  {" 1", false, 0},
      {"1 ", false, 0},   {"--1", false, 0},   {"$-1", false, 0}, {"1.0", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -999, so a call that accepts a text without storing its number fails the
    // comparison below.
    int value = -999;
    EXPECT_EQ(ParsePascalInteger(c.text, &value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Options as ReadCommandLine leaves them for command lines it accepts.
TEST(ReadCommandLine, AcceptedCommandLinesSetTheirFields) {
  PosixFileSystem files;
  struct Case {
    std::vector<std::string> arguments;
    void (*check)(const Options&);
  } cases[] = {
      {{"X.PAS"},
       [](const Options& o) {
         EXPECT_TRUE(o.format.convertKeywords);
         EXPECT_TRUE(o.keywords.convertKeywords);
         EXPECT_TRUE(o.format.structureBlocks);
         EXPECT_FALSE(o.format.keepCompact);
         EXPECT_EQ(o.format.indentStep, 2);
         EXPECT_EQ(o.format.lineLength, 255);
         EXPECT_FALSE(o.format.commentColumnSet);
         EXPECT_EQ(o.format.commentColumn, 1);
         EXPECT_EQ(o.keywords.functionCase, CaseMode::AsListed);
         EXPECT_EQ(o.keywords.variableCase, CaseMode::AsListed);
         EXPECT_EQ(o.keywords.ownWordsFile, "");
         EXPECT_EQ(o.sources, std::vector<std::string>{"X.PAS"});
       }},
      {{"-s:100", "-s:80", "x"}, [](const Options& o) { EXPECT_EQ(o.format.lineLength, 80); }},
      {{"-s:40", "x"}, [](const Options& o) { EXPECT_EQ(o.format.lineLength, 40); }},
      {{"-s:255", "x"}, [](const Options& o) { EXPECT_EQ(o.format.lineLength, 255); }},
      {{"-S:$FF", "x"}, [](const Options& o) { EXPECT_EQ(o.format.lineLength, 255); }},
      {{"-s:80", "-s:80", "x"}, [](const Options& o) { EXPECT_EQ(o.format.lineLength, 80); }},
      {{"-d:0", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.format.indentStep, 0);
         EXPECT_FALSE(o.format.structureBlocks);
       }},
      {{"-d:0", "-d:3", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.format.indentStep, 3);
         EXPECT_FALSE(o.format.structureBlocks);
       }},
      {{"-d:10", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 10); }},
      {{"-d:$A", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 10); }},
      {{"-d:+4", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 4); }},
      {{"-y:60", "-s:60", "x"},
       [](const Options& o) {
         EXPECT_TRUE(o.format.commentColumnSet);
         EXPECT_EQ(o.format.commentColumn, 60);
         EXPECT_EQ(o.format.lineLength, 60);
       }},
      {{"-y:255", "x"}, [](const Options& o) { EXPECT_EQ(o.format.commentColumn, 255); }},
      {{"-f:u", "-P:L", "-r:U", "-t:l", "-v:u", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.keywords.functionCase, CaseMode::Upper);
         EXPECT_EQ(o.keywords.procedureCase, CaseMode::Lower);
         EXPECT_EQ(o.keywords.reservedCase, CaseMode::Upper);
         EXPECT_EQ(o.keywords.typeCase, CaseMode::Lower);
         EXPECT_EQ(o.keywords.variableCase, CaseMode::Upper);
       }},
      {{"-f:u", "-f:l", "x"},
       [](const Options& o) { EXPECT_EQ(o.keywords.functionCase, CaseMode::Lower); }},
      {{"-k", "-W", "x"},
       [](const Options& o) {
         EXPECT_TRUE(o.format.keepCompact);
         EXPECT_FALSE(o.format.convertKeywords);
         EXPECT_FALSE(o.keywords.convertKeywords);
       }},
      {{"-o:C:\\WORDS\\MY.TXT", "x"},
       [](const Options& o) { EXPECT_EQ(o.keywords.ownWordsFile, "C:\\WORDS\\MY.TXT"); }},
      {{"x", "-o:a", "-o:b"}, [](const Options& o) { EXPECT_EQ(o.keywords.ownWordsFile, "b"); }},
      // A question mark after the first place is an ordinary argument.
      {{"-k", "?"}, [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"?"}); }},
      {{"*.pas"},
       [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"*.pas"}); }},
      {{"[x]"}, [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"[x]"}); }},
      {{"!a", "-k"},
       [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"!a"}); }},
      {{"_a"}, [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"_a"}); }},
      {{"9.pas"},
       [](const Options& o) { EXPECT_EQ(o.sources, std::vector<std::string>{"9.pas"}); }},
      {{"x"},
       [](const Options& o) {
         EXPECT_TRUE(o.dialectPerFile);
         EXPECT_EQ(o.format.dialect, Dialect::bp7);
       }},
      {{"--dialect=objfpc", "x"},
       [](const Options& o) {
         EXPECT_FALSE(o.dialectPerFile);
         EXPECT_EQ(o.format.dialect, Dialect::objfpc);
       }},
      {{"--dialect=DELPHI", "x"},
       [](const Options& o) { EXPECT_EQ(o.format.dialect, Dialect::delphi); }},
      {{"--dialect=Tp", "x"}, [](const Options& o) { EXPECT_EQ(o.format.dialect, Dialect::tp); }},
      {{"--dialect=fpc", "x"}, [](const Options& o) { EXPECT_EQ(o.format.dialect, Dialect::fpc); }},
      {{"--dialect=fpc", "--dialect=bp7", "x"},
       [](const Options& o) {
         EXPECT_FALSE(o.dialectPerFile);
         EXPECT_EQ(o.format.dialect, Dialect::bp7);
       }},
      {{"--dialect=delphi", "--dialect=AUTO", "x"},
       [](const Options& o) {
         EXPECT_TRUE(o.dialectPerFile);
         EXPECT_EQ(o.format.dialect, Dialect::bp7);
       }},
  };
  for (const Case& c : cases) {
    Options options;
    ReadCommandLine(c.arguments, options, files);
    SCOPED_TRACE(c.arguments.front());
    EXPECT_FALSE(options.end.ends);
    EXPECT_TRUE(options.shown.empty());
    c.check(options);
  }
}

// Command lines that end the program before any file is read: the end ReadCommandLine
// leaves for the program run, having printed nothing itself.
TEST(ReadCommandLine, CommandLinesThatEndTheRunEarly) {
  testing::ScratchDirectory dir;
  dir.Write("OPTS", "-k -a");
  dir.Write("GOOD", "-k");
  struct Case {
    std::vector<std::string> arguments;
    bool version;
    MessageKind message;
    Status ioError;
  } cases[] = {
      {{}, false, MessageKind::UsageForMissingSource, 0},
      {{"?"}, false, MessageKind::Usage, 0},
      {{"-k"}, false, MessageKind::UsageForMissingSource, 0},
      {{"-h", "x"}, false, MessageKind::Usage, 0},
      {{"--help", "-zz"}, false, MessageKind::Help, 0},
      {{"-zz", "--help"}, false, MessageKind::BadOption, 0},
      {{"--version", "-zz"}, true, MessageKind::PendingError, 0},
      {{"-s:39", "x"}, false, MessageKind::BadOption, 0},
      {{"-s:80", "-s:90", "x"}, false, MessageKind::BadOption, 0},  // only lower
      {{"-d:11", "x"}, false, MessageKind::BadOption, 0},
      {{"-f:x", "x"}, false, MessageKind::BadOption, 0},
      {{"-b:q"}, false, MessageKind::BadOption, 0},
      {{"-kk", "x"}, false, MessageKind::BadOption, 0},
      {{"--jobs=0", "x"}, false, MessageKind::BadOption, 0},
      {{"-y:90", "-s:80", "x"}, false, MessageKind::BadOption, 0},  // comment column past the line
      {{"x", "-"}, false, MessageKind::BadOption, 0},
      {{"-", "x"}, false, MessageKind::BadOption, 0},
      {{"--", ""}, false, MessageKind::BadOption, 0},
      {{"-c:OPTS", "x"}, false, MessageKind::NotAllowedInOptionFile, 0},
      {{"-c:MISSING", "x"}, false, MessageKind::PendingError, kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    testing::ProgramResult result = testing::RunInChild(dir.path(), [&] {
      PosixFileSystem files;
      Options options;
      ReadCommandLine(c.arguments, options, files);
      const EarlyEnd& end = options.end;
      bool same = end.ends && end.version == c.version && end.message == c.message &&
                  end.ioError == c.ioError;
      std::exit(same ? 0 : 3);
    });
    EXPECT_EQ(result.exitStatus, 0) << "another end";
    EXPECT_EQ(Visible(result.output + result.errors), "") << "the parser prints nothing";
  }
}

// -a and -b are kept in order for the program run, with whether the banner goes with them.
TEST(ReadCommandLine, AboutAndListingsAreKeptInOrderWithTheirBanner) {
  PosixFileSystem files;
  struct Case {
    std::vector<std::string> arguments;
    std::vector<const KeywordTable*> shown;
    bool banner;
  } cases[] = {
      {{"-a"}, {nullptr}, true},
      {{"-b:f", "-a", "-b:p"},
       {ListingTableForLetter('f'), nullptr, ListingTableForLetter('p')},
       true},
      {{"-a", "--quiet"}, {nullptr}, true},  // the banner went out with -a already
      {{"--quiet", "-a"}, {nullptr}, false},
      {{"--check", "-b:t"}, {ListingTableForLetter('t')}, false},
      {{"-", "-a"}, {nullptr}, false},
      {{"-a", "-"}, {nullptr}, false},  // the filter's standard output holds only its text
      {{"-b:t", "--diff"}, {ListingTableForLetter('t')}, false},
      {{"-a", "--", "-"}, {nullptr}, true},  // "-" after "--" is a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Options options;
    ReadCommandLine(c.arguments, options, files);
    EXPECT_FALSE(options.end.ends);
    EXPECT_EQ(options.shown, c.shown);
    EXPECT_EQ(options.bannerWithShown, c.banner);
  }
}

// "-", --check and --diff keep standard output for the result wherever they stand before a
// "--", also after an argument that ends the reading; an option file's --check from where
// it is read.
TEST(ReadCommandLine, TheFilterArgumentsKeepStandardOutputWhereverTheyStand) {
  testing::ScratchDirectory dir;
  dir.Write("CHECK", "--check");
  struct Case {
    std::vector<std::string> arguments;
    bool resultOnly;
  } cases[] = {
      {{"-"}, true},
      {{"-x", "-"}, true},
      {{"-h", "-k", "--check"}, true},
      {{"?", "--diff"}, true},
      {{"x.pas", "-", "--"}, true},
      {{"x.pas"}, false},
      {{"-x", "--", "-"}, false},
      {{"--", "--check"}, false},
      {{"--quiet", "x.pas"}, false},
      {{"-c:" + dir.PathOf("CHECK"), "x.pas"}, true},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    Options options;
    ReadCommandLine(c.arguments, options, files);
    EXPECT_EQ(options.resultOnly, c.resultOnly);
    if (c.resultOnly) {
      EXPECT_TRUE(options.quiet);
    }
  }
}

}  // namespace
}  // namespace kempt
