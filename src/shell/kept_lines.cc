#include "shell/kept_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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

// A squeezed text with the parts of its string constants joined: wrapping parts a literal
// as 'abc'+ or 'abc' at the end of a line and 'def' or +'def' on the next.
std::string Joined(std::string squeezed) {
  for (std::size_t at = squeezed.find("'+'"); at != std::string::npos;
       at = squeezed.find("'+'", at)) {
    squeezed.erase(at, 3);
  }
  return squeezed;
}

// A joined text that may go on with the rest of a parted literal: without the "'+" or
// "'" that ends it then.
std::string Parted(std::string joined) {
  if (joined.ends_with("'+")) {
    joined.resize(joined.size() - 2);
  } else if (joined.ends_with("'")) {
    joined.pop_back();
  }
  return joined;
}

// Which groups of lines come from the formatted text.
struct Choice {
  const std::vector<LineRange>& ranges;   // --lines: none for every line
  const std::vector<LineRange>& regions;  // left as written

  bool Formatted(std::uint32_t first, std::uint32_t last) const {
    return (ranges.empty() || TouchesRange(ranges, first, last)) &&
           !TouchesRange(regions, first, last);
  }
};

// Appends to `merged` the group of source lines [from, to) (0-based), the lines
// [afterFrom, afterTo) of the formatted text made of them: the formatted ones or the
// source's, as `choice` has it. Lines only added touch the source lines on either side of
// them.
void TakeGroup(const std::vector<std::string_view>& before, std::size_t from, std::size_t to,
               const std::vector<std::string_view>& after, std::size_t afterFrom,
               std::size_t afterTo, const Choice& choice, std::string& merged) {
  const auto first = static_cast<std::uint32_t>(to > from ? from + 1 : from);
  const auto last = static_cast<std::uint32_t>(to > from ? to : from + 1);
  if (choice.Formatted(first, last)) {
    for (std::size_t k = afterFrom; k < afterTo; ++k) merged += after[k];
  } else {
    for (std::size_t k = from; k < to; ++k) merged += before[k];
  }
}

// Formatting puts no token on another source line: it changes blanks and letter case,
// parts literals and may break a line in several. So each source line from *i on becomes
// the next lines of the formatted text from *j on whose tokens, squeezed and joined, make
// its own; each such group is taken as `choice` has it. Stops where the lines do not pair
// up so (the empty lines a Unix text drops at its end, the 0x1A bytes a DOS text gets
// there), or at iEnd or jEnd.
void PairLines(const std::vector<std::string_view>& before, std::size_t* i, std::size_t iEnd,
               const std::vector<std::string_view>& after, std::size_t* j, std::size_t jEnd,
               const Choice& choice, std::string& merged) {
  while (*i < iEnd && *j < jEnd) {
    const std::string line = Joined(Squeezed(before[*i]));
    std::string lines = Squeezed(after[*j]);
    std::size_t k = *j + 1;
    while (k < jEnd && Joined(lines) != line && line.starts_with(Parted(Joined(lines)))) {
      lines += Squeezed(after[k++]);
    }
    if (Joined(lines) != line) return;
    TakeGroup(before, *i, *i + 1, after, *j, k, choice, merged);
    ++*i;
    *j = k;
  }
}

// The lines of both texts from `i` and `j` on, where they did not pair up: compared line by
// line, each run of changes paired as far as it goes, and the rest of it one group.
void MergeChanges(const std::vector<std::string_view>& before, std::size_t i,
                  const std::vector<std::string_view>& after, std::size_t j, const Choice& choice,
                  std::string& merged) {
  const std::vector<std::string_view> restBefore(before.begin() + i, before.end());
  const std::vector<std::string_view> restAfter(after.begin() + j, after.end());
  const LineChanges changes = CompareLines(restBefore, restAfter);
  const std::size_t offset = i;  // the line numbers are those of the whole source
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < restBefore.size() || b < restAfter.size()) {
    if (a < restBefore.size() && b < restAfter.size() && !changes.removed[a] && !changes.added[b]) {
      merged += restBefore[a++];
      ++b;
      continue;
    }
    std::size_t aEnd = a;
    std::size_t bEnd = b;
    while (aEnd < restBefore.size() && changes.removed[aEnd]) ++aEnd;
    while (bEnd < restAfter.size() && changes.added[bEnd]) ++bEnd;
    std::size_t at = offset + a;
    std::size_t afterAt = j + b;
    PairLines(before, &at, offset + aEnd, after, &afterAt, j + bEnd, choice, merged);
    if (at < offset + aEnd || afterAt < j + bEnd) {
      TakeGroup(before, at, offset + aEnd, after, afterAt, j + bEnd, choice, merged);
    }
    a = aEnd;
    b = bEnd;
  }
}

std::string Merge(const std::vector<std::string_view>& before,
                  const std::vector<std::string_view>& after, const Choice& choice) {
  std::string merged;
  std::size_t i = 0;
  std::size_t j = 0;
  PairLines(before, &i, before.size(), after, &j, after.size(), choice, merged);
  if (i < before.size() || j < after.size()) MergeChanges(before, i, after, j, choice, merged);
  return merged;
}

}  // namespace

