// The fixed classes of characters the passes cut the text by.
#pragma once

#include <array>
#include <cstdint>

namespace kempt {

namespace char_class {
inline constexpr std::uint8_t kIdentifierLetter = 1;  // A-Z, a-z, '_': a word's letters
inline constexpr std::uint8_t kWordRunStop = 2;       // a run of code characters ends here
inline constexpr std::uint8_t kQuotedRunStop = 4;     // a run of string or comment text ends here
inline constexpr std::uint8_t kDigit = 8;
inline constexpr std::uint8_t kPlainCode = 16;   // code that no spacing rule looks at
inline constexpr std::uint8_t kWordPrefix = 32;  // '@', '&', '$': may glue a word behind them

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kIdentifierLetter | kWordRunStop;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kIdentifierLetter | kWordRunStop;
  table['_'] |= kIdentifierLetter | kWordRunStop;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kDigit | kPlainCode;
  table[' '] |= kPlainCode;
  for (char c : {'@', '&', '$'}) table[static_cast<unsigned char>(c)] |= kWordPrefix;
  for (char c : {'\r', '\n', '\'', ';', '{'}) table[static_cast<unsigned char>(c)] |= kWordRunStop;
  for (char c : {'\r', '\n', '\'', '"', '*', '}'}) {
    table[static_cast<unsigned char>(c)] |= kQuotedRunStop;
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

inline bool Is(char c, std::uint8_t classes) {
  return (kTable[static_cast<unsigned char>(c)] & classes) != 0;
}
}  // namespace char_class

/// Letters of identifiers: A-Z, a-z and '_'. A digit ends a word.
inline bool IsIdentifierLetter(char c) {
  return char_class::Is(c, char_class::kIdentifierLetter);
}
inline bool IsIdentifierLetterOrDigit(char c) {
  return char_class::Is(c, char_class::kIdentifierLetter | char_class::kDigit);
}
inline bool IsDigit(char c) {
  return char_class::Is(c, char_class::kDigit);
}
/// A-F and a-f: the letters of a hexadecimal number.
inline bool IsHexLetter(char c) {
  char upper = static_cast<char>(c & ~0x20);
  return upper >= 'A' && upper <= 'F';
}

/// The blank and the digits: characters of code that HandleSymbol takes as they are, with
/// no blank put around them and nothing noticed. A character that gets a rule there must
/// leave this class.
inline bool IsPlainCode(char c) {
  return char_class::Is(c, char_class::kPlainCode);
}

/// CR or LF: either ends a line, alone or as a pair.
inline bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

/// CR, LF, the quote, ';', '{' and the identifier letters: a run of code characters ends in
/// front of any of them.
inline bool IsWordRunStop(char c) {
  return char_class::Is(c, char_class::kWordRunStop);
}

/// CR, LF, the quote, the double quote, '*' and '}': the line ends and every character that
/// can close a string or comment.
inline bool IsQuotedRunStop(char c) {
  return char_class::Is(c, char_class::kQuotedRunStop);
}

}  // namespace kempt
