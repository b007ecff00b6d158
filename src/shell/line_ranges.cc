#include "shell/line_ranges.h"

#include <new>

#include "proof/token_proof.h"
#include "shell/proved_passes.h"
#include "shell/unified_diff.h"

namespace kempt {
namespace {

// A plain decimal number from 1 on, of at most nine digits.
bool LineNumber(std::string_view digits, std::uint32_t* number) {
  if (digits.empty() || digits.size() > 9) return false;
  *number = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    *number = *number * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return *number != 0;
}

// Whether a source line from `first` to `last` (counted from 1, both included) lies in a range.
bool TouchesRange(const std::vector<LineRange>& ranges, std::uint32_t first, std::uint32_t last) {
  for (const LineRange& range : ranges) {
    if (range.first <= last && first <= range.last) return true;
  }
  return false;
}

// A line as its tokens go: without blanks, tabs and line ends, letters in upper case.
std::string Squeezed(std::string_view line) {
  std::string squeezed;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    squeezed += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return squeezed;
}

// Formatting puts no token on another source line: it changes blanks and letter case and
// may break a line in several. So in a run of changes each source line becomes the run's
// next lines whose tokens, squeezed, make its own. Appends the run's groups to `merged`,
// each from `after` when its source lines touch a range and from `before` otherwise. Where
// the lines do not pair up so (a literal parted by wrapping, the empty lines a Unix text
// drops at its end), the rest of the run is one group.
void MergeRun(const std::vector<std::string_view>& before, std::size_t i, std::size_t iEnd,
              const std::vector<std::string_view>& after, std::size_t j, std::size_t jEnd,
              const std::vector<LineRange>& ranges, std::string& merged) {
  auto take = [&](std::size_t from, std::size_t to, std::size_t afterFrom, std::size_t afterTo) {
    // Lines only added touch the source lines on either side of them.
    const auto first = static_cast<std::uint32_t>(to > from ? from + 1 : from);
    const auto last = static_cast<std::uint32_t>(to > from ? to : from + 1);
    if (TouchesRange(ranges, first, last)) {
      for (std::size_t k = afterFrom; k < afterTo; ++k) merged += after[k];
    } else {
      for (std::size_t k = from; k < to; ++k) merged += before[k];
    }
  };
  while (i < iEnd && j < jEnd) {
    const std::string line = Squeezed(before[i]);
    std::string lines = Squeezed(after[j]);
    std::size_t k = j + 1;
    while (lines.size() < line.size() && k < jEnd && line.starts_with(lines)) {
      lines += Squeezed(after[k++]);
    }
    if (lines != line) break;
    take(i, i + 1, j, k);
    ++i;
    j = k;
  }
  if (i < iEnd || j < jEnd) take(i, iEnd, j, jEnd);
}

std::string MergeChanges(const std::vector<std::string_view>& before,
                         const std::vector<std::string_view>& after,
                         const std::vector<LineRange>& ranges) {
  const LineChanges changes = CompareLines(before, after);
  std::string merged;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() || j < after.size()) {
    if (i < before.size() && j < after.size() && !changes.removed[i] && !changes.added[j]) {
      merged += before[i++];
      ++j;
      continue;
    }
    // One run of changes: the removed lines of `before` and the added ones of `after`.
    const std::size_t beforeStart = i;
    const std::size_t afterStart = j;
    while (i < before.size() && changes.removed[i]) ++i;
    while (j < after.size() && changes.added[j]) ++j;
    MergeRun(before, beforeStart, i, after, afterStart, j, ranges, merged);
  }
  return merged;
}

}  // namespace

bool ParseLineRange(std::string_view text, LineRange* range) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return LineNumber(text.substr(0, colon), &range->first) &&
         LineNumber(text.substr(colon + 1), &range->last) && range->first <= range->last;
}

Status KeepChangesInRanges(std::string_view source, const std::vector<LineRange>& ranges,
                           const TokenRules& rules, std::string* text, Refusal* refusal) {
  if (ranges.empty() || refusal->pass == 1) return 0;
  try {
    std::string merged = MergeChanges(SplitLines(source), SplitLines(*text), ranges);
    if (merged != source) {
      const ProofResult proof = ProveSameProgram(source, merged, rules);
      if (proof.status != 0) return proof.status;
      if (!proof.same) {
        *refusal = {1, proof.line};
        text->clear();
        return 0;
      }
    }
    *text = std::move(merged);
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  return 0;
}

}  // namespace kempt
