// --lines=FIRST:LAST: only the lines in the given ranges may change. The whole text is
// formatted as always; of the changes, only those that touch a range are kept, and the text
// so merged is proved against the source before it is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_status.h"
#include "proof/pascal_lexer.h"

namespace kempt {

struct Refusal;  // proved_passes.h

/// Source lines FIRST to LAST, counted from 1, both included. A range may reach past the
/// text's last line.
struct LineRange {
  std::uint32_t first = 1;
  std::uint32_t last = 1;
};

/// Reads "FIRST:LAST": two decimal numbers from 1 on, FIRST not above LAST. False for
/// anything else.
bool ParseLineRange(std::string_view text, LineRange* range);

/// Merges `source` and its formatted text *text, as the run would write it: the two are
/// compared line by line (unified_diff.h), and each run of changed lines comes from *text
/// when one of its source lines lies in one of `ranges` (for lines only added, when the
/// source line before or after them does), and from `source` otherwise; so every line
/// outside the ranges keeps its bytes, its line end included. A merged text that differs
/// from `source` is proved against it with `rules`; when the proof fails, *refusal is
/// pass 1 at the line it names, and *text is emptied (nothing is written), as for a
/// refused first pass. Does nothing without ranges or when *refusal is pass 1 already.
/// Returns 0, or the status of a failure that stopped the proof.
Status KeepChangesInRanges(std::string_view source, const std::vector<LineRange>& ranges,
                           const TokenRules& rules, std::string* text, Refusal* refusal);

}  // namespace kempt
