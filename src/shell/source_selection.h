// From the source specification to the list of files a run formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kempt {

/// One selected source file.
struct FileEntry {
  std::string name;       // as the directory search returned it, no directory part
  std::int64_t size = 0;  // before formatting
};

/// The source specification taken apart. The directory is everything up to and including
/// the last '\', '/' or ':'; the base name runs from there to the first dot after it; the
/// extension is the rest, dot included.
struct SourceParts {
  std::string directory;
  std::string baseName;
  std::string extension;
};

/// Splits an (already upper-cased) source specification. An empty extension, ".*" and ".???"
/// become ".PAS". A trailing separator is taken off the directory unless the directory is
/// a root ("\", "/", or a drive letter, colon and separator).
SourceParts SplitSourceSpec(std::string_view sourceSpec);

/// True for a name whose last four characters are, in any case, one of the extensions KEMPT
/// refuses to touch: .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU, .TPW.
bool HasExcludedExtension(std::string_view name);

}  // namespace kempt
