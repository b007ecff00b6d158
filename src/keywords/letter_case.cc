// ASCII-only case conversion: bytes of 128 and above are never touched, so the
// dictionary matches such bytes exactly.
#include "keywords/dictionary.h"

namespace kempt {
namespace {

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char LowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result;
  UpperCaseInto(text, result);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

void UpperCaseInto(std::string_view text, std::string& out) {
  std::size_t size = text.size();
  if (size <= out.size()) {
    // Converting before shrinking keeps this right when `text` views `out` itself.
    for (std::size_t i = 0; i < size; ++i) out[i] = UpperChar(text[i]);
    out.resize(size);
  } else {
    out.resize(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = UpperChar(text[i]);
  }
}

}  // namespace kempt
