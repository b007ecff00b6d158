// The source lines a run keeps as they stand, byte for byte, in a text it formats: the lines
// outside the ranges of --lines=FIRST:LAST, and the regions left as written, from a comment
// {kempt: off} to the next {kempt: on}. The whole text is formatted as always, so that the
// block structure of every line is followed; then the source and its formatted text are
// merged line by line, and the merged text is proved against the source before it is
// written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_status.h"
#include "platform/file_system.h"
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

/// Whether `text` (a comment, from its opening "{" or "(*" on) is the comment that begins a
/// region ("{kempt: off}", "(*kempt: off*)") or ends one ("... on ..."): its word, a colon
/// and "on" or "off", in any letter case, with any blanks and tabs between them and the
/// braces; nothing else in it. Sets *off.
bool IsRegionMark(std::string_view text, bool* off);

/// The regions of `source` left as written, as its lexer reads its comments with `rules`
/// (comments in strings and in other comments are no marks): whole lines, from the line of a
/// comment {kempt: off} to the line of the next {kempt: on}, or to the end of the text when
/// none follows. Code before the first mark on its line and after the second on its line
/// is kept with them. A mark "on" outside a region and "off" inside one mean nothing.
std::vector<LineRange> RegionsLeftAsWritten(std::string_view source, const TokenRules& rules);

/// Whether `source` may hold a region mark: it holds the word of the marks in some letter
/// case. A quick look that spares the lexing of almost every text.
bool MayHoldRegionMarks(std::string_view source);

/// MayHoldRegionMarks for the file `path`, read in blocks; *may is set. Returns 0 or the
/// status of the read that failed.
Status FileMayHoldRegionMarks(FileSystem& files, const std::string& path, bool* may);

/// Merges `source` and its formatted text *text, as the run would write it, so that the lines
/// of the regions left as written and, when `ranges` are given, the lines outside them keep
/// their bytes. The two texts are compared line by line (unified_diff.h), and each source line
/// of a run of changes is paired with the next lines whose tokens, blanks and letter case
/// left out, make its own (formatting puts no token on another line; where lines do not pair
/// up so, the rest of the run is one group). A group comes from *text when one of its source
/// lines lies in a range (all of them without ranges; for lines only added, the source line
/// before or after them counts) and none lies in a region; from `source` otherwise, its line
/// ends included. A merged text that differs from *text is proved against `source` with
/// `rules`; when the proof fails, *refusal is pass 1 at the line it names and *text is
/// emptied (nothing is written), as for a refused first pass. Does nothing when no line is
/// to be kept or when *refusal is pass 1 already. Returns 0, or the status of a failure
/// that stopped the proof.
Status KeepLinesAsWritten(std::string_view source, const std::vector<LineRange>& ranges,
                          const TokenRules& rules, std::string* text, Refusal* refusal);

}  // namespace kempt
