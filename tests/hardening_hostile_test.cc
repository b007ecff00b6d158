// Hostile file names and hostile contents, end to end with the built program: each file is
// formatted (or the run fails with its message), nothing crashes, and no byte is lost: the
// backup holds the source as it was, and the new text holds every character of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/format.h"
#include "support/corpus.h"
#include "support/engine.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::FileReport;
using testing::Formatted;
using testing::ScratchDirectory;
using testing::Transcript;
using testing::Visible;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln('x',1+2);\r\nend.\r\n";

std::string BackupName(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BAK";
}

// The characters of a text that formatting keeps: no blanks, tabs or line ends, letters in
// one case, the source up to its first 0x1A and the output without its final 0x1A bytes.
std::string Kept(std::string_view text, bool isSource) {
  if (isSource) {
    text = testing::UpToEndOfFileMark(text);
  } else {
    text = testing::WithoutTrailingEndOfFileMarks(text);
  }
  std::string kept;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    kept += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return kept;
}

// Wrapping may add "'+'" (a split literal continued) and nothing else. Where the added
// quotes and pluses are can be ambiguous, so every reading is followed.
bool OnlyContinuationsAdded(const std::string& source, const std::string& wrapped) {
  if (wrapped.size() < source.size() || (wrapped.size() - source.size()) % 3 != 0) return false;
  std::vector<std::size_t> reachable[4];  // source positions against wrapped position j % 4
  reachable[0].push_back(0);
  auto add = [&reachable](std::size_t at, std::size_t position) {
    std::vector<std::size_t>& there = reachable[at % 4];
    if (std::find(there.begin(), there.end(), position) == there.end()) {
      there.push_back(position);
    }
  };
  for (std::size_t j = 0; j < wrapped.size(); ++j) {
    for (std::size_t i : reachable[j % 4]) {
      if (i < source.size() && source[i] == wrapped[j]) add(j + 1, i + 1);
      if (wrapped.compare(j, 3, "'+'") == 0) add(j + 3, i);
    }
    reachable[j % 4].clear();
  }
  const std::vector<std::size_t>& last = reachable[wrapped.size() % 4];
  return std::find(last.begin(), last.end(), source.size()) != last.end();
}

// Formats `name` alone in a fresh directory with `arguments` and checks the whole run: the
// transcript, the exit status, the new text against the engine in memory, the backup, and
// that every character of the source is still there.
void ExpectFormattedInPlace(const std::string& name, const std::string& source,
                            std::vector<std::string> arguments, const FormatOptions& options) {
  ScratchDirectory dir;
  dir.Write(name, source);
  // A source without CR is written as Unix text; one that comes out as it went in is not
  // written and gets no backup.
  std::string expected = testing::AfterPasses(source, options, PassCount(options));
  if (source.find('\r') == std::string::npos) expected = testing::UnixTextOf(expected);
  Files files = {{name, expected}};
  if (expected != source) files[BackupName(name)] = source;
  testing::ExpectRun(testing::RunKempt(dir.path(), arguments), dir,
                     {.output = Transcript(FileReport(name, source, expected)), .files = files});
  const std::string after = dir.Read(name);
  if (PassCount(options) == 1) {
    EXPECT_EQ(testing::FindChangedCharacter(source, testing::UpToEndOfFileMark(after)), "");
  } else {
    EXPECT_TRUE(
        OnlyContinuationsAdded(Kept(source, true), Kept(testing::UpToEndOfFileMark(after), false)))
        << "the three passes changed more than the continuation of split literals";
  }
}

TEST(HardeningNames, EveryHostileNameIsFormattedAndBackedUp) {
  const std::vector<std::string> names = {
      "with blank.pas",
      " leading blank.pas",
      "it's.pas",
      "\"quoted\".pas",
      "$dollar$.pas",
      "KEMPT.$$$.pas",
      "caf\xC3\xA9.pas",   // UTF-8
      "\xE4\xF6\xFC.pas",  // Latin-1
      "\xFF\xFE\x80.pas",  // no encoding at all
      "-w.pas",            // an option, were it on the command line
      "-s:40.pas",
      "--.pas",
      "two.dots.pas",
      ".pas",
      "star*.pas",
      "what?.pas",
      "back\\slash.pas",
      "new\nline.pas",
      "tab\there.pas",
      std::string(196, 'n') + ".pas",  // 200 characters
      std::string(251, 'm') + ".pas",  // the longest name the file system allows
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(Visible(name));
    ExpectFormattedInPlace(name, kProgram, {"*"}, FormatOptions{});
  }
}

TEST(HardeningNames, AHostileNameCanBeGivenOnTheCommandLine) {
  for (const std::string& name :
       {std::string("with blank.pas"), std::string("it's.pas"), std::string("a$dollar$.pas"),
        std::string("caf\xC3\xA9.pas"), std::string(196, 'n') + ".pas"}) {
    SCOPED_TRACE(Visible(name));
    ExpectFormattedInPlace(name, kProgram, {name}, FormatOptions{});
  }
  // Without its extension, which the program supplies.
  ExpectFormattedInPlace("it's.PAS", kProgram, {"it's"}, FormatOptions{});
}

std::string Repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

