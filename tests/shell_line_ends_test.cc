#include "shell/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// A pass's output (DOS text) as Unix text: LF line ends, no blank or tab before one, one LF
// at the end of a text that is not empty, no 0x1A at the end.
TEST(UnixTextSink, WritesUnixText) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\r\nb\r\n\x1a\x1a", "a\nb\n"},
      {"a\r\nb", "a\nb\n"},                                  // the last line gets its line end
      {"a  \r\n\tb\t \r\nc", "a\n\tb\nc\n"},                 // blanks and tabs before a line end
      {"begin\r\n  \r\n\r\n  x;\r\n", "begin\n\n\n  x;\n"},  // a blank line is empty
      {"a\r\n\r\n \r\n\x1a", "a\n"},                         // empty lines at the end go
      {"a \r\n  \t", "a\n"},
      {"a\n\n", "a\n"},  // LF line ends come out the same
      {"a  \n  b  ", "a\n  b\n"},
      {"\r\n\r\n", "\n"},  // only blank lines: one empty line
      {" \t", "\n"},
      {"", ""},  // an empty text stays empty
      {"\x1a\x1a", ""},
      {"a\rb\r", "a\nb\n"},  // a CR alone ends a line as well
      {"a \rb", "a\nb\n"},
      {"a\r\r\nb\n\rc", "a\n\nb\n\nc\n"},
      {"a\x1a"
       "b\r\n\x1a",
       "a\x1a"
       "b\n"},  // 0x1A bytes with text after them stay
      {"\r\n\x1a\r\n", "\n\x1a\n"},
  };
  for (const Case& c : cases) {
    // Written at once and a byte at a time, as a pass may write it: the same.
    for (std::size_t piece : {c.text.size(), std::size_t{1}}) {
      MemorySink sink;
      UnixTextSink filter(sink);
      Status error = 0;
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        ASSERT_TRUE(filter.Write(c.text.data() + at, std::min(piece, c.text.size() - at), &error));
      }
      ASSERT_TRUE(filter.Finish(&error));
      EXPECT_EQ(Visible(sink.text()), Visible(c.written))
          << Visible(c.text) << " in pieces of " << piece;
    }
  }
}

TEST(WritesUnixText, KeepFollowsTheSource) {
  EXPECT_FALSE(WritesUnixTextFor(EolMode::Crlf, "a\n"));
  EXPECT_TRUE(WritesUnixTextFor(EolMode::Lf, "a\r\n"));
  EXPECT_TRUE(WritesUnixTextFor(EolMode::Keep, "a\nb\n"));
  EXPECT_TRUE(WritesUnixTextFor(EolMode::Keep, ""));
  EXPECT_FALSE(WritesUnixTextFor(EolMode::Keep, "a\nb\r\n"));  // line ends of both kinds
  EXPECT_FALSE(WritesUnixTextFor(EolMode::Keep, "a\rb"));
  EXPECT_FALSE(WritesUnixTextFor(EolMode::Keep, "a\n\x1a\r\n"));  // a CR after the mark counts
  EXPECT_TRUE(WritesUnixText(EolMode::Keep, false));
  EXPECT_FALSE(WritesUnixText(EolMode::Keep, true));
  EXPECT_TRUE(WritesUnixText(EolMode::Lf, true));
  EXPECT_FALSE(WritesUnixText(EolMode::Crlf, false));
}

// The text kept after the mark is written as it stands, blanks before its line ends, CRs
// and marks included; the text before it is Unix text.
TEST(AsUnixText, TurnsTheTextBeforeTheMarkAndKeepsANoteAfterIt) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\r\nb\r\n\x1a\x1a", "a\nb\n"},
      {"a\r\n\x1a \t\r\n\x1a", "a\n"},  // nothing but marks and blanks after the mark
      {"a  \r\n\x1a"
       "b  \r\n",
       "a\n\x1a"
       "b  \r\n"},  // a note after the mark stays as it is
      {"a\r\n\x1a\x1a\r\nb\x1a", "a\n\x1a\x1a\r\nb\x1a"},
      {"a \x1a"
       "b",
       "a\n\x1a"
       "b"},  // the text before the note ends with its LF
      {"a\r\r\n\x1a", "a\n"},
      {"\x1a"
       "b",
       "\x1a"
       "b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(AsUnixText(c.text)), Visible(c.written)) << Visible(c.text);
    EXPECT_EQ(Visible(AsUnixText(c.written)), Visible(c.written)) << "Unix text stays as it is";
  }
}

}  // namespace
}  // namespace kempt
