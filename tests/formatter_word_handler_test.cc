// Words as the formatting pass takes them: many bytes at a time where they lie in the input
// buffer, byte by byte where a read of the source ends, hashed as they are read and then
// looked up in the dictionary. Every length, every byte that ends a word and every place
// of a word around the end of the input buffer must give the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "support/expect_output.h"
#include "support/stream_doubles.h"

namespace kempt {
namespace {

// No prefix of it is a reserved word.
const std::string kLetters = "Ab_CdEfGhIjKlMnOpQrStUvWxYz";

// The first n letters of kLetters, which repeats past its end.
std::string Prefix(std::size_t n) {
  std::string word;
  for (std::size_t i = 0; i < n; ++i) word += kLetters[i % kLetters.size()];
  return word;
}

// Every prefix of kLetters up to the longest key, as its own display form.
const KeywordDictionary& PrefixDictionary() {
  static const KeywordDictionary dictionary = [] {
    KeywordDictionary built;
    for (std::size_t n = 1; n <= kMaxKeywordLength; ++n) {
      InsertKeyword(built, Prefix(n), CaseMode::AsListed);
    }
    return built;
  }();
  return dictionary;
}

std::string FormatPassOutput(ByteSource& source) {
  MemorySink sink;
  EXPECT_EQ(RunPass(1, source, sink, FormatOptions{}, PrefixDictionary()), 0);
  return sink.text();
}

// Each line holds a word of one length in lower case, a byte that ends it and more text:
// the words up to the longest key take their display form, longer ones stay as they are.
// The bytes that end a word here are copied as they are; among them are those next to the
// letters ('@', '`'), letters with bit 7 set (0xC1, 0xE1, 0xDF) and control bytes.
TEST(WordHandler, EveryLengthBeforeEveryByteThatEndsAWord) {
  constexpr char kEnders[] = "@`\x7F\xC1\xE1\xDF\x80\xFF\x9F^019\\|~?$#&%! \t\x01\x1F";
  std::string enders(kEnders, sizeof kEnders - 1);
  enders += '\0';
  std::string source;
  std::string expected;
  for (std::size_t length = 1; length <= 32; ++length) {
    std::string word = Prefix(length);
    std::string lower = LowerCase(word);
    for (char ender : enders) {
      source += lower + ender + "x;\r\n";
      expected += (length <= kMaxKeywordLength ? word : lower) + ender + "x;\r\n";
    }
  }
  {
    MemorySource whole(source);
    testing::ExpectEngineOutput(source, FormatPassOutput(whole), expected, 2, "read at once");
  }
  // Reads of a few bytes end inside words; reads of some more leave 16 bytes behind the
  // start of some words and not of others.
  for (std::size_t chunk : {1, 3, 7, 16, 17, 23, 37, 64}) {
    testing::ChunkedSource input(source, chunk);
    testing::ExpectEngineOutput(source, FormatPassOutput(input), expected, 2,
                                "read " + std::to_string(chunk) + " bytes at a time");
  }
}

// The first read of a long source fills the input buffer. A word of 20 letters that
// begins at each place from 24 bytes before the buffer's end to its end lies in the buffer
// with the 16 bytes behind its start, or with fewer, or runs on into the next read, also
// where the 16 bytes end right at the buffer's end.
TEST(WordHandler, AWordAtEveryPlaceAroundTheEndOfTheInputBuffer) {
  const std::size_t kBufferSize = testing::PassReadSize(1);
  const std::string word = Prefix(20);
  const std::string other = Prefix(10);
  for (std::size_t before = 0; before <= 24; ++before) {
    // A comment line that ends 2 + `before` bytes before the buffer's end, then the word.
    std::string comment = "{" + std::string(kBufferSize - before - 4, 'c') + "}";
    for (bool last : {false, true}) {
      std::string source = comment + "\r\n" + LowerCase(word);
      std::string expected = comment + "\r\n" + word;
      if (!last) {
        source += ";" + LowerCase(other) + "\r\n";
        expected += "; " + other + "\r\n";  // a blank after the ';'
      }
      MemorySource input(source);
      testing::ExpectEngineOutput(source, FormatPassOutput(input), expected, last ? 1 : 2,
                                  "the word " + std::to_string(before) +
                                      " bytes before the "
                                      "buffer's end" +
                                      (last ? ", last in the source" : ""));
    }
  }
}

}  // namespace
}  // namespace kempt
