// The passes of a file held whole in memory, each proved before the next one runs: what an
// in-place run writes for a file that is not large, with no file of its own in between.
// The modes that write nothing (--check, --diff, the filter) run the same passes, so that
// they show what the run in place would write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formatter/format.h"
#include "platform/byte_stream.h"
#include "platform/file_status.h"
#include "proof/token_proof.h"
#include "shell/kept_tail.h"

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

/// The rules the proof holds the output of pass `passNumber` to: the wrapping pass may
/// break a line where the other passes may not; every pass is read in the file's dialect.
TokenRules ProofRulesFor(int passNumber, Dialect dialect = Dialect::bp7);

/// The rules a text is held to against the source when it is the result of all the
/// `passCount` passes at once: with wrapping among them, its allowances.
TokenRules ProofRulesForAllPasses(int passCount, Dialect dialect);

/// The one shape of a pass, for a text in memory and for a stream: runs pass `passNumber`
/// from tail.source() into tail.sink(). The caller then finishes `tail` (KeptTail::Finish)
/// when this returned 0.
Status RunPassThrough(KeptTail& tail, int passNumber, FilePasses& passes,
                      const PassRunner& runPass);

/// Runs pass `passNumber` on `input` into *output, keeping the text after the input's
/// end-of-file mark (kept_tail.h).
Status RunPassInMemory(int passNumber, FilePasses& passes, const PassRunner& runPass,
                       std::string_view input, std::string* output);

/// Runs the `passCount` passes of a file on `source`, each on the previous one's output, and
/// proves each pass's output against its input (proof/token_proof.h) before the next pass
/// runs. *text is then what is to be written, as Unix text when `unixText` is set
/// (line_ends.h): the last pass's output; `source`'s own bytes when the run changes nothing
/// (compare the two to learn whether there is anything to write); empty when pass 1 is
/// refused (nothing is written); pass 1's output when a later pass is. A pass whose output
/// is its input, or under Unix text turns into the same Unix text as its input, changes
/// nothing that is written and has nothing to prove. *refusal tells which pass was refused
/// (pass 0: none). Returns 0, or the status of the failure that stopped it (*text is then
/// not to be used). `source` must not lie in *text.
Status RunProvedPasses(int passCount, FilePasses& passes, const PassRunner& runPass, bool unixText,
                       std::string_view source, std::string* text, Refusal* refusal);

}  // namespace kempt
