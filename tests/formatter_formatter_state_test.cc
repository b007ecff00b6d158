// The formatter state: its writer, and the start of every pass.
#include "formatter/formatter_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::PlainOptions;
using testing::Visible;

// A state bound to a source that is not at its end, so that WritePiece adds no look-ahead.
struct PieceWriter {
  explicit PieceWriter(const FormatOptions& options = PlainOptions())
      : state(options, testing::EmptyDictionary()) {
    state.Bind(source, sink);
    state.ReadChar();
  }
  void Write(std::string_view piece, bool newLine = false, std::uint8_t indent = 0) {
    state.lineText = piece;
    state.PlaceAt(state.Column(), indent, newLine);
    state.WritePiece();
  }

  std::string input = "xx";
  MemorySource source{input};
  MemorySink sink;
  FormatterState state;
};

// Bytes that show where each one went: a piece moved by one byte too few or too many, or
// cut, reads differently.
std::string Numbered(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 43);
  return text;
}

// The line break and indentation go in front of a piece whatever their lengths and the
// piece's: short ones take fixed-size stores, longer ones a move, and a piece beyond the
// buffer's room makes it grow.
TEST(FormatterState, LineBreakAndIndentationGoInFrontOfEveryPiece) {
  const std::vector<std::size_t> lengths = {
      0, 1, 15, 16, 17, 31, 32, 33, 64, 300, testing::PassFlushSize() + 4096};
  const std::vector<std::uint8_t> indents = {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 100, 127};
  for (std::size_t length : lengths) {
    for (std::uint8_t indent : indents) {
      SCOPED_TRACE(::testing::Message() << "piece of " << length << ", indent " << int{indent});
      PieceWriter writer;
      writer.Write("a;");
      writer.Write(Numbered(length), true, indent);
      writer.Write("z");
      EXPECT_EQ(writer.state.Flush(), 0);
      EXPECT_EQ(Visible(writer.sink.text()),
                Visible("a;\r\n" + std::string(indent, ' ') + Numbered(length) + "z"));
    }
  }
}

