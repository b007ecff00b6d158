// The passes of a file held whole in memory, each proved before the next one runs: what an
// in-place run writes for a file that is not large, with no file of its own in between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formatter/format.h"
#include "platform/byte_stream.h"
#include "platform/file_status.h"

namespace kempt {

/// A pass whose output would change the program: its number (0 when every pass was kept)
/// and the line of its input that holds the first difference.
struct Refusal {
  int pass = 0;
  std::uint32_t line = 0;
};

/// What runs one pass of a file; empty means the engine's RunPass (formatter/format.h). A
/// test puts an engine with a fault here, to see the proof refuse what it writes.
using PassRunner =
    std::function<Status(int passNumber, FilePasses& passes, ByteSource& source, ByteSink& sink)>;

/// Runs pass `passNumber` on `input` into *output, keeping the text after the input's
/// end-of-file mark (kept_tail.h); with `lfLineEnds` the output gets LF line ends, as the
/// last pass writes them under --eol=lf.
Status RunPassInMemory(int passNumber, FilePasses& passes, const PassRunner& runPass,
                       std::string_view input, bool lfLineEnds, std::string* output);

/// `text` with LF line ends before its first end-of-file mark and without the marks, the
/// text after them kept as it is when it holds more than marks, blanks and line ends: a
/// pass's output as the last pass would have written it under --eol=lf.
std::string WithLfLineEndsBeforeMark(std::string_view text);

/// Runs the `passCount` passes of a file on *text, each on the previous one's output, and
/// proves each pass's output against its input (proof/token_proof.h) before the next pass
/// runs; the last pass writes LF line ends when `lfLineEnds` is set. *text is then what is
/// to be written: the last pass's output; empty when pass 1 is refused (nothing is
/// written); pass 1's output (with the line ends of the last pass) when a later pass is.
/// *refusal tells which pass was refused (pass 0: none). Returns 0, or the status of the
/// failure that stopped it (*text is then not to be used).
Status RunProvedPasses(int passCount, FilePasses& passes, const PassRunner& runPass,
                       bool lfLineEnds, std::string* text, Refusal* refusal);

}  // namespace kempt
