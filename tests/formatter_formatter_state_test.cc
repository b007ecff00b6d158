// The formatter state: its writer, and the start of every pass.
#include "formatter/formatter_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/engine.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::PlainOptions;
using testing::Visible;

// The writer keeps at least the last 50 bytes written.
TEST(FormatterState, RecentTextKeepsTheTailOfTheOutput) {
  FormatterState state(PlainOptions(), testing::EmptyDictionary());
  std::string input = "xx";  // not at its end, so WritePiece adds no look-ahead
  MemorySource source(input);
  MemorySink sink;
  state.Bind(source, sink);
  state.ReadChar();

  state.lineText = std::string(60, 'a');
  state.WritePiece();
  EXPECT_EQ(state.RecentTextKept(), std::string(60, 'a'));

  state.lineText = std::string(30, 'b');
  state.WritePiece();
  state.lineText = std::string(40, 'c');
  state.WritePiece();
  EXPECT_EQ(state.RecentTextKept(), std::string(10, 'b') + std::string(40, 'c'));
  EXPECT_EQ(state.Flush(), 0);
  EXPECT_EQ(sink.text(), std::string(60, 'a') + std::string(30, 'b') + std::string(40, 'c'));
}

// A state kept for the next pass or file starts it as a fresh one would: a pass that ends
// inside a failed write, open blocks, a CASE, assembler code, parentheses and a comment
// leaves nothing behind for the next.
TEST(FormatterState, EveryPassStartsAfresh) {
  FormatOptions options = PlainOptions();
  options.lineLength = 40;
  FormatterState state(options, testing::EmptyDictionary());
  const std::string dirty =
      "begin\r\ncase x of\r\n1: begin asm\r\nmov ax, (1\r\n      { open comment";
  auto dirtyPass = [&](ByteSink& sink) {
    MemorySource source(dirty);
    return RunPass(1, state, source, sink);
  };
  testing::FailingSink failingSink;
  EXPECT_EQ(dirtyPass(failingSink), kDiskWriteError);
  MemorySink ignored;
  EXPECT_EQ(dirtyPass(ignored), 0);

  std::string text = "if a and\r\nb then\r\nx:=f(a,b);\r\nvar\r\nl:\r\ny;\r\n";
  MemorySource formatSource(text);
  MemorySink formatted;
  EXPECT_EQ(RunPass(1, state, formatSource, formatted), 0);
  EXPECT_EQ(
      Visible(formatted.text()),
      Visible(
          "if a and\r\n    b \r\nthen\r\n  x := f (a, b);\r\nvar\r\n  l:\r\n  y;\r\n  \x1A\x1A"));

  EXPECT_EQ(dirtyPass(ignored), 0);
  std::string longLine =
      "x := aaaaaaaaaa + bbbbbbbbbb;\r\n  x := aaaaaaaaaa + bbbbbbbbbb + cccccccccc + "
      "dddddddddd;\r\n";
  MemorySource wrapSource(longLine);
  MemorySink wrapped;
  EXPECT_EQ(RunPass(2, state, wrapSource, wrapped), 0);
  EXPECT_EQ(Visible(wrapped.text()), Visible("x := aaaaaaaaaa + bbbbbbbbbb;\r\n"
                                             "  x := aaaaaaaaaa + bbbbbbbbbb + \r\n"
                                             "  cccccccccc + dddddddddd;\r\n\x1A"));
}

}  // namespace
}  // namespace kempt
