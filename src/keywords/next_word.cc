/*
 * Looks each byte up in a 256-entry table built at compile time and cuts words off the front of
 * the caller's view without copying.
 */
#include "keywords/next_word.h"

#include <array>

namespace kempt {
namespace {

// These bits equal the SplitMode values, since IsWordCharacter masks a table entry with the mode
// itself.
constexpr std::uint8_t kKeywordBit = 1;
constexpr std::uint8_t kOptionBit = 2;

constexpr std::array<std::uint8_t, 256> MakeWordCharacterTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kKeywordBit | kOptionBit;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kKeywordBit | kOptionBit;
  table['_'] = kKeywordBit | kOptionBit;
  for (int c = '0'; c <= '9'; ++c) table[c] = kOptionBit;
  for (unsigned char c : std::string_view("!%*-./:?\\")) table[c] = kOptionBit;
  return table;
}

constexpr std::array<std::uint8_t, 256> kWordCharacters = MakeWordCharacterTable();

}  // namespace

bool IsWordCharacter(char c, SplitMode mode) {
  // Where char is signed, a byte of 128 or above would index below the table without the cast.
  return (kWordCharacters[static_cast<unsigned char>(c)] & static_cast<std::uint8_t>(mode)) != 0;
}

std::string_view NextWord(std::string_view& line, SplitMode mode) {
  std::size_t start = 0;
  while (start < line.size() && !IsWordCharacter(line[start], mode)) {
    // Tested only in front of a word: "ab#cd" gives "ab", then the next call meets the '#' and
    // returns empty.
    if (line[start] == '#') {
      // The rest of the line is a remark.
      line = line.substr(line.size());
      return {};
    }
    ++start;
  }
  std::size_t end = start;
  while (end < line.size() && IsWordCharacter(line[end], mode)) ++end;
  std::string_view word = line.substr(start, end - start);
  line.remove_prefix(end);
  return word;
}

}  // namespace kempt
