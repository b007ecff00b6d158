// From the source specification to the list of files a run formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kempt {

/// One selected source file.
struct FileEntry {
  std::string name;                  // as the directory search returned it, no directory part
  std::int64_t size = kSizeNotRead;  // not read: the pipeline learns it when it opens the file
  std::string directory;             // the absolute path of the directory that holds it
  std::string shownName;             // its name line in the report
  std::string path;                  // its name for --check and --diff: the source's directory as
                                     // given, or the directory given and the path within it
  bool named = false;                // named on its own: no wildcard, no directory walk
  std::size_t settings = 0;          // its project's settings (project_options.h)
};

/// The source specification taken apart. The directory is everything up to and including
/// the last '\' or '/', or, when there is none, a drive letter and its colon ("C:TEST"); a
/// colon anywhere else belongs to the name. The base name runs from there to the first dot
/// after it; the extension is the rest, dot included.
struct SourceParts {
  std::string directory;
  std::string baseName;
  std::string extension;
};

/// Splits an (already upper-cased) source specification. An empty extension, ".*" and ".???"
/// become ".PAS". A trailing separator is taken off the directory unless the directory is
/// a root ("\", "/", or a drive letter, colon and separator).
SourceParts SplitSourceSpec(std::string_view sourceSpec);

/// True for a name whose extension is .PAS, .PP or .INC in any letter case: the files a
/// directory source stands for.
bool IsPascalSourceName(std::string_view name);

/// The order of the files below a directory: path by path, each name compared without
/// regard to letter case first, as the directory search orders names.
bool ComesBeforeInTree(std::string_view a, std::string_view b);

/// Every file the source arguments select, in the order they are formatted: the arguments
/// in the order given, the files of each in ascending order; a file selected twice comes
/// only the first time. An argument that matches no file and names a directory selects the
/// .PAS, .PP and .INC files below it. Every selection failure ends the run before any file
/// is touched: a directory that cannot be entered, nothing found, a file with an excluded
/// extension. Reads the starting directory into *savedDirectory first; leaves the
/// directory of the last argument current and its absolute path in *currentDirectory.
std::vector<FileEntry> SelectSources(const std::vector<std::string>& sources, FileSystem& files,
                                     std::string* savedDirectory, std::string* currentDirectory);

/// True for a name whose last four characters are, in any case, one of the extensions KEMPT
/// refuses to touch: .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU, .TPW.
bool HasExcludedExtension(std::string_view name);

}  // namespace kempt
