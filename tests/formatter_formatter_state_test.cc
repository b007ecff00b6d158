// The formatter state's writer.
#include "formatter/formatter_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/engine.h"

namespace kempt {
namespace {

using testing::PlainOptions;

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

}  // namespace
}  // namespace kempt
