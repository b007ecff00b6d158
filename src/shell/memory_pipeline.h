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
#include "shell/kept_lines.h"
#include "shell/options.h"
#include "shell/proved_passes.h"

namespace kempt {

/// Runs every pass the options ask for on `source` with RunProvedPasses, as the run in place
/// does for a file that is not large, so that *formatted is what that run would write, in
/// the convention `eol` gives it (line_ends.h): `source` itself when formatting changes
/// nothing, the text of pass 1 when a later pass is refused, and
/// `source` itself when pass 1 is (where the run in place writes nothing); *refusal tells
/// which pass was refused (pass 0 when every pass was kept). With `lines`, only the changes
/// that touch them are kept (kept_lines.h). Returns 0, or the status of the failure that
/// stopped it (*formatted is then not to be used).
Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted,
                      Refusal* refusal, const std::vector<LineRange>& lines = {});

/// Reads the whole file `name` of the current directory into *text; `opened`, if given,
/// is called with the file's size once it is open, before anything is read.
Status ReadWholeFile(FileSystem& files, std::string_view name, std::string* text,
                     const std::function<void(std::int64_t size)>& opened = {});

}  // namespace kempt