// With a comment column, a piece that opens a comment gets the blanks to it, after the
// line break if one is due; other pieces get only the line break and indentation.
TEST(FormatterState, CommentColumnPutsBlanksInFrontOfComments) {
  struct Case {
    const char* piece;
    std::uint16_t column;
    bool newLine;
    const char* expected;  // what follows "a;"
  };
  const Case cases[] = {
      {"{c}", 1, false, "{c}"},
      {"{c}", 2, false, " {c}"},
      {"(*c*)", 20, false, "                   (*c*)"},
      {"{c}", 20, true, "\r\n                   {c}"},
      {"{a long comment that is longer than thirty-two bytes}", 40, true,
       "\r\n                                       "
       "{a long comment that is longer than thirty-two bytes}"},
      {"x := 1;", 20, true, "\r\n    x := 1;"},
      {"x := 1;", 20, false, "x := 1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    FormatOptions options = PlainOptions();
    options.commentColumnSet = true;
    options.commentColumn = c.column;
    PieceWriter writer(options);
    writer.Write("a;");
    writer.Write(c.piece, c.newLine, 4);
    EXPECT_EQ(writer.state.Flush(), 0);
    EXPECT_EQ(Visible(writer.sink.text()), Visible(std::string("a;") + c.expected));
  }
}

// The last solid byte of the window (not CR, LF or a blank) is found in the written text,
// also when a flush has dropped all but the last 256 bytes of a long last piece.
TEST(FormatterState, LastSolidByteOfTheWindow) {
  // The next piece of 100 bytes or more flushes.
  const std::string filler(testing::PassFlushSize() - 100, 'a');
  const std::string blanks300(300, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    char lastSolid;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"nothing written", {}, 0, ""},
      {"blanks only", {"  "}, 0, "  "},
      {"a short piece looks back 50 bytes",
       {"abc", std::string(10, ' ')},
       'c',
       "abc" + std::string(10, ' ')},
      {"50 blanks hide what is before them",
       {"abc", std::string(60, ' ')},
       0,
       std::string(60, ' ')},
      {"a long piece is the window by itself",
       {"q" + std::string(60, ' ')},
       'q',
       "q" + std::string(60, ' ')},
      {"an empty piece leaves the window as it was",
       {"q" + std::string(60, ' '), ""},
       'q',
       "q" + std::string(60, ' ')},
      {"its solid byte dropped by the flush",
       {filler, "x" + blanks300},
       'x',
       std::string(256, ' ')},
      {"and then an empty piece", {filler, "x" + blanks300, ""}, 'x', std::string(256, ' ')},
      {"and then a short piece of blanks",
       {filler, "x" + blanks300, "   "},
       0,
       std::string(50, ' ')},
      {"a long piece of blanks after solid bytes", {filler, blanks300}, 0, std::string(256, ' ')},
      {"a comment longer than what is kept",
       {filler, "{" + std::string(400, 'c') + "}"},
       '}',
       std::string(255, 'c') + "}"},
      {"a comment and blanks", {filler, "{c}" + blanks300}, '}', std::string(256, ' ')},
      {"a piece longer than the buffer, and then blanks",
       {std::string(testing::PassFlushSize() + 4096, 'x') + " ", "  "},
       'x',
       std::string(47, 'x') + "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceWriter writer;
    std::string all;
    for (const std::string& piece : c.pieces) {
      writer.Write(piece);
      all += piece;
    }
    EXPECT_EQ(writer.state.recentText.LastSolid(), c.lastSolid);
    EXPECT_EQ(Visible(writer.state.RecentTextKept()), Visible(c.kept));
    EXPECT_EQ(writer.state.Flush(), 0);
    testing::ExpectSameText(writer.sink.text(), all, "the written text");
  }
}

// PROCEDURE after "=" in a type section begins a procedural type and stays on its line;
// the "=" is found behind 300 blanks in the last piece, also where the output is flushed
// at the flush size right after that piece and only its last 256 blanks are kept. The rows
// put the piece's line break at the flush size less 308 (the piece ends in front of the
// flush), at the first and last places where the flush cuts it, and at the flush size (the
// flush comes before it).
TEST(FormatterState, ProceduralTypeAcrossTheOutputFlush) {
  const std::string tail =
      "type\r\n  t =" + std::string(300, ' ') + "procedure;\r\n  p = integer;\r\n";
  const std::string expectedTail =
      "type\r\n  t =" + std::string(300, ' ') + "procedure;\r\n  p = integer;\r\n  \x1A\x1A";
  const std::size_t kFlush = testing::PassFlushSize();
  for (std::size_t lineBreakAt : {kFlush - 308, kFlush - 307, kFlush - 150, kFlush - 1, kFlush}) {
    SCOPED_TRACE(lineBreakAt);
    // Comment lines, which come out as they are, fill the output in front of "type".
    std::size_t fill = lineBreakAt - 4;
    std::string filler;
    while (filler.size() + 200 < fill) filler += "{" + std::string(96, 'a') + "}\r\n";
    filler += "{" + std::string(fill - filler.size() - 4, 'b') + "}\r\n";
    std::string formatted = testing::Format(filler + tail);
    testing::ExpectSameText(formatted.substr(0, filler.size()), filler, "the filler");
    EXPECT_EQ(Visible(formatted.substr(filler.size())), Visible(expectedTail));
  }
}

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
  // The wrap pass reads the first pass's output, and what that pass noted of it: none of
  // the dirty pass's notes is left.
  std::string longLine =
      "x := aaaaaaaaaa + bbbbbbbbbb;\r\n  x := aaaaaaaaaa + bbbbbbbbbb + cccccccccc + "
      "dddddddddd;\r\n";
  MemorySource longSource(longLine);
  MemorySink firstPass;
  EXPECT_EQ(RunPass(1, state, longSource, firstPass), 0);
  EXPECT_EQ(Visible(firstPass.text()), Visible(longLine + "\x1A\x1A"));
  MemorySource wrapSource(firstPass.text());
  MemorySink wrapped;
  EXPECT_EQ(RunPass(2, state, wrapSource, wrapped), 0);
  EXPECT_EQ(Visible(wrapped.text()), Visible("x := aaaaaaaaaa + bbbbbbbbbb;\r\n"
                                             "  x := aaaaaaaaaa + bbbbbbbbbb + \r\n"
                                             "  cccccccccc + dddddddddd;\r\n\x1A"));
}

}  // namespace
}  // namespace kempt
