/*
 * Runs tables of texts and command lines through the option layer and compares what comes back
 * with values written out by hand. ParsePascalInteger is checked for both its verdict and its
 * number; ReadCommandLine is checked through the Options it fills, where number forms such as $FF
 * turn up again as option values. Each command line is read into its own Options, so fields that a
 * row does not set show their defaults and rows cannot affect one another.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"

namespace kempt {
namespace {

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

// Options as ReadCommandLine leaves them for command lines it accepts; the refused ones
// end the program and are tested with the binary.
TEST(ReadCommandLine, AcceptedCommandLinesSetTheirFields) {
  PosixFileSystem files;
  struct Case {
    std::vector<std::string> arguments;
    // A plain function pointer, so the lambdas in the table capture nothing and spell out their
    // expected values.
    void (*check)(const Options&);
  } cases[] = {
      {{"X.PAS"},
       [](const Options& o) {
         EXPECT_TRUE(o.format.convertKeywords);
         // Keyword conversion is held in two places, format and keywords, and both must agree; -W
         // below clears the two together.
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
         // The later -d:3 replaces the step but does not bring back structureBlocks, which -d:0
         // has cleared.
         EXPECT_EQ(o.format.indentStep, 3);
         EXPECT_FALSE(o.format.structureBlocks);
       }},
      {{"-d:10", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 10); }},
      {{"-d:$A", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 10); }},
      {{"-d:+4", "x"}, [](const Options& o) { EXPECT_EQ(o.format.indentStep, 4); }},
      {{"-y:60", "-s:60", "x"},
       [](const Options& o) {
         // commentColumnSet tells a column asked for from the default of 1, and a column equal to
         // the line length, 60 and 60, is accepted.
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
  };
  for (const Case& c : cases) {
    Options options;
    ReadCommandLine(c.arguments, options, files);
    // front() needs at least one argument, so a row with an empty list must not be added.
    SCOPED_TRACE(c.arguments.front());
    EXPECT_FALSE(options.stopAfterOptions);
    c.check(options);
  }
}

}  // namespace
}  // namespace kempt