std::string Nested(std::string_view open, std::string_view middle, std::string_view close,
                   int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += middle;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

struct HostileContent {
  const char* what;
  std::string bytes;
};

std::vector<HostileContent> HostileContents() {
  using namespace std::string_literals;
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"only blanks", "    "},
      {"only line ends", "\r\n\r\n\r\n"},
      {"only an end-of-file mark", "\x1A"},
      {"NUL bytes", "program p;\0\r\nbegin\0x:=\0 1;\r\n\0end.\0\r\n"s},
      {"an end-of-file mark in the middle of a line", "x:=1;\x1Ay:=2;\r\n"},
      {"an end-of-file mark at the end", "program p;\r\nbegin\r\nend.\r\n\x1A"},
      {"only CR", "program p;\rbegin\rif a then\rx:=1;\rend.\r"},
      {"only LF", "program p;\nbegin\nif a then\nx:=1;\nend.\n"},
      {"mixed line ends", "program p;\r\nbegin\nx:=1;\ry:=2;\n\rz:=3;\r\n\r\nend.\n"},
      {"a line end split as LF CR", "begin\n\rx:=1;\n\rend;\n\r"},
      {"bytes above 127", "x:='\xE4\xF6\xFC';{\xFF\xFE}\r\n\x80\x81:=\xA0;\r\n"},
      {"an unclosed literal", "program p;\r\nbegin\r\nwriteln('never closed);\r\nend.\r\n"},
      {"an unclosed brace comment", "program p;\r\nbegin { never closed\r\nx:=1;\r\nend.\r\n"},
      {"an unclosed paren-star comment", "begin (* never\r\nclosed\r\nend.\r\n"},
      {"an unclosed double quote", "begin\r\nx:=\"abc;\r\nend.\r\n"},
      {"closers without openers", "end end; until x; else } *) ) ] end.\r\n"},
      {"a quote at the very end", "x:='"},
      {"a brace at the very end", "x:={"},
      {"300 nested BEGINs", Nested("begin\r\n", "x:=1;\r\n", "end;\r\n", 300)},
      {"300 nested BEGINs on one line", Nested("begin ", "x:=1;", " end;", 300)},
      {"300 nested records and cases",
       Nested("r=record case k:integer of 1:(\r\n", "x:integer;\r\n", ");end;\r\n", 300)},
      {"300 nested parentheses", "x:=" + Nested("(", "1", ")", 300) + ";\r\n"},
      {"a word of 100,000 letters", "x:=" + std::string(100000, 'w') + ";\r\n"},
      {"a literal of 100,000 bytes", "x:='" + std::string(100000, 's') + "';\r\n"},
      {"a comment of 100,000 bytes", "{" + Repeated("comment ", 100000) + "}\r\n"},
      {"a 10 MB line with no line end",
       Repeated("if a<>b then x:=x+1 else begin y:='s'; {c} end; ", 10 * 1024 * 1024)},
  };
}

TEST(HardeningContents, EveryHostileContentFormatsWithoutLosingACharacter) {
  for (const HostileContent& c : HostileContents()) {
    SCOPED_TRACE(c.what);
    ExpectFormattedInPlace("T.PAS", c.bytes, {"T.PAS"}, FormatOptions{});
  }
}

// A DOS text ends at its first 0x1A: what follows it is not formatted, wherever the mark
// stands, and is written back unchanged after the formatted text. The backup keeps the
// whole source.
TEST(HardeningContents, FormattingEndsAtTheFirstEndOfFileMark) {
  const std::vector<HostileContent> cases = {
      {"after a line end",
       "program p;\r\nbegin\r\nend.\r\n\x1A"
       "after the mark\r\n"},
      {"after a lone LF",
       "begin\nx:=1;\n\x1A"
       "after the mark"},
      {"in a line",
       "begin\r\nx:=1;\x1A"
       "after the mark\r\n"},
      {"after a word",
       "begin\r\nx:=y\x1A"
       "after the mark\r\n"},
      {"in a comment",
       "begin\r\n{ open\x1A"
       "after the mark }\r\n"},
  };
  for (const HostileContent& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFormattedInPlace("T.PAS", c.bytes, {"T.PAS"}, FormatOptions{});
  }
}

TEST(HardeningContents, EveryHostileContentWrapsWithoutLosingACharacter) {
  FormatOptions options;
  options.lineLength = 40;
  for (const HostileContent& c : HostileContents()) {
    SCOPED_TRACE(c.what);
    ExpectFormattedInPlace("T.PAS", c.bytes, {"-s:40", "T.PAS"}, options);
  }
}

TEST(HardeningContents, EveryHostileContentFormatsCompactAndUnstructured) {
  FormatOptions options;
  options.convertKeywords = false;
  options.structureBlocks = false;
  options.indentStep = 0;
  options.keepCompact = true;
  options.commentColumnSet = true;
  options.commentColumn = 9;
  for (const HostileContent& c : HostileContents()) {
    SCOPED_TRACE(c.what);
    ExpectFormattedInPlace("T.PAS", c.bytes, {"-w", "-d:0", "-k", "-y:9", "T.PAS"}, options);
  }
}

}  // namespace
}  // namespace kempt
