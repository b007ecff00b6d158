#include "shell/source_selection.h"

#include <algorithm>
#include <array>
#include <new>
#include <set>
#include <utility>

#include "platform/dos_names.h"
#include "shell/messages.h"

namespace kempt {
namespace {

constexpr std::string_view kDefaultExtension = ".PAS";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The separator of a root must stay: "C:\" cut to "C:" would name the drive's current directory
// instead of its root.
bool IsRoot(std::string_view directory) {
  if (directory.size() == 1) return IsSeparator(directory[0]);
  return directory.size() == 3 && directory[1] == ':' && IsSeparator(directory[2]);
}

// Where the name part of a source argument begins: after its last '\' or '/', or after the
// colon of a drive ("C:TEST"). A colon anywhere else is part of a name.
std::size_t NameStart(std::string_view source) {
  std::size_t last = source.find_last_of("\\/");
  if (last != std::string_view::npos) return last + 1;
  bool drive = source.size() >= 2 && source[1] == ':' &&
               ((source[0] >= 'A' && source[0] <= 'Z') || (source[0] >= 'a' && source[0] <= 'z'));
  return drive ? 2 : 0;
}

// Looks for a '/' already at the end, so that "/" and "A.PAS" give "/A.PAS" and not "//A.PAS".
std::string JoinPath(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path(directory);
  if (path.back() != '/') path += '/';
  return path.append(name);
}

// The files of the current directory that match `pattern`, in ascending order; stops the
// run for a file with an excluded extension, named with `shownDirectory` in front. Leaves a
// failed search in *error.
std::vector<FileEntry> SearchHere(const std::string& pattern, const std::string& shownDirectory,
                                  FileSystem& files, std::int16_t* error) {
  std::vector<DirectoryEntry> found;
  *error = static_cast<std::int16_t>(files.Search(pattern, &found));
  std::vector<FileEntry> entries;
  if (*error != 0 || found.empty()) return entries;
  try {
    entries.reserve(found.size());
  } catch (const std::bad_alloc&) {
    *error = kNotEnoughMemory;
  }
  for (DirectoryEntry& entry : found) {
    if (HasExcludedExtension(entry.name)) {
      StopWithMessage(MessageKind::BadInput, shownDirectory + entry.name);
    }
    StopOnDosError(*error);
    entries.push_back({std::move(entry.name), entry.size, "", "", ""});
  }
  // The search gives them in descending order.
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// The Pascal files below the directory `source` names, if it names one (from the starting
// directory, letter case resolved as for any directory), in the order of their paths.
// False, with the starting directory current, when it names none.
bool SelectTree(const std::string& source, FileSystem& files, const std::string& savedDirectory,
                std::vector<FileEntry>* found, std::string* root) {
  const std::string shownRoot = HostPath(source);
  if (shownRoot.empty()) return false;  // a drive alone ("C:") is no directory
  CheckIoResult(files.ChangeDirectory(savedDirectory), savedDirectory);
  if (files.ChangeDirectory(shownRoot) != 0) return false;
  CheckIoResult(files.CurrentDirectory(root), source);
  std::vector<TreeFile> tree;
  CheckIoResult(files.ListFilesBelow(&tree), source);
  std::erase_if(tree, [](const TreeFile& file) {
    return !IsPascalSourceName(file.path.substr(file.path.rfind('/') + 1));
  });
  std::sort(tree.begin(), tree.end(),
            [](const TreeFile& a, const TreeFile& b) { return ComesBeforeInTree(a.path, b.path); });
  for (TreeFile& file : tree) {
    std::size_t slash = file.path.rfind('/');
    FileEntry entry;
    entry.name = file.path.substr(slash + 1);
    entry.size = file.size;
    entry.directory =
        slash == std::string::npos ? *root : JoinPath(*root, file.path.substr(0, slash));
    entry.path = JoinPath(shownRoot, file.path);
    entry.shownName = entry.path;
    found->push_back(std::move(entry));
  }
  return !found->empty();
}

}  // namespace

SourceParts SplitSourceSpec(std::string_view sourceSpec) {
  SourceParts parts;
  std::size_t nameStart = NameStart(sourceSpec);
  parts.directory = sourceSpec.substr(0, nameStart);
  std::string_view name = sourceSpec.substr(nameStart);
  std::size_t dot = name.find('.');
  parts.baseName = name.substr(0, dot);
  if (dot != std::string_view::npos) parts.extension = name.substr(dot);

  if (parts.extension.empty() || parts.extension == ".*" || parts.extension == ".???") {
    parts.extension = kDefaultExtension;
  }
  if (!parts.directory.empty() && IsSeparator(parts.directory.back()) && !IsRoot(parts.directory)) {
    parts.directory.pop_back();
  }
  return parts;
}

bool HasExcludedExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kExcluded = {
      ".BAK", ".COM", ".DLL", ".EXE", ".OBJ", ".RES", ".TPP", ".TPU", ".TPW"};
  // For a name shorter than four characters size() - 4 would wrap and make substr throw, so a
  // short name is compared whole.
  std::string tail = UpperCaseName(name.size() > 4 ? name.substr(name.size() - 4) : name);
  for (std::string_view excluded : kExcluded) {
    if (tail == excluded) return true;
  }
  return false;
}

bool IsPascalSourceName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension = UpperCaseName(name.substr(dot));
  return extension == ".PAS" || extension == ".PP" || extension == ".INC";
}

