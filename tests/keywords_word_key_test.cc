// The chunked reading of words: where a run of letters ends, and the key a word gets.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "keywords/dictionary.h"
#include "keywords/word_key.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

bool IsWordLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Every byte value at every place of a run: the run ends at the first byte that is no
// letter and no '_', and nowhere else. The bytes next to the letter ranges ('@', '[', '`',
// '{'), the letters with bit 7 set (0xC1, 0xDF) and DEL are the ones a mistake in the
// masks would let through.
TEST(WordKey, ALetterRunEndsAtTheFirstByteThatIsNoLetter) {
  const std::string letters = "aZ_bY_cX_dW_eV_f";
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < letters.size(); ++at) {
      std::string bytes = letters;
      bytes[at] = static_cast<char>(value);
      SCOPED_TRACE(Visible(bytes));
      unsigned expectedRun = IsWordLetter(value) ? 16 : static_cast<unsigned>(at);
      EXPECT_EQ(word_key::LetterRun16(bytes.data()), expectedRun);
    }
  }
}

// A word in any case has the key of its upper case: the same hash as KeyHash gives the
// dictionary's key, and as last chunk the bytes after its full chunks, in upper case and
// filled up with zeros (none left for a whole number of chunks).
TEST(WordKey, AWordInAnyCaseHasTheKeyOfItsUpperCase) {
  const std::string letters = "aB_cDeFgHiJkLmNoPqRsTuVwXyZ_aBcDeFgHiJkLmN";
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string word = letters.substr(0, length);
    std::string upper = UpperCase(word);
    SCOPED_TRACE(word);
    WordKey key = MakeWordKey(word);
    EXPECT_EQ(key.hash, KeyHash(upper));
    std::string lastChunk(8, '\0');
    upper.copy(lastChunk.data(), length % 8, length - length % 8);
    EXPECT_EQ(key.tail, Load8(lastChunk.data()));
    std::string padded = upper + std::string(16, '\0');
    EXPECT_TRUE(SamePaddedKey(key, padded.data()));
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = padded;
      other[at] = other[at] == 'Q' ? 'W' : 'Q';
      EXPECT_FALSE(SamePaddedKey(key, other.data())) << Visible(other);
    }
  }
}

}  // namespace
}  // namespace kempt
