#include "shell/unified_diff.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace kempt {
namespace {

constexpr int kContext = 3;

// The lines as numbers, equal lines the same number, so that comparing is cheap.
struct Numbered {
  std::vector<int> before;
  std::vector<int> after;
};

Numbered NumberLines(const std::vector<std::string_view>& before,
                     const std::vector<std::string_view>& after) {
  std::unordered_map<std::string_view, int> numbers;
  auto number = [&numbers](std::string_view line) {
    // The size is read before emplace inserts, so a new line gets the next free number and a known
    // one keeps its own: lines x, y, x give 0, 1, 0.
    return numbers.emplace(line, static_cast<int>(numbers.size())).first->second;
  };
  Numbered result;
  result.before.reserve(before.size());
  result.after.reserve(after.size());
  for (std::string_view line : before) result.before.push_back(number(line));
  for (std::string_view line : after) result.after.push_back(number(line));
  return result;
}

// Keeps references to the numbers and the flags, so both must outlive it. It sets flags but clears
// none, so they must start out false.
class LineComparer {
 public:
  LineComparer(const Numbered& lines, int effortLimit, LineChanges& changes)
      : a_(lines.before), b_(lines.after), effortLimit_(effortLimit), changes_(changes) {}

  // Marks the changes between a[aLo, aHi) and b[bLo, bHi).
  void Compare(int aLo, int aHi, int bLo, int bHi) {
    while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) ++aLo, ++bLo;
    while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1]) --aHi, --bHi;
    // With one side used up, what is left of the other is purely removed or added.
    if (aLo == aHi || bLo == bHi) {
      MarkAll(aLo, aHi, bLo, bHi);
      return;
    }
    int x = 0;
    int y = 0;
    if (!FindSplit(aLo, aHi - aLo, bLo, bHi - bLo, &x, &y)) {
      // The result may be longer than the shortest diff, but it still turns a into b. Two single
      // lines that differ also end here: maxD is 1, and round 0 finds no meeting point.
      MarkAll(aLo, aHi, bLo, bHi);
      return;
    }
    // Both calls overwrite forward_ and backward_, which is possible because the split has already
    // been copied to x and y.
    Compare(aLo, aLo + x, bLo, bLo + y);
    Compare(aLo + x, aHi, bLo + y, bHi);
  }

 private:
  void MarkAll(int aLo, int aHi, int bLo, int bHi) {
    for (int i = aLo; i < aHi; ++i) changes_.removed[i] = true;
    for (int j = bLo; j < bHi; ++j) changes_.added[j] = true;
  }

  // Runs the search from both ends of a[aLo, +n) and b[bLo, +m) until the two paths meet,
  // and gives the point where the forward one is then: a split that leaves each half with
  // about half of the changes. False when the effort limit is reached first.
  bool FindSplit(int aLo, int n, int bLo, int m, int* splitX, int* splitY) {
    const int* a = a_.data() + aLo;
    const int* b = b_.data() + bLo;
    // No more than n + m changes are needed and each end makes about half of them, rounded up: 5
    // and 4 lines give at most 5 rounds.
    const int maxD = std::min((n + m + 1) / 2, effortLimit_);
    const int offset = maxD + 1;
    // Leaves room for the neighbours i - 1 and i + 1 of the outermost diagonals: with maxD 3,
    // offset is 4, i runs from 2 to 6 and length is 9.
    const int length = 2 * maxD + 3;
    forward_.assign(length, -1);
    backward_.assign(length, -1);
    // Seeds round 0, where k is 0 and takes the value at i + 1, so that both paths start with no
    // line used.
    forward_[offset + 1] = 0;
    backward_[offset + 1] = 0;
    const int delta = n - m;
    // The number of changes is odd exactly when delta is. In the forward loop the two paths have
    // made d and d - 1 changes, an odd sum, and in the backward loop d each, so only one of the
    // loops has to look for the meeting.
    const bool odd = (delta % 2) != 0;
    // These narrow the range of k in later rounds, leaving out diagonals that have run past the
    // end of a or b.
    int kStart1 = 0, kEnd1 = 0, kStart2 = 0, kEnd2 = 0;
    for (int d = 0; d < maxD; ++d) {
      for (int k = -d + kStart1; k <= d - kEnd1; k += 2) {
        int i = offset + k;
        // Arrives from diagonal k + 1 by an added line, which leaves x as it is, or from k - 1 by
        // a removed line, which moves x by one.
        int x = (k == -d || (k != d && forward_[i - 1] < forward_[i + 1])) ? forward_[i + 1]
                                                                           : forward_[i - 1] + 1;
        int y = x - k;
        while (x < n && y < m && a[x] == b[y]) ++x, ++y;
        forward_[i] = x;
        if (x > n) {
          kEnd1 += 2;
        } else if (y > m) {
          kStart1 += 2;
        } else if (odd) {
          int j = offset + delta - k;
          // The backward path counts from the end of a: with n 5 and backward_[j] 2 it stands at
          // 3, so a forward x of 3 or more has met it. Forward diagonal k is backward diagonal
          // delta - k.
          if (j >= 0 && j < length && backward_[j] != -1 && x >= n - backward_[j]) {
            *splitX = x;
            *splitY = y;
            return true;
          }
        }
      }
      for (int k = -d + kStart2; k <= d - kEnd2; k += 2) {
        int i = offset + k;
        int x = (k == -d || (k != d && backward_[i - 1] < backward_[i + 1])) ? backward_[i + 1]
                                                                             : backward_[i - 1] + 1;
        int y = x - k;
        while (x < n && y < m && a[n - x - 1] == b[m - y - 1]) ++x, ++y;
        backward_[i] = x;
        if (x > n) {
          kEnd2 += 2;
        } else if (y > m) {
          kStart2 += 2;
        } else if (!odd) {
          int j = offset + delta - k;
          if (j >= 0 && j < length && forward_[j] != -1) {
            int forwardX = forward_[j];
            // A diagonal is x - y, so y follows from x. The split is the forward path's point in
            // this loop too.
            int forwardY = forwardX - (j - offset);
            if (forwardX >= n - x) {
              *splitX = forwardX;
              *splitY = forwardY;
              return true;
            }
          }
        }
      }
    }
    return false;
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  int effortLimit_;
  LineChanges& changes_;
  // The furthest x reached on diagonal k, at index offset + k, with -1 for a diagonal not reached
  // yet; backward_ holds the same, counted from the ends.
  std::vector<int> forward_;
  std::vector<int> backward_;
};

