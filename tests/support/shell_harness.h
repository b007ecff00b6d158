// Helpers for testing the program as a whole: scratch directories, and running either the
// built binary or the program run in a child process, with its console output captured.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"

namespace kempt::testing {

/// A fresh, empty directory, removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  /// Writes a file (its directory must exist).
  void Write(std::string_view name, std::string_view bytes) const;
  void MakeDirectory(std::string_view name) const;
  std::string Read(std::string_view name) const;

  /// Every file below the directory, by relative path ("sub/a.pas"), with its bytes; a
  /// directory appears as its path with a trailing '/' and no bytes, a symbolic link as its
  /// path with " -> " and its target.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
};

/// Makes `directory` the current directory for the life of the object, as the program run
/// does before it formats the files there.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::string& directory);
  ~CurrentDirectoryScope();
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  std::string saved_;
};

struct ProgramResult {
  std::string output;   // everything written to standard output
  std::string errors;   // everything written to standard error
  int exitStatus = -1;  // the exit status, or -1 when the process did not exit normally
};

/// Runs the built kempt binary with `arguments` in `directory`.
ProgramResult RunKempt(const std::string& directory, const std::vector<std::string>& arguments);

/// Runs the built kempt binary with `arguments` in `directory`, `input` on its standard
/// input. (RunKempt gives it an empty standard input.)
ProgramResult RunKemptWithInput(const std::string& directory,
                                const std::vector<std::string>& arguments, std::string_view input);

/// Replaces the calling (child) process by the built program with `arguments`; exits with
/// 97 when that fails.
[[noreturn]] void ExecKempt(const std::vector<std::string>& arguments);

/// Runs `body` in a child process whose current directory is `directory`; the child ends
/// when `body` ends the program (or with status 99 if it returns).
ProgramResult RunInChild(const std::string& directory, const std::function<void()>& body);

/// The output with the number of seconds of every report line replaced by "<S>", the only
/// part of a transcript that changes from run to run.
std::string NormaliseSeconds(std::string_view output);

/// The whole console output of a run that prints `afterBanner` after the banner and the
/// blank line that follows it.
std::string Transcript(std::string_view afterBanner);

/// The two lines a run prints for a file it formatted from `before` to `after`, with the
/// seconds as NormaliseSeconds leaves them.
std::string FileReport(std::string_view name, std::string_view before, std::string_view after);

/// The same for a file formatted with the default options.
std::string FileReport(std::string_view name, std::string_view before);

/// What a pass that formatted `source` into `formatted` writes to its file: `formatted`,
/// or, when `source` holds more than 0x1A bytes, blanks, tabs and line ends after its first
/// 0x1A, `formatted` without its final 0x1A bytes followed by the source from that 0x1A on.
std::string WithKeptTail(std::string_view source, std::string_view formatted);

/// `text` after the first `passes` passes with `options`, run in memory the way the file
/// pipeline runs them on files: each pass reads what the previous one wrote, text after an
/// end-of-file mark kept.
std::string AfterPasses(std::string text, const FormatOptions& options, int passes);

/// The message of a refused argument, with the argument it names: an empty line, "Bad
/// option!", "  " and `argument`, "KEMPT -h for help".
std::string BadOption(std::string_view argument);

/// The message of a word an option file may not hold, with the word and the file it names.
std::string NotAllowedInOptionFile(std::string_view subject);

/// The banner every run prints first.
extern const char* const kBannerText;

}  // namespace kempt::testing
