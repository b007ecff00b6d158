// The passes of a large file, as a stream: each pass writes a temporary file of its own,
// which the next pass reads, and the proof reads each pass's input and output again from
// their files; no text is ever held whole in memory.
#pragma once

#include <memory>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_system.h"
#include "shell/file_in_progress.h"
#include "shell/options.h"
#include "shell/proved_passes.h"

namespace kempt {

/// Formats `file` from `input`, the file opened at file.path, into its temporary files, in
/// the convention `eol` gives the file (line_ends.h: the passes and their proofs write DOS
/// text, which a last copy turns into Unix text). file.temporary is then the output to put
/// in place: the last pass's, or pass 1's when a later pass is refused (file.report.refusal;
/// none when pass 1 is); file.report.outcome is ReplacedMeanwhile when another program has
/// replaced the file meanwhile, and Unchanged (no temporary file left) when the output holds
/// the bytes the file holds. Returns 0 or the status of the step that failed.
Status FormatAsStream(FileInProgress& file, std::unique_ptr<InputFile> input,
                      const FormatOptions& options, const KeywordDictionary& dictionary,
                      EolMode eol, const PassRunner& runPass);

}  // namespace kempt