// Comparing whole paths as strings would put "a-b/x.pas" ahead of "a/x.pas", since '-' sorts
// before '/'. Name by name, "A" is less than "A-B", so the files of one directory stay together.
bool ComesBeforeInTree(std::string_view a, std::string_view b) {
  for (;;) {
    std::size_t aEnd = std::min(a.find('/'), a.size());
    std::size_t bEnd = std::min(b.find('/'), b.size());
    std::string_view aName = a.substr(0, aEnd);
    std::string_view bName = b.substr(0, bEnd);
    std::string aKey = UpperCaseName(aName);
    std::string bKey = UpperCaseName(bName);
    if (aKey != bKey) return aKey < bKey;
    // "Unit" and "unit" can be two directories. Without this step the loop would go on to compare
    // their contents as if they were one.
    if (aName != bName) return aName < bName;
    // The path that ends first comes first. Two equal paths give false, as std::sort requires of
    // its comparison.
    if (aEnd == a.size() || bEnd == b.size()) return aEnd == a.size() && bEnd < b.size();
    a.remove_prefix(aEnd + 1);
    b.remove_prefix(bEnd + 1);
  }
}

std::vector<FileEntry> SelectSources(const std::vector<std::string>& sources, FileSystem& files,
                                     std::string* savedDirectory, std::string* currentDirectory) {
  std::vector<FileEntry> runList;
  // Every file in runList by what it is, after following links, so that a file named twice
  // (a link to it, a second hard link, another path, a directory that holds it) is
  // formatted once: twice would back up the first run's text, or, on several threads, find
  // the file replaced by its own first run. A name that cannot be looked at counts by itself.
  std::set<std::pair<std::uint64_t, std::uint64_t>> selectedFiles;
  std::set<std::string> selectedNames;
  auto add = [&](FileEntry entry) {
    const std::string fullPath = entry.directory + '/' + entry.name;
    if (!selectedNames.insert(fullPath).second) return;
    FileInfo info;
    if (files.Stat(fullPath, &info) == 0 &&
        !selectedFiles.insert({info.device, info.inode}).second) {
      return;
    }
    try {
      runList.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      StopOnDosError(kNotEnoughMemory);
    }
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string& source = sources[i];
    if (i == 0) {
      CheckIoResult(files.CurrentDirectory(savedDirectory), source);
    } else {
      CheckIoResult(files.ChangeDirectory(*savedDirectory), *savedDirectory);
    }
    SourceParts parts = SplitSourceSpec(UpperCaseName(source));
    CheckIoResult(files.ChangeDirectory(HostPath(parts.directory)), source);

    const std::string shownDirectory = HostPath(source.substr(0, NameStart(source)));
    std::int16_t error = 0;
    std::vector<FileEntry> found =
        SearchHere(parts.baseName + parts.extension, shownDirectory, files, &error);
    if (error == 0 && found.empty() &&
        !SelectTree(source, files, *savedDirectory, &found, currentDirectory)) {
      error = kFileNotFound;
    }
    StopOnDosError(error, source);
    if (found.front().directory.empty()) {
      // Files of the source's own directory, which is the current one now.
      CheckIoResult(files.CurrentDirectory(currentDirectory), source);
      // A file of another folder is reported by its path as given, so that the lines of
      // several runs (find -exec) can be told apart; one of the starting folder by its name.
      const bool startingFolder = *currentDirectory == *savedDirectory;
      const bool named = parts.baseName.find_first_of("*?") == std::string::npos &&
                         parts.extension.find_first_of("*?") == std::string::npos;
      for (FileEntry& entry : found) {
        entry.named = named;
        entry.directory = *currentDirectory;
        entry.path = shownDirectory + entry.name;
        entry.shownName = startingFolder ? entry.name : entry.path;
      }
    }
    for (FileEntry& entry : found) add(std::move(entry));
  }
  return runList;
}

}  // namespace kempt
