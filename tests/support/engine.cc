/*
 * Runs all formatting passes over a text in memory, with either the built-in words or no words at
 * all. Both dictionaries are built at first use and then shared by all callers as constants.
 */
#include "support/engine.h"

#include <gtest/gtest.h>

namespace kempt::testing {

const KeywordDictionary& BuiltinDictionary() {
  // A local static is initialised once, even when several threads make the first call together.
  static const KeywordDictionary dictionary = [] {
    KeywordDictionary built;
    // The callback supplies no source: it reports an error and returns null.
    std::uint8_t status =
        BuildDictionary(built, DictionaryOptions{}, [](const std::string&, std::uint16_t* error) {
          *error = 2;
          return std::unique_ptr<ByteSource>();
        });
    EXPECT_EQ(status, 0);
    return built;
  }();
  return dictionary;
}

const KeywordDictionary& EmptyDictionary() {
  static const KeywordDictionary dictionary;
  return dictionary;
}

FormatOptions PlainOptions() {
  FormatOptions options;
  options.convertKeywords = false;
  return options;
}

std::string Formatted(std::string_view text, const FormatOptions& options) {
  return FormatText(text, options, BuiltinDictionary());
}

std::string Format(std::string_view text, const FormatOptions& options) {
  return FormatText(text, options, EmptyDictionary());
}

std::vector<int> LineColumns(std::string_view text) {
  std::vector<int> columns;
  std::size_t start = 0;
  // With <= a text that ends in CR LF still yields its empty last line: "  a\r\n" gives 2 and 0,
  // and "" gives 0.
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    std::size_t blanks = line.find_first_not_of(' ');
    // A line of blanks only counts all of them.
    columns.push_back(static_cast<int>(blanks == std::string_view::npos ? line.size() : blanks));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return columns;
}

}  // namespace kempt::testing
