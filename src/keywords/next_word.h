// The word splitter for option-file lines, built-in table entries and own-words lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace kempt {

/// Which characters make up a word.
enum class SplitMode : std::uint8_t {
  ForKeywords = 1,  // A-Z, a-z and '_'
  ForOptions = 2,   // those, 0-9 and ! % * - . / : ? and the backslash
};

/// True when `c` belongs to a word in `mode`.
bool IsWordCharacter(char c, SplitMode mode);

/// Takes the next word from the front of `line`: skips separators, where a '#' ends the
/// useful part of the line, then collects the longest run of word characters. The word and
/// everything before it are removed from `line`; the character that ended the word stays.
/// Returns an empty view (and leaves `line` empty or at a word-less rest) when the line
/// holds no further word. The result points into the text `line` viewed.
std::string_view NextWord(std::string_view& line, SplitMode mode);

}  // namespace kempt
