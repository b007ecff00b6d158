// ASCII-only case conversion.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "keywords/dictionary.h"

namespace kempt {
namespace {

// Checks that case conversion moves the 26 ASCII letters by 32 and leaves other byte values alone,
// and that UpperCaseInto replaces earlier content.
TEST(KeywordDictionary, CaseConversion) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string upper = UpperCase(all);
  std::string lower = LowerCase(all);
  for (int c = 1; c < 256; ++c) {
    char byte = static_cast<char>(c);
    EXPECT_EQ(upper[c - 1], (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : byte) << c;
    EXPECT_EQ(lower[c - 1], (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : byte) << c;
  }
  std::string out = "a much longer earlier content";
  UpperCaseInto("bar3d", out);
  EXPECT_EQ(out, "BAR3D");
  // The source is a view into the output itself, so the conversion must not clear the output
  // before reading it.
  UpperCaseInto(std::string_view(out).substr(0, 3), out);
  EXPECT_EQ(out, "BAR");
  std::string self = "mixed_Case";
  UpperCaseInto(self, self);
  EXPECT_EQ(self, "MIXED_CASE");
}

}  // namespace
}  // namespace kempt
