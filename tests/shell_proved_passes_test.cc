#include "shell/proved_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

PassesRun RunPasses(const std::string& source, const FormatOptions& options, bool unixText,
                    const PassRunner& runPass) {
  FilePasses passes(options, testing::BuiltinDictionary());
  PassesRun run;
  run.text = "to be overwritten";
  run.refusal = {9, 9};
  run.status = RunProvedPasses(PassCount(options), passes, runPass, unixText, source, &run.text,
                               &run.refusal);
  return run;
}

// Every combination of passes, conventions, a text after the end-of-file mark and a refused
// pass: the text to write is the last pass's, nothing when pass 1 is refused, and pass 1's
// text when a later one is, each as Unix text under Unix text.
TEST(RunProvedPasses, WritesTheLastProvedTextOrPassOnesOrNothing) {
  for (const std::string& tail : {std::string(), std::string("\x1a\x1a\r\n"),
                                  std::string("\x1a"
                                              "a note after the mark\r\n")}) {
    const std::string source = kSource + tail;
    for (int lineLength : {255, 40}) {
      FormatOptions options;
      options.lineLength = static_cast<std::uint8_t>(lineLength);
      const int passCount = PassCount(options);
      for (bool unixText : {false, true}) {
        for (int victim = 0; victim <= passCount; ++victim) {
          SCOPED_TRACE(Visible(tail) + ", line length " + std::to_string(lineLength) +
                       (unixText ? ", Unix text" : ", DOS text") + ", pass refused " +
                       std::to_string(victim));
          testing::CorruptingEngine engine(victim, [](std::string text) {
            std::size_t at = text.find(":=");
            if (at != std::string::npos) text.erase(at, 1);
            return text;
          });
          PassesRun run = RunPasses(source, options, unixText, engine.Runner());
          ASSERT_EQ(run.status, 0);
          std::string expected;
          Refusal refusal;
          if (victim == 0) {
            expected = AfterPasses(source, options, passCount);
          } else {
            refusal = {victim, LineOfAssignment(AfterPasses(source, options, victim - 1))};
            if (victim > 1) expected = AfterPasses(source, options, 1);
          }
          if (unixText && !expected.empty()) expected = testing::UnixTextOf(expected);
          EXPECT_EQ(Visible(run.text), Visible(expected));
          EXPECT_EQ(run.refusal.pass, refusal.pass);
          EXPECT_EQ(run.refusal.line, refusal.line);
        }
      }
    }
  }
}

// A file formatted before, in its own convention: every pass leaves it as it is, and so
// does the whole run.
TEST(RunProvedPasses, ATextFormattedBeforeComesOutAsItWent) {
  const std::string dos =
      "Program demo;\r\nVar total: Integer;\r\nBegin\r\n  If total > 0 Then total := 1;\r\n"
      "End.\r\n\x1a\x1a";
  const std::string unix =
      "Program demo;\nVar total: Integer;\nBegin\n  If total > 0 Then total := 1;\nEnd.\n";
  for (int lineLength : {255, 40}) {
    FormatOptions options;
    options.lineLength = static_cast<std::uint8_t>(lineLength);
    for (bool unixText : {false, true}) {
      SCOPED_TRACE(std::to_string(lineLength) + (unixText ? ", Unix text" : ", DOS text"));
      const std::string& formatted = unixText ? unix : dos;
      PassesRun run = RunPasses(formatted, options, unixText, {});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(Visible(run.text), Visible(formatted));
      EXPECT_EQ(run.refusal.pass, 0);
    }
  }
}

// Under Unix text, a pass that only adds blanks before line ends and writes CR LF (as the
// passes may for a Unix text formatted before) changes nothing that is written: it needs no
// proof, which would refuse the blanks it adds inside the comment. A pass that changes more
// is proved.
TEST(RunProvedPasses, UnderUnixTextOnlyWhatIsWrittenIsProved) {
  const std::string unix = "Begin\n  { a note\n  on two lines }\n  X := 1;\nEnd.\n";
  struct Case {
    const char* what;
    std::function<std::string(std::string)> engine;
    int refused;
  } cases[] = {
      {"blanks and CR LF line ends",
       [](std::string text) {
         std::string dos;
         for (char c : text) {
           if (c == '\n') dos += " \t\r\n";
           if (c != '\r' && c != '\n') dos += c;
         }
         return dos;
       },
       0},
      {"a lost \":\"",
       [](std::string text) {
         text.erase(text.find(":="), 1);
         return text;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CorruptingEngine engine(1, c.engine);
    PassesRun run = RunPasses(unix, FormatOptions{}, true, engine.Runner());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.refusal.pass, c.refused);
    EXPECT_EQ(Visible(run.text), Visible(c.refused == 0 ? unix : ""));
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
