#include "shell/line_ends.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ScratchDirectory;
using testing::Visible;

TEST(LfLineEnds, TurnsCrLfIntoLfAndLeavesOffTheEndOfFileBytes) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\r\nb\r\n\x1a\x1a", "a\nb\n"},
      {"a\r\nb", "a\nb"},
      {"a\rb\r", "a\rb\r"},  // a CR alone is no line end of the passes
      {"a\r\r\n", "a\r\n"},
      {"a\x1a"
       "b\r\n\x1a",
       "a\x1a"
       "b\n"},  // 0x1A bytes with text after them stay
      {"\r\n\x1a\r\n", "\n\x1a\n"},
      {"a\n\n", "a\n\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(WithLfLineEnds(c.text)), Visible(c.written)) << Visible(c.text);
    // Written a byte at a time, as a pass may write it, the result is the same.
    MemorySink sink;
    LfLineEnds filter(sink);
    Status error = 0;
    for (char byte : c.text) ASSERT_TRUE(filter.Write(&byte, 1, &error));
    ASSERT_TRUE(filter.Finish(&error));
    EXPECT_EQ(Visible(sink.text()), Visible(c.written)) << Visible(c.text);
  }
}

TEST(WritesLf, KeepFollowsTheSource) {
  EXPECT_FALSE(WritesLf(EolMode::Crlf, "a\n"));
  EXPECT_TRUE(WritesLf(EolMode::Lf, "a\r\n"));
  EXPECT_TRUE(WritesLf(EolMode::Keep, "a\nb\n"));
  EXPECT_TRUE(WritesLf(EolMode::Keep, ""));
  EXPECT_FALSE(WritesLf(EolMode::Keep, "a\nb\r\n"));
  EXPECT_FALSE(WritesLf(EolMode::Keep, "a\rb"));
}

TEST(WithLfLineEndsBeforeMark, TurnsTheTextBeforeTheMarkAndKeepsANoteAfterIt) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\r\nb\r\n\x1a\x1a", "a\nb\n"},
      {"a\r\n\x1a \t\r\n\x1a", "a\n"},  // nothing but marks and blanks after the mark
      {"a\r\n\x1a"
       "b\r\n",
       "a\n\x1a"
       "b\r\n"},  // a note after the mark stays as it is
      {"a\r\n\x1a\x1a\r\nb\x1a", "a\n\x1a\x1a\r\nb\x1a"},
      {"a\r\r\n\x1a", "a\r\n"},
      {"\x1a"
       "b",
       "\x1a"
       "b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(WithLfLineEndsBeforeMark(c.text)), Visible(c.written)) << Visible(c.text);
  }
}

TEST(WritesLf, AFileIsReadOnlyForKeep) {
  ScratchDirectory dir;
  dir.Write("lf", "a\nb\n");
  dir.Write("crlf", std::string(100000, 'a') + "\r\n");
  PosixFileSystem files;
  struct Case {
    EolMode mode;
    const char* name;
    bool lf;
  } cases[] = {
      {EolMode::Keep, "lf", true},  {EolMode::Keep, "crlf", false}, {EolMode::Lf, "crlf", true},
      {EolMode::Crlf, "lf", false}, {EolMode::Lf, "missing", true},  // not read: no failure
  };
  for (const Case& c : cases) {
    bool lf = !c.lf;
    EXPECT_EQ(WritesLf(c.mode, files, dir.PathOf(c.name), &lf), 0) << c.name;
    EXPECT_EQ(lf, c.lf) << c.name;
  }
  bool lf = false;
  EXPECT_EQ(WritesLf(EolMode::Keep, files, dir.PathOf("missing"), &lf), kFileNotFound);
}

}  // namespace
}  // namespace kempt
