#include "shell/project_options.h"

#include <memory>

#include "keywords/next_word.h"
#include "keywords/text_lines.h"
#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "shell/console.h"
#include "shell/exit_cleanup.h"
#include "shell/messages.h"

namespace kempt {
namespace {

constexpr std::string_view kProjectFileName = ".kempt";
constexpr std::string_view kExclude = "--exclude=";

std::string JoinFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Whether `path` (no '/' at either end) matches `pattern` whole.
bool MatchesWhole(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  if (pattern.starts_with("**")) {
    std::string_view rest = pattern.substr(2);
    // "**/" also stands for no folder at all.
    if (rest.starts_with('/') && MatchesWhole(rest.substr(1), path)) return true;
    for (std::size_t skip = 0; skip <= path.size(); ++skip) {
      if (MatchesWhole(rest, path.substr(skip))) return true;
    }
    return false;
  }
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= path.size(); ++skip) {
      if (MatchesWhole(pattern.substr(1), path.substr(skip))) return true;
      if (skip < path.size() && path[skip] == '/') break;
    }
    return false;
  }
  if (path.empty()) return false;
  if (pattern[0] == '?' ? path[0] == '/' : AsciiUpper(pattern[0]) != AsciiUpper(path[0])) {
    return false;
  }
  return MatchesWhole(pattern.substr(1), path.substr(1));
}

// A .kempt's word for -o names a file of the project: a path from the .kempt's folder
// that does not climb out of it.
bool StaysInTheProject(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] == '/') return false;
  for (std::size_t start = 0; start <= hostPath.size();) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) end = hostPath.size();
    if (hostPath.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The next word of a .kempt line: an option-file word, where a long option keeps its
// value after the '=' up to the next blank, tab or '#' (a pattern may hold any byte).
std::string NextProjectWord(std::string_view& rest) {
  std::string word(NextWord(rest, SplitMode::ForOptions));
  if (!word.starts_with("--") || rest.empty() || rest[0] != '=') return word;
  std::size_t end = rest.find_first_of(" \t#");
  if (end == std::string_view::npos) end = rest.size();
  word.append(rest.substr(0, end));
  rest.remove_prefix(end);
  return word;
}

}  // namespace

bool MatchesExcludePattern(std::string_view pattern, std::string_view path) {
  while (pattern.starts_with("./")) pattern.remove_prefix(2);
  while (pattern.starts_with('/')) pattern.remove_prefix(1);
  while (pattern.ends_with('/')) pattern.remove_suffix(1);
  if (pattern.empty()) return false;
  for (std::size_t end = path.find('/'); end != std::string_view::npos;
       end = path.find('/', end + 1)) {
    if (MatchesWhole(pattern, path.substr(0, end))) return true;  // a folder on the way
  }
  return MatchesWhole(pattern, path);
}

std::string AbsolutePath(const std::string& currentDirectory, std::string_view path) {
  std::vector<std::string_view> names;
  const std::string joined =
      !path.empty() && path[0] == '/' ? std::string(path) : JoinFolder(currentDirectory, path);
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view name = rest.substr(0, end);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::string absolute;
  for (std::string_view name : names) absolute.append("/").append(name);
  return absolute.empty() ? "/" : absolute;
}

ProjectOptions::ProjectOptions(const std::vector<std::string>& arguments,
                               const Options& commandLine, FileSystem& files)
    : arguments_(arguments),
      resultOnly_(commandLine.resultOnly),
      lookForFiles_(!commandLine.noConfig),
      files_(files) {
  settings_.push_back({.options = commandLine, .projectFile = {}, .folder = {}, .excluded = {}});
}

std::size_t ProjectOptions::SettingsFor(const std::string& folder) {
  if (!lookForFiles_) return 0;
  if (auto found = byFolder_.find(folder); found != byFolder_.end()) return found->second;
  std::size_t settings = ReadProjectFile(folder, JoinFolder(folder, kProjectFileName));
  if (settings == 0 && folder != "/") settings = SettingsFor(ParentOf(folder));
  byFolder_[folder] = settings;
  return settings;
}

bool ProjectOptions::Excludes(std::size_t settings, const std::string& fullPath) const {
  const ProjectSettings& project = settings_[settings];
  if (project.excluded.empty()) return false;
  const std::string_view relative =
      std::string_view(fullPath).substr(project.folder == "/" ? 1 : project.folder.size() + 1);
  for (const std::string& pattern : project.excluded) {
    if (MatchesExcludePattern(pattern, relative)) return true;
  }
  return false;
}

// Reads the .kempt at `path`, if there is one: 0 when there is none, else the index of the
// new settings. Ends the program at a word it may not hold or a failed read.
std::size_t ProjectOptions::ReadProjectFile(const std::string& folder, const std::string& path) {
  // Looked for by its exact name: a folder without one costs one look, and a folder that
  // cannot be looked into has none that could be read.
  FileInfo info;
  if (files_.Stat(path, &info) != 0) return 0;
  Status status = 0;
  std::unique_ptr<InputFile> file = files_.OpenForReading(path, &status);
  auto stopOnReadError = [&](Status failure) {
    WriteMessage(ReportText(MessageKind::PendingError, failure, 0, path));
    // As for an option file: exit status 1 tells of the texts in the modes that keep
    // standard output for their result.
    StopProgram(resultOnly_ ? ExitStatusFor(MessageKind::BadOption) : 1);
  };
  if (status != 0) stopOnReadError(status);
  ProjectSettings project{
      .options = Options(), .projectFile = path, .folder = folder, .excluded = {}};
  Options& options = project.options;
  TextLineReader reader(*file);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string_view rest = line;
    for (std::string word = NextProjectWord(rest); !word.empty(); word = NextProjectWord(rest)) {
      const std::string subject = word + " (in " + path + ")";
      if (word.starts_with(kExclude)) {
        project.excluded.push_back(word.substr(kExclude.size()));
        continue;
      }
      const bool ownWords = word.size() > 3 && AsciiUpper(word[1]) == 'O' && word[2] == ':';
      if (word[0] != '-' || IsRunOption(word) ||
          (ownWords && !StaysInTheProject(HostPath(word.substr(3))))) {
        StopWithMessage(MessageKind::NotAllowedInOptionFile, subject);
      }
      if (!ProcessOption(word, options, files_)) StopWithMessage(options.end.message, subject);
      if (ownWords) options.keywords.ownWordsFile = JoinFolder(folder, HostPath(word.substr(3)));
    }
  }
  if (reader.error() != 0) stopOnReadError(reader.error());
  file->Close();
  if (!ApplyCommandLineOver(arguments_, options, files_)) {
    if (options.end.message == MessageKind::PendingError) stopOnReadError(options.end.ioError);
    StopWithMessage(options.end.message, options.end.subject + " (with " + path + ")");
  }
  settings_.push_back(std::move(project));
  return settings_.size() - 1;
}

}  // namespace kempt
