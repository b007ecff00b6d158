/*
 * Finds the Pascal files of a tree, reads them and compares each source with its formatted text,
 * by character or by token. In the token check, worker threads take file indexes from a shared
 * counter, and each writes only to the slot of its file. After all threads have joined, one thread
 * gathers the slots in file order into the report. The report is therefore the same however the
 * threads were scheduled.
 */
#include "support/corpus.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace kempt::testing {
namespace {

// Folds ASCII only and ignores the locale, so bytes above 0x7F compare exactly.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Expects the leading dot, as std::filesystem::path::extension() returns it.
bool IsPascalExtension(std::string extension) {
  for (char& c : extension) c = Lower(c);
  return extension == ".pas" || extension == ".pp" || extension == ".inc";
}

bool IsSqueezed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A cursor over the characters that the character check compares, counting lines.
struct SqueezeCursor {
  // Only a view: the text must outlive the cursor.
  std::string_view text;
  std::size_t pos = 0;
  // Counted from 1 and raised only in SkipToCharacter, so code that moves `pos` itself may step
  // over compared characters only, never over a line end.
  int line = 1;

  // Moves to the next compared character; false at the end of the text.
  bool SkipToCharacter() {
    while (pos < text.size() && IsSqueezed(text[pos])) {
      if (text[pos] == '\n' ||
          (text[pos] == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n'))) {
        ++line;
      }
      ++pos;
    }
    return pos < text.size();
  }
};

std::string ShowCharacter(const SqueezeCursor& cursor) {
  if (cursor.pos >= cursor.text.size()) return "<end of text>";
  return "'" + ShowBytes(cursor.text.substr(cursor.pos, 1), 1) + "'";
}

}  // namespace

std::string CorpusRoot() {
  std::string root = KEMPT_CORPUS_DIR;
  // With an error code the call does not throw, so a missing tree yields the empty string.
  std::error_code error;
  if (root.empty() || !std::filesystem::is_directory(root, error)) return "";
  return root;
}

std::vector<std::string> FindPascalFiles(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code error;
  if (!fs::is_directory(root, error)) return files;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  // A failed increment also sets `error`, which ends the walk with the files found so far.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Kept apart from `error`, so that an entry whose type cannot be read is passed over without
    // ending the walk.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    if (!IsPascalExtension(it->path().extension().string())) continue;
    files.push_back(it->path().lexically_relative(root).generic_string());
  }
  // The order in which directory entries are delivered is unspecified.
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  // Binary mode keeps CR LF and 0x1A as they are on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  // For an empty file this sets the fail bit of `content`, not of `in`, so the result is still
  // true with empty bytes.
  content << in.rdbuf();
  if (in.bad()) return false;
  *bytes = std::move(content).str();
  return true;
}

std::string_view UpToEndOfFileMark(std::string_view text) {
  // Without a mark find() gives npos, and the minimum with the size keeps the whole text.
  return text.substr(0, std::min(text.find('\x1A'), text.size()));
}

std::string_view WithoutTrailingEndOfFileMarks(std::string_view text) {
  while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  return text;
}

std::string FindChangedCharacter(std::string_view source, std::string_view formatted) {
  SqueezeCursor before{UpToEndOfFileMark(source)};
  // Not cut at 0x1A like the source: a mark in the middle of the output must show up as an added
  // character.
  SqueezeCursor after{formatted};
  while (true) {
    bool more = before.SkipToCharacter();
    bool moreAfter = after.SkipToCharacter();
    // With the source used up, the output may hold only marks and squeezed characters. Anything
    // else falls through to the report, where the source side reads "<end of text>".
    if (!more) {
      // Only the end marks the formatter writes at the end may follow.
      while (moreAfter && after.text[after.pos] == '\x1A') {
        ++after.pos;
        moreAfter = after.SkipToCharacter();
      }
      if (!moreAfter) return "";
    }
    if (more && moreAfter && Lower(before.text[before.pos]) == Lower(after.text[after.pos])) {
      ++before.pos;
      ++after.pos;
      continue;
    }
    std::string detail = "source line " + std::to_string(before.line) + " " +
                         ShowCharacter(before) + ", output line " + std::to_string(after.line) +
                         " " + ShowCharacter(after);
    // A side that has reached its end has no character to point at, so its line is left out.
    if (more) detail += "\n      source line: " + ShowBytes(LineOf(before.text, before.line), 200);
    if (moreAfter) {
      detail += "\n      output line: " + ShowBytes(LineOf(after.text, after.line), 200);
    }
    return detail;
  }
}

// `work` is called from several threads at once and must not throw, because an exception that
// leaves a thread's function ends the program.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  // hardware_concurrency() may return 0 when the number is unknown.
  std::size_t threadCount = std::max(1u, std::thread::hardware_concurrency());
  threadCount = std::min(threadCount, std::max<std::size_t>(count, 1));
  // The atomic increment hands each index to exactly one thread, and a thread that draws a long
  // item does not hold up the others.
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too. With a count of 0 or 1 no thread is
  // created.
  for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back(run);
  run();
  for (std::thread& thread : threads) thread.join();
}

