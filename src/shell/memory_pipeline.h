// Formatting a whole text in memory, for the modes that write nothing to disk: --check,
// --diff and the filter from standard input.
#pragma once

#include <string>
#include <string_view>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "shell/options.h"

namespace kempt {

/// Runs every pass the options ask for on `source`, each on the previous one's output as
/// the file pipeline does, and writes the result with the line ends `eol` gives it. Returns
/// 0, or the status of the failure that stopped it (*formatted is then not to be used).
Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted);

/// Reads the whole file `name` of the current directory into *text.
Status ReadWholeFile(FileSystem& files, std::string_view name, std::string* text);

}  // namespace kempt
