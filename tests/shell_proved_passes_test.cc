#include "shell/proved_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/corrupting_engine.h"
#include "support/engine.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::AfterPasses;
using testing::Visible;

const char kSource[] =
    "program demo;\r\n"
    "var total:integer;\r\n"
    "begin\r\n"
    "if total>0 then writeln('a fairly long string literal that will have to be wrapped',"
    "total*2,' and more text after it')\r\n"
    "else total:=1;\r\n"
    "end.\r\n";

// What the last pass writes under --eol=lf, worked out here on its own: LF line ends before
// the first 0x1A and nothing from it on, unless more than marks, blanks and line ends
// follow it; then all of that follows as it is.
std::string LfBeforeMark(const std::string& text) {
  std::size_t mark = text.find('\x1a');
  std::string body = text.substr(0, mark);
  std::string converted;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    converted += body[i];
  }
  if (mark == std::string::npos) return converted;
  std::string tail = text.substr(mark);
  if (tail.find_first_not_of(std::string_view("\x1a \t\r\n", 5)) == std::string::npos) {
    return converted;
  }
  return converted + tail;
}

// The line (from 1) of the first ":=" of `text`.
std::uint32_t LineOfAssignment(const std::string& text) {
  std::size_t at = text.find(":=");
  EXPECT_NE(at, std::string::npos);
  return 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

struct PassesRun {
  Status status = 0;
  std::string text;
  Refusal refusal;
};

PassesRun RunPasses(const std::string& source, const FormatOptions& options, bool lf,
                    const PassRunner& runPass) {
  FilePasses passes(options, testing::BuiltinDictionary());
  PassesRun run;
  run.text = source;
  run.refusal = {9, 9};  // to be overwritten
  run.status = RunProvedPasses(PassCount(options), passes, runPass, lf, &run.text, &run.refusal);
  return run;
}

// Every combination of passes, line ends, a text after the end-of-file mark and a refused
// pass: the text to write is the last pass's, nothing when pass 1 is refused, and pass 1's
// text with the line ends of the last pass when a later one is.
TEST(RunProvedPasses, WritesTheLastProvedTextOrPassOnesOrNothing) {
  for (const std::string& tail : {std::string(), std::string("\x1a\x1a\r\n"),
                                  std::string("\x1a"
                                              "a note after the mark\r\n")}) {
    const std::string source = kSource + tail;
    for (int lineLength : {255, 40}) {
      FormatOptions options;
      options.lineLength = static_cast<std::uint8_t>(lineLength);
      const int passCount = PassCount(options);
      for (bool lf : {false, true}) {
        for (int victim = 0; victim <= passCount; ++victim) {
          SCOPED_TRACE(Visible(tail) + ", line length " + std::to_string(lineLength) +
                       (lf ? ", LF" : ", CR LF") + ", pass refused " + std::to_string(victim));
          testing::CorruptingEngine engine(victim, [](std::string text) {
            std::size_t at = text.find(":=");
            if (at != std::string::npos) text.erase(at, 1);
            return text;
          });
          PassesRun run = RunPasses(source, options, lf, engine.Runner());
          ASSERT_EQ(run.status, 0);
          std::string expected;
          Refusal refusal;
          if (victim == 0) {
            expected = AfterPasses(source, options, passCount);
          } else {
            refusal = {victim, LineOfAssignment(AfterPasses(source, options, victim - 1))};
            if (victim > 1) expected = AfterPasses(source, options, 1);
          }
          if (lf && !expected.empty()) expected = LfBeforeMark(expected);
          EXPECT_EQ(Visible(run.text), Visible(expected));
          EXPECT_EQ(run.refusal.pass, refusal.pass);
          EXPECT_EQ(run.refusal.line, refusal.line);
        }
      }
    }
  }
}

// A file formatted before: every pass leaves it as it is, and so does the whole run.
TEST(RunProvedPasses, ATextFormattedBeforeComesOutAsItWent) {
  const std::string formatted =
      "Program demo;\r\nVar total: Integer;\r\nBegin\r\n  If total > 0 Then total := 1;\r\n"
      "End.\r\n\x1a\x1a";
  for (int lineLength : {255, 40}) {
    FormatOptions options;
    options.lineLength = static_cast<std::uint8_t>(lineLength);
    for (bool lf : {false, true}) {
      PassesRun run = RunPasses(formatted, options, lf, {});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(Visible(run.text), Visible(lf ? LfBeforeMark(formatted) : formatted));
      EXPECT_EQ(run.refusal.pass, 0);
    }
  }
}

TEST(RunProvedPasses, AFailingPassEndsTheRunWithItsStatus) {
  FormatOptions options;
  options.lineLength = 40;
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("pass " + std::to_string(failing));
    int ran = 0;
    PassRunner runPass = [&](int passNumber, FilePasses& passes, ByteSource& source,
                             ByteSink& sink) -> Status {
      ++ran;
      if (passNumber == failing) return kDiskWriteError;
      return RunPass(passNumber, passes, source, sink);
    };
    PassesRun run = RunPasses(kSource, options, false, runPass);
    EXPECT_EQ(run.status, kDiskWriteError);
    EXPECT_EQ(ran, failing) << "no pass runs after the one that failed";
  }
}

TEST(ProofRulesFor, OnlyTheWrappingPassMayBreakWhereWrappingDoes) {
  EXPECT_FALSE(ProofRulesFor(1).wrapAllowances);
  EXPECT_TRUE(ProofRulesFor(2).wrapAllowances);
  EXPECT_FALSE(ProofRulesFor(3).wrapAllowances);
}

}  // namespace
}  // namespace kempt
