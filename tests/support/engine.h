// Running the formatting engine in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"

namespace kempt::testing {

/// The dictionary of a run with the default options: the built-in words, no own-words file.
const KeywordDictionary& BuiltinDictionary();

/// An empty dictionary: no word changes its letter case.
const KeywordDictionary& EmptyDictionary();

/// Options with keyword conversion off, so that expected texts keep the source's spelling.
FormatOptions PlainOptions();

/// What the program writes for a file: all passes with `options` and the built-in words.
std::string Formatted(std::string_view text, const FormatOptions& options = FormatOptions{});

/// All passes over `text` with `options` and an empty dictionary.
std::string Format(std::string_view text, const FormatOptions& options = PlainOptions());

/// How many bytes pass `passNumber` asks its source for in one read: the size of the input
/// buffer of the passes' reader, as the code has it (the buffer edge tests put text across it).
std::size_t PassReadSize(int passNumber);

/// How many bytes a formatting pass gathers before it writes them to its sink: the flush
/// size of the passes' writer, as the code has it.
std::size_t PassFlushSize();

/// The number of leading blanks of every CR LF separated line of `text`.
std::vector<int> LineColumns(std::string_view text);

}  // namespace kempt::testing
