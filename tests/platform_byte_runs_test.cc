// Runs of bytes handled eight at a time: the fast forms against the plain byte loops they
// stand for, at every length and place that changes their path.
#include "platform/byte_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kempt {
namespace {

// Every run of 0 to 40 blanks, at every alignment, ended by another byte (a tab, a zero
// byte, a letter, 0xA0, the 0x1A mark) with blanks and padding behind it: the count is that
// of the byte loop.
TEST(ByteRuns, CountBlanksCountsWhatTheByteLoopCounts) {
  for (std::size_t at = 0; at < 8; ++at) {
    for (std::size_t blanks = 0; blanks <= 40; ++blanks) {
      for (char stop : {'\t', '\0', 'x', static_cast<char>(0xA0), kEndOfFileMark}) {
        std::string text =
            std::string(at, 'y') + std::string(blanks, ' ') + stop + std::string(7, ' ');
        ASSERT_EQ(CountBlanks(text.data() + at), blanks)
            << blanks << " blanks at " << at << ", then byte " << int(stop);
      }
    }
  }
}

// Every count up to 40 bytes, moved forward and back by every distance up to 20 inside one
// buffer (so the ranges overlap where the distance is less than the count): the bytes land
// as memmove puts them, and no byte outside the target changes.
TEST(ByteRuns, MoveBytesMovesAsMemmove) {
  for (std::size_t count = 0; count <= 40; ++count) {
    for (std::size_t from = 0; from <= 20; ++from) {
      for (std::size_t to = 0; to <= 20; ++to) {
        std::string buffer(64, '\0');
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>('A' + i);
        std::string expected = buffer;
        std::memmove(expected.data() + to, expected.data() + from, count);
        MoveBytes(buffer.data() + to, buffer.data() + from, count);
        ASSERT_EQ(buffer, expected) << count << " bytes from " << from << " to " << to;
      }
    }
  }
}

}  // namespace
}  // namespace kempt
