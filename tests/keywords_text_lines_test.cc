// The line reader shared by option files and the own-words file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keywords/text_lines.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ChunkedSource;
using testing::Visible;

// Reads to the end and checks what callers rely on there: the ReadLine that fails has emptied the
// string, and AtEnd agrees that nothing follows. A read error has to end the loop the same way.
std::vector<std::string> AllLines(TextLineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(reader.AtEnd());
  return lines;
}

// The brackets keep empty lines apart from no lines: {"", ""} gives "[][]" and {} gives an empty
// string.
std::string VisibleLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "[" + Visible(line) + "]";
  return out;
}

struct LineCase {
  std::string name;
  std::string text;
  std::vector<std::string> lines;
};

// CR LF is one line end, and a CR or an LF without its partner is one too: in "c\rd\n\re" the LF
// ends d and the CR after it ends an empty line. 0x1A ends the text; characters before it on its
// line still make a last line, but with none there no line is added.
std::vector<LineCase> LineCases() {
  std::string a300(300, 'a');
  std::string a255(255, 'a');
  // 4095 is 585 times 7, so in pieces of 7 bytes the line end after the x's opens a new piece. A
  // CR there is byte 4096, which leaves its LF just past the first 4096 bytes.
  std::string x4095(4095, 'x');
  return {
      {"empty file", "", {}},
      {"last line without line end", "abc", {"abc"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"CR alone", "abc\rdef\r", {"abc", "def"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR then CR LF", "\r\r\n", {"", ""}},
      {"LF alone", "one\ntwo\nthree\n", {"one", "two", "three"}},
      {"LF alone, last line without line end", "one\ntwo", {"one", "two"}},
      {"mixed line ends", "a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF after CR LF is an empty line", "abc\r\n\n", {"abc", ""}},
      {"LF CR is two line ends", "\n\r", {"", ""}},
      {"CR CR LF LF", "x\r\r\n\ny", {"x", "", "", "y"}},
      {"Ctrl-Z right after LF", "abc\n\x1A\ndef", {"abc"}},
      {"long LF line is cut", a300 + "\nb", {a255, "b"}},
      {"LF as the first byte of a read", x4095 + "\ny", {std::string(255, 'x'), "y"}},
      {"Ctrl-Z inside a line",
       "abc\x1A"
       "def\r\nghi",
       {"abc"}},
      {"Ctrl-Z after a line end", "abc\r\n\x1A\r\nxyz", {"abc"}},
      {"Ctrl-Z first",
       "\x1A"
       "abc",
       {}},
      {"Ctrl-Z right after CR", "abc\r\x1A\n", {"abc"}},
      {"long line is cut", a300 + "\r\nb", {a255, "b"}},
      {"long line cut at Ctrl-Z", a300 + "\x1A" + "b", {a255}},
      {"255 characters stay whole", a255 + "\r\n", {a255}},
      {"256th character dropped", a255 + "z\r\n", {a255}},
      {"line end across reads", x4095 + "\r\ny", {std::string(255, 'x'), "y"}},
      {"NUL and high bytes are characters",
       std::string("a\0b\xFF", 4),
       {std::string("a\0b\xFF", 4)}},
  };
}

TEST(TextLineReader, SplitsLinesWholeAndByteByByte) {
  for (const LineCase& c : LineCases()) {
    // One byte at a time parts every CR from its LF; 1 << 20 exceeds the length of every text
    // here.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(c.name + ", chunk " + std::to_string(chunk));
      ChunkedSource source(c.text, chunk);
      TextLineReader reader(source);
      EXPECT_EQ(VisibleLines(AllLines(reader)), VisibleLines(c.lines));
      EXPECT_EQ(reader.error(), 0);
    }
  }
}

TEST(TextLineReader, ReadErrorEndsTheFileAndIsKept) {
  ChunkedSource source("abc\r\nde", 3, kDiskReadError);
  TextLineReader reader(source);
  // The part of the line read before the failure counts as a last line.
  EXPECT_EQ(VisibleLines(AllLines(reader)), VisibleLines({"abc", "de"}));
  EXPECT_EQ(reader.error(), kDiskReadError);

  // With no text at all, AtEnd is the first call to meet the failure; it reports the end, and the
  // number stays for error().
  ChunkedSource failsAtOnce("", 1, kDriveNotReady);
  TextLineReader early(failsAtOnce);
  EXPECT_TRUE(early.AtEnd());
  std::string line = "stale";
  EXPECT_FALSE(early.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(early.error(), kDriveNotReady);
}

TEST(TextLineReader, AtEndLooksAheadWithoutConsuming) {
  MemorySource source("ab\r\ncd");
  TextLineReader reader(source);
  std::string line;
  EXPECT_FALSE(reader.AtEnd());
  // A second look must not skip bytes: "ab" still comes out whole below.
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "cd");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace kempt
