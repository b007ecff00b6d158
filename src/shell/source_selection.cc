#include "shell/source_selection.h"

#include <array>

#include "platform/dos_names.h"

namespace kempt {
namespace {

constexpr std::string_view kDefaultExtension = ".PAS";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsRoot(std::string_view directory) {
  if (directory.size() == 1) return IsSeparator(directory[0]);
  return directory.size() == 3 && directory[1] == ':' && IsSeparator(directory[2]);
}

}  // namespace

SourceParts SplitSourceSpec(std::string_view sourceSpec) {
  SourceParts parts;
  std::size_t nameStart = sourceSpec.find_last_of("\\/:");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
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
  std::string tail = UpperCaseName(name.size() > 4 ? name.substr(name.size() - 4) : name);
  for (std::string_view excluded : kExcluded) {
    if (tail == excluded) return true;
  }
  return false;
}

}  // namespace kempt
