// The corpus checks: the real Pascal source tree they run over, the character check (the
// formatter never loses or adds a character) and the meaning check (it never changes a
// token), run on all hardware threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/token_listing.h"

namespace kempt::testing {

/// The tree the corpus checks run over: KEMPT_CORPUS_DIR when it names a directory,
/// otherwise empty.
std::string CorpusRoot();

/// Every *.pas, *.pp and *.inc file under `root` (extension in any letter case), as paths
/// relative to `root` with '/' between parts, sorted byte-wise so that every run reports
/// in the same order. Empty when `root` is no directory.
std::vector<std::string> FindPascalFiles(const std::string& root);

/// Reads a whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string* bytes);

/// The text up to its first 0x1A, the end-of-file mark of DOS text files.
std::string_view UpToEndOfFileMark(std::string_view text);

/// The text without the 0x1A bytes at its end.
std::string_view WithoutTrailingEndOfFileMarks(std::string_view text);

/// Empty when `formatted` holds the characters of `source` (up to its first 0x1A) and no
/// others, once blanks, tabs, CR, LF and trailing 0x1A bytes are removed and ASCII
/// letters are folded to one case. Otherwise names the first lost or added character
/// with its line on both sides.
std::string FindChangedCharacter(std::string_view source, std::string_view formatted);

/// Runs work(i) for every i below `count`, spread over the hardware threads.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work);

/// One way of formatting a text (the options a check runs with), under a short name.
struct FormatVariant {
  std::string name;
  std::function<std::string(std::string_view)> format;
};

struct MeaningReport {
  struct Finding {
    std::string file;
    std::string detail;
  };
  struct VariantResult {
    std::string name;
    std::vector<Finding> differing;  // in file order
  };
  std::size_t files = 0;
  std::size_t checked = 0;
  std::vector<Finding> skipped;     // sources the lexer does not accept, with the reason
  std::vector<Finding> unreadable;  // files that could not be read
  std::vector<VariantResult> variants;

  std::size_t DifferingCount() const;
  /// The counts, the skip reasons with a few examples (every skipped file with
  /// `listSkipped`), and every differing file with its first differing token pair.
  std::string Summary(bool listSkipped) const;
};

/// For every file (relative to `root`) that the lexer accepts, formats the whole file with
/// each variant and compares the token stream of the output (without its trailing 0x1A
/// bytes) with that of the source (up to its first 0x1A) under `rules`.
MeaningReport RunMeaningCheck(const std::string& root, const std::vector<std::string>& files,
                              const std::vector<FormatVariant>& variants, const TokenRules& rules);

}  // namespace kempt::testing
