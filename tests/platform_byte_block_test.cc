// Sixteen bytes compared at once: the bits a comparison gives, in both of their forms.
#include "platform/byte_block.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace kempt {
namespace {

// Every pattern of 16 matches: a block holds 'x' where the pattern has its bit set and
// another byte elsewhere (each time another, 0x00 and 0xFF among them). Both forms give the
// pattern, the first byte as the lowest bit; the portable one is what processors without
// SSE2 run.
TEST(ByteBlock, AComparisonGivesOneBitPerByteFirstByteLowest) {
  for (std::uint32_t pattern = 0; pattern < (1u << 16); ++pattern) {
    std::string block(16, '\0');
    for (std::size_t i = 0; i < 16; ++i) {
      block[i] = (pattern >> i & 1) != 0 ? 'x' : static_cast<char>((pattern * 7 + i * 31) % 256);
      if (block[i] == 'x' && (pattern >> i & 1) == 0) block[i] = 'y';
    }
    auto matches = byte_block::Load(block.data()) == static_cast<unsigned char>('x');
    ASSERT_EQ(byte_block::Bits(matches), pattern) << "pattern " << pattern;
    ASSERT_EQ(byte_block::PortableBits(matches), pattern) << "pattern " << pattern;
  }
}

// The block is read where it lies, at any alignment.
TEST(ByteBlock, ABlockIsReadAtAnyPlace) {
  const std::string text = "..........a.....b..........a...";
  for (std::size_t at = 0; at + 16 <= text.size(); ++at) {
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < 16; ++i) expected |= (text[at + i] == 'a' ? 1u : 0u) << i;
    auto matches = byte_block::Load(text.data() + at) == static_cast<unsigned char>('a');
    EXPECT_EQ(byte_block::Bits(matches), expected) << "at " << at;
  }
}

}  // namespace
}  // namespace kempt
