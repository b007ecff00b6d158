// The dialect each file is read in: the one the command line names, or, with
// --dialect=auto, the one the file's own text and name show.
#pragma once

#include <cstddef>
#include <string_view>

#include "formatter/format.h"

namespace kempt {

/// The bytes at the start of a file streamed from disk that the choice reads; the rest is
/// not read for it, since a large file's mode directive and declarations come first.
constexpr std::size_t kDialectSampleSize = 1 << 20;

/// The options a file is formatted with: the run's own, with the dialect ChooseDialect finds
/// in `text` and `name` when the run leaves it to each file (`perFile`).
FormatOptions OptionsForFile(const FormatOptions& run, bool perFile, std::string_view text,
                             std::string_view name);

}  // namespace kempt