std::size_t MeaningReport::DifferingCount() const {
  // A file that differs under two variants counts twice.
  std::size_t count = 0;
  for (const VariantResult& variant : variants) count += variant.differing.size();
  return count;
}

std::string MeaningReport::Summary(bool listSkipped) const {
  std::ostringstream out;
  out << files << " files: " << checked << " checked, " << skipped.size() << " skipped";
  if (!unreadable.empty()) out << ", " << unreadable.size() << " unreadable";
  out << "\n";
  // Skip reasons without their line, most frequent first.
  std::map<std::string, std::vector<const Finding*>> byReason;
  for (const Finding& finding : skipped) {
    std::size_t colon = finding.detail.find(": ");
    std::string reason =
        colon == std::string::npos ? finding.detail : finding.detail.substr(colon + 2);
    byReason[reason].push_back(&finding);
  }
  std::vector<std::pair<std::string, std::vector<const Finding*>>> reasons(byReason.begin(),
                                                                           byReason.end());
  // Stable, so reasons with equally many files stay in the alphabetical order of the map.
  std::stable_sort(reasons.begin(), reasons.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  for (const auto& [reason, findings] : reasons) {
    out << "  skipped, " << reason << ": " << findings.size() << "\n";
    std::size_t shown = listSkipped ? findings.size() : std::min<std::size_t>(3, findings.size());
    for (std::size_t i = 0; i < shown; ++i) {
      out << "    " << findings[i]->file << " (" << findings[i]->detail << ")\n";
    }
    if (shown < findings.size()) out << "    ...\n";
  }
  for (const Finding& finding : unreadable) out << "  UNREADABLE " << finding.file << "\n";
  for (const VariantResult& variant : variants) {
    out << "  " << variant.name << ": " << variant.differing.size() << " of " << checked
        << " checked files differ\n";
    for (const Finding& finding : variant.differing) {
      out << "    DIFFERS " << finding.file << " (" << variant.name << "): " << finding.detail
          << "\n";
    }
  }
  return out.str();
}

MeaningReport RunMeaningCheck(const std::string& root, const std::vector<std::string>& files,
                              const std::vector<FormatVariant>& variants, const TokenRules& rules) {
  enum class Outcome { Checked, Skipped, Unreadable };
  struct FileOutcome {
    Outcome outcome = Outcome::Checked;
    std::string reason;
    std::vector<std::string> differences;  // per variant; empty when the same
  };
  // Sized before the threads start: no slot moves, and each thread writes to its own, so no lock
  // is needed.
  std::vector<FileOutcome> outcomes(files.size());
  ForEachInParallel(files.size(), [&](std::size_t i) {
    FileOutcome& outcome = outcomes[i];
    std::string bytes;
    if (!ReadFileBytes(root + "/" + files[i], &bytes)) {
      outcome.outcome = Outcome::Unreadable;
      return;
    }
    std::string_view source = UpToEndOfFileMark(bytes);
    // Lexed once per file and reused for every variant. The tokens are compared together with
    // `source`, a view into `bytes`, which must stay unchanged until the last variant is done.
    LexResult sourceTokens = LexPascal(source, rules);
    if (!sourceTokens.accepted) {
      outcome.outcome = Outcome::Skipped;
      outcome.reason = std::move(sourceTokens.reason);
      return;
    }
    outcome.differences.resize(variants.size());
    for (std::size_t v = 0; v < variants.size(); ++v) {
      // Gets the whole file, including what follows the first 0x1A. Threads share the variants, so
      // `format` must bear concurrent calls.
      std::string formatted = variants[v].format(bytes);
      MeaningResult result =
          CompareMeaning(source, sourceTokens, WithoutTrailingEndOfFileMarks(formatted), rules);
      if (result.verdict != MeaningVerdict::Same) outcome.differences[v] = result.detail;
    }
  });

  MeaningReport report;
  report.files = files.size();
  // Same order as `variants`, so that index v below means the same variant in both.
  for (const FormatVariant& variant : variants) report.variants.push_back({variant.name, {}});
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileOutcome& outcome = outcomes[i];
    if (outcome.outcome == Outcome::Unreadable) {
      report.unreadable.push_back({files[i], ""});
    } else if (outcome.outcome == Outcome::Skipped) {
      report.skipped.push_back({files[i], std::move(outcome.reason)});
    } else {
      ++report.checked;
      // Only checked files reach this loop; for the others `differences` was never resized and is
      // empty.
      for (std::size_t v = 0; v < variants.size(); ++v) {
        if (!outcome.differences[v].empty()) {
          report.variants[v].differing.push_back({files[i], std::move(outcome.differences[v])});
        }
      }
    }
  }
  return report;
}

}  // namespace kempt::testing
