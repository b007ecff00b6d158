// Formatting a whole text in memory, for the modes that write nothing to disk: --check,
// --diff and the filter from standard input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "shell/file_pipeline.h"
#include "shell/options.h"

namespace kempt {

/// Runs every pass the options ask for on `source`, each on the previous one's output as
/// the file pipeline does on files: the text after an end-of-file mark is kept
/// (kept_tail.h) and every pass's output is proved to hold the program of its input
/// (proof/token_proof.h). *formatted is then what an in-place run would write, with the
/// line ends `eol` gives it: `source` itself when pass 1 is refused, the text of pass 1
/// when a later pass is; *refusal tells which (pass 0 when every pass was kept). Returns 0,
/// or the status of the failure that stopped it (*formatted is then not to be used).
Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted,
                      Refusal* refusal);

/// Reads the whole file `name` of the current directory into *text; `opened`, if given,
/// is called with the file's size once it is open, before anything is read.
Status ReadWholeFile(FileSystem& files, std::string_view name, std::string* text,
                     const std::function<void(std::int64_t size)>& opened = {});

}  // namespace kempt
