// ASCII-only case conversion: bytes of 128 and above are never touched, so the
// dictionary matches such bytes exactly.
#include "keywords/dictionary.h"

#include "platform/ascii_case.h"

namespace kempt {
std::string UpperCase(std::string_view text) {
  std::string result;
  UpperCaseInto(text, result);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

void UpperCaseInto(std::string_view text, std::string& out) {
  std::size_t size = text.size();
  if (size <= out.size()) {
    // Converting before shrinking keeps this right when `text` views `out` itself.
    for (std::size_t i = 0; i < size; ++i) out[i] = AsciiUpper(text[i]);
    out.resize(size);
  } else {
    out.resize(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = AsciiUpper(text[i]);
  }
}

}  // namespace kempt
