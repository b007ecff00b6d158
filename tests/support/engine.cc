/*
 * Gives tests their dictionaries, shorthand for formatting a text, and measurements of the
 * engine's buffers. The buffer sizes are found by running a real pass against a probing source or
 * sink, so tests that depend on them follow the engine when its sizes change.
 */
#include "support/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kempt::testing {

// Built on the first call and shared afterwards, so the status check inside runs once per process.
const KeywordDictionary& BuiltinDictionary() {
  static const KeywordDictionary dictionary = [] {
    KeywordDictionary built;
    // The opener returns no source, and the build must still succeed with the built-in words
    // alone.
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

std::size_t PassReadSize(int passNumber) {
  // Serves nothing and notes the largest read asked for.
  struct ReadSizeProbe : ByteSource {
    std::size_t largest = 0;
    std::size_t Read(char*, std::size_t capacity, Status*) override {
      largest = std::max(largest, capacity);
      return 0;
    }
  } probe;
  MemorySink sink;
  EXPECT_EQ(RunPass(passNumber, probe, sink, PlainOptions(), EmptyDictionary()), 0);
  // A pass that never read would leave 0 here, which is no usable size.
  EXPECT_GT(probe.largest, 0u);
  return probe.largest;
}

std::size_t PassFlushSize() {
  // Semicolons with -k are pieces of one byte each, written as they are: the first write
  // comes when the gathered bytes reach the flush size, not a byte later.
  static const std::size_t size = [] {
    struct FirstWrite : ByteSink {
      std::size_t size = 0;
      bool Write(const char*, std::size_t count, Status*) override {
        // Only the first write counts, as the last one may be a shorter remainder.
        if (size == 0) size = count;
        return true;
      }
    } sink;
    // About four million bytes, which must exceed the flush size; otherwise the first write would
    // be the whole text, which the check below reports.
    const std::string text(std::size_t{1} << 22, ';');
    MemorySource source(text);
    FormatOptions options = PlainOptions();
    options.keepCompact = true;
    EXPECT_EQ(RunPass(1, source, sink, options, EmptyDictionary()), 0);
    EXPECT_LT(sink.size, text.size()) << "no flush before the end of the text";
    return sink.size;
  }();
  return size;
}

std::vector<int> LineColumns(std::string_view text) {
  std::vector<int> columns;
  std::size_t start = 0;
  // The "<=" admits the empty line after a final CR LF: "  a\r\n" gives 2 and then 0, and an empty
  // text gives a single 0.
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    std::size_t blanks = line.find_first_not_of(' ');
    // A line of nothing but blanks counts its full length.
    columns.push_back(static_cast<int>(blanks == std::string_view::npos ? line.size() : blanks));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return columns;
}

}  // namespace kempt::testing