bool ParseLineRange(std::string_view text, LineRange* range) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return LineNumber(text.substr(0, colon), &range->first) &&
         LineNumber(text.substr(colon + 1), &range->last) && range->first <= range->last;
}

bool IsRegionMark(std::string_view text, bool* off) {
  std::size_t at = 0;
  auto blanks = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  };
  auto word = [&](std::string_view lower) {
    if (text.size() - at < lower.size()) return false;
    for (std::size_t k = 0; k < lower.size(); ++k) {
      char c = text[at + k];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[k]) return false;
    }
    at += lower.size();
    return true;
  };
  std::string_view closer;
  if (text.starts_with("{")) {
    at = 1;
    closer = "}";
  } else if (text.starts_with("(*")) {
    at = 2;
    closer = "*)";
  } else {
    return false;
  }
  blanks();
  if (!word("kempt")) return false;
  blanks();
  if (!word(":")) return false;
  blanks();
  if (word("off")) {
    *off = true;
  } else if (word("on")) {
    *off = false;
  } else {
    return false;
  }
  blanks();
  return text.substr(at) == closer;
}

std::vector<LineRange> RegionsLeftAsWritten(std::string_view source, const TokenRules& rules) {
  std::vector<LineRange> regions;
  if (!MayHoldRegionMarks(source)) return regions;
  std::vector<TokenStart> tokens;
  PascalLexer lexer(source, rules);
  lexer.LogTokens(&tokens);
  while (!lexer.Fill().empty()) {
  }
  bool open = false;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != kCommentToken) continue;
    // The comment is the text up to the next token, its blanks and line ends behind it left
    // out; a mark has no line end in it.
    std::size_t start = static_cast<std::size_t>(tokens[k].raw);
    std::size_t end =
        k + 1 < tokens.size() ? static_cast<std::size_t>(tokens[k + 1].raw) : source.size();
    end = std::min(end, source.find_first_of("\r\n\x1a", start));
    std::string_view comment = source.substr(start, end - start);
    while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) {
      comment.remove_suffix(1);
    }
    bool off = false;
    if (!IsRegionMark(comment, &off) || off == open) continue;
    if (off) {
      regions.push_back({tokens[k].line, UINT32_MAX});
    } else {
      regions.back().last = tokens[k].line;
    }
    open = off;
  }
  return regions;
}

namespace {

// Where the word of the marks begins in [text, text + size), in any letter case, or size.
// Every text is looked through: its 'k' and 'K' are found by memchr, which takes many bytes
// at a time, and each of the two is looked for again only once it is passed.
std::size_t FindMarkWord(const char* text, std::size_t size) {
  auto next = [text, size](char letter, std::size_t from) {
    const void* at = from < size ? std::memchr(text + from, letter, size - from) : nullptr;
    return at == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(at) - text);
  };
  std::size_t lower = next('k', 0);
  std::size_t upper = next('K', 0);
  for (;;) {
    const std::size_t at = std::min(lower, upper);
    if (at + 5 > size) return size;
    if ((text[at + 1] | 0x20) == 'e' && (text[at + 2] | 0x20) == 'm' &&
        (text[at + 3] | 0x20) == 'p' && (text[at + 4] | 0x20) == 't') {
      return at;
    }
    if (at == lower) {
      lower = next('k', at + 1);
    } else {
      upper = next('K', at + 1);
    }
  }
}

}  // namespace

bool MayHoldRegionMarks(std::string_view source) {
  return FindMarkWord(source.data(), source.size()) != source.size();
}

Status FileMayHoldRegionMarks(FileSystem& files, const std::string& path, bool* may) {
  constexpr std::size_t kBlock = 64 * 1024;
  constexpr std::size_t kKeep = 4;  // a word across two blocks
  Status status = 0;
  std::unique_ptr<InputFile> file = files.OpenForReading(path, &status);
  if (status != 0) return status;
  std::unique_ptr<char[]> block(new char[kKeep + kBlock]);
  std::size_t kept = 0;
  *may = false;
  while (std::size_t got = file->Read(block.get() + kept, kBlock, &status)) {
    if (FindMarkWord(block.get(), kept + got) != kept + got) {
      *may = true;
      break;
    }
    const std::size_t total = kept + got;
    kept = std::min(kKeep, total);
    std::memmove(block.get(), block.get() + total - kept, kept);
  }
  if (status != 0) return status;
  return file->Close();
}

Status KeepLinesAsWritten(std::string_view source, const std::vector<LineRange>& ranges,
                          const TokenRules& rules, std::string* text, Refusal* refusal) {
  if (refusal->pass == 1) return 0;
  try {
    const std::vector<LineRange> regions = RegionsLeftAsWritten(source, rules);
    if (ranges.empty() && regions.empty()) return 0;
    std::string merged = Merge(SplitLines(source), SplitLines(*text), Choice{ranges, regions});
    if (merged != *text && merged != source) {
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
