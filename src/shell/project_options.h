// A project's options: the file .kempt in a source's folder or the nearest folder above it
// that has one. Its words apply before the command line's, so that the command line always
// has the last word; sources in different folders may find different files, and one run
// honours each.
//
// A .kempt is input from outside, like the sources: it may say how the project's text is
// to look (-d -f -k -o -p -r -s -t -v -w -y, --eol=, --dialect=) and which files are not
// to be formatted (--exclude=PATTERN), nothing more. What the run does (where its output
// goes, --check, --diff, --quiet, backups, threads, other option files, -a -b -c -h, the
// sources) is the caller's alone, and an own-words file of -o must lie in the .kempt's
// folder or below it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "shell/options.h"

namespace kempt {

/// The options of the files of one project, or of the files that have none.
struct ProjectSettings {
  Options options;                    // the project's words, then the command line's
  std::string projectFile;            // the .kempt's absolute path; empty for none
  std::string folder;                 // its folder, which the patterns are relative to
  std::vector<std::string> excluded;  // --exclude patterns, in the order given
};

/// True when `path`, relative to a project's folder with '/' between names, matches the
/// wildcard `pattern` without regard to ASCII letter case, or lies in a folder that does:
/// '*' is any run of characters but '/', '?' one character but '/', and "**" any run at
/// all ("**/" any number of folders, none included).
bool MatchesExcludePattern(std::string_view pattern, std::string_view path);

/// The settings of every folder a run meets, each folder and each .kempt read once.
class ProjectOptions {
 public:
  /// `arguments` is the command line that made `commandLine`; with --no-config no .kempt
  /// is looked for.
  ProjectOptions(const std::vector<std::string>& arguments, const Options& commandLine,
                 FileSystem& files);

  /// The settings of a file in `folder`, an absolute path without a trailing '/': their
  /// index in settings(). The first lookup of a folder reads the .kempt it finds; a
  /// .kempt that cannot be read or holds a word it may not ends the program with its
  /// message (exit status as for the command line's option files).
  std::size_t SettingsFor(const std::string& folder);

  /// True when a project's --exclude patterns exclude the file `fullPath` (absolute).
  bool Excludes(std::size_t settings, const std::string& fullPath) const;

  const std::vector<ProjectSettings>& settings() const { return settings_; }

 private:
  std::size_t ReadProjectFile(const std::string& folder, const std::string& path);

  const std::vector<std::string>& arguments_;
  bool resultOnly_;
  bool lookForFiles_;
  FileSystem& files_;
  std::vector<ProjectSettings> settings_;  // [0]: the command line alone
  std::map<std::string, std::size_t> byFolder_;
};

/// `path` (relative to the absolute `currentDirectory`, or absolute) as an absolute path
/// without "." and ".." steps, empty names or a trailing '/'.
std::string AbsolutePath(const std::string& currentDirectory, std::string_view path);

}  // namespace kempt