// One line of the diff: ' ', '-' or '+', and the line.
struct DiffLine {
  char kind;
  std::string_view text;
};

std::string Range(int start, int count) {
  // A range of one line is its number alone; an empty range names the line before it.
  if (count == 1) return std::to_string(start + 1);
  // start counts from 0: with start 4, three lines give "5,3" and none give "4,0".
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

// The path from the folder the run started in, as the tools that apply a diff read it after
// their one leading folder ("a/", "b/"): without "." steps and empty ones ("./src//x.pas"
// is "src/x.pas"); an absolute path keeps its leading '/'.
std::string CleanPath(std::string_view path) {
  std::string clean(path.starts_with('/') ? "/" : "");
  while (!path.empty()) {
    std::size_t slash = std::min(path.find('/'), path.size());
    std::string_view step = path.substr(0, slash);
    if (!step.empty() && step != ".") {
      if (!clean.empty() && clean.back() != '/') clean += '/';
      clean.append(step);
    }
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return clean;
}

bool IsControlByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// "--- a/PATH" or "+++ b/PATH", for `marker` "--- " or "+++ " and `folder` "a/" or "b/". A
// name with a blank is ended by a tab, without which patch takes the blank for the end of
// the name; a name with a control byte (a line end, a tab) is written in double quotes with
// C escapes, which git apply and patch both undo.
void AppendHeaderLine(std::string& out, std::string_view marker, std::string_view folder,
                      std::string_view path) {
  const std::string name = std::string(folder) + std::string(path);
  out.append(marker);
  if (std::none_of(name.begin(), name.end(), IsControlByte)) {
    out += name;
  } else {
    out += '"';
    for (char c : name) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '"':
        case '\\':
          out += '\\';
          out += c;
          break;
        default:
          if (IsControlByte(c)) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }
  if (name.find(' ') != std::string::npos) out += '\t';
  out += '\n';
}

void AppendLine(std::string& out, const DiffLine& line) {
  out += line.kind;
  out.append(line.text);
  if (line.text.empty() || line.text.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

// A last line without a line feed differs from the same line with one, because the line feed is
// part of the line. An empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

LineChanges CompareLines(const std::vector<std::string_view>& before,
                         const std::vector<std::string_view>& after, int effortLimit) {
  LineChanges changes;
  changes.removed.assign(before.size(), false);
  changes.added.assign(after.size(), false);
  Numbered lines = NumberLines(before, after);
  LineComparer comparer(lines, effortLimit, changes);
  comparer.Compare(0, static_cast<int>(before.size()), 0, static_cast<int>(after.size()));
  return changes;
}

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return "";
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  const LineChanges changes = CompareLines(a, b);

  // The whole edit script, each line with its number in both texts.
  std::vector<DiffLine> script;
  std::vector<std::pair<int, int>> numbers;  // lines of a and of b before this one
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    numbers.emplace_back(static_cast<int>(i), static_cast<int>(j));
    if (i < a.size() && changes.removed[i]) {
      script.push_back({'-', a[i++]});
    } else if (j < b.size() && changes.added[j]) {
      script.push_back({'+', b[j++]});
    } else {
      script.push_back({' ', a[i++]});
      ++j;
    }
  }

  std::string out;
  const std::string path = CleanPath(name);
  AppendHeaderLine(out, "--- ", "a/", path);
  AppendHeaderLine(out, "+++ ", "b/", path);
  const int total = static_cast<int>(script.size());
  int next = 0;
  while (next < total) {
    while (next < total && script[next].kind == ' ') ++next;
    if (next == total) break;
    int first = std::max(0, next - kContext);
    // The hunk grows while the next change is close enough for the contexts to touch.
    int last = next;
    for (int k = next; k < total && k <= last + 2 * kContext + 1; ++k) {
      if (script[k].kind != ' ') last = k;
    }
    int end = std::min(total, last + 1 + kContext);
    int removedCount = 0;
    int addedCount = 0;
    for (int k = first; k < end; ++k) {
      removedCount += script[k].kind != '+';
      addedCount += script[k].kind != '-';
    }
    out += "@@ -" + Range(numbers[first].first, removedCount) + " +" +
           Range(numbers[first].second, addedCount) + " @@\n";
    for (int k = first; k < end; ++k) AppendLine(out, script[k]);
    next = end;
  }
  return out;
}

}  // namespace kempt
