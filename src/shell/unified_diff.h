// A unified diff of two texts, line by line, for --diff.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kempt {

/// Marks which lines of `before` are removed and which of `after` are added, so that the
/// unmarked lines of both are the same in the same order, with as few marks as can be
/// found. Lines are compared whole, line end included. The search is the
/// divide-and-conquer form of the O(ND) algorithm, in memory linear in the number of
/// lines; a part of the texts that would need more than `effortLimit` rounds of the search
/// is marked as removed and added as a whole, a correct if longer answer.
struct LineChanges {
  std::vector<bool> removed;  // one per line of before
  std::vector<bool> added;    // one per line of after
};
LineChanges CompareLines(const std::vector<std::string_view>& before,
                         const std::vector<std::string_view>& after, int effortLimit = 4096);

/// The lines of `text`, each with its LF; the last one may lack it.
std::vector<std::string_view> SplitLines(std::string_view text);

/// "--- a/NAME", "+++ b/NAME" and the hunks that turn `before` into `after`, with three
/// lines of context; a line without a line end is followed by "\ No newline at end of
/// file". Empty when the texts are the same. NAME is `name` without its "." and empty
/// steps ("./src//x.pas" gives "a/src/x.pas"), followed by a tab when it holds a blank, and
/// in double quotes with C escapes when it holds a control byte, so that the diff applies
/// with one leading folder stripped from where the run started.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace kempt
