// ASCII letter case: only A-Z and a-z change, every other byte (those of 128 and above
// included) is kept, so that words in any code page compare the same everywhere.
#pragma once

namespace kempt {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace kempt
