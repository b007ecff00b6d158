// The temporary files of one source file: made beside it under names that nothing else in
// its folder has, and never left behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kempt {

/// The `number`-th name a temporary file may take: "KEMPT.$$$" first, then "KEMPT.001" to
/// "KEMPT.999"; empty after that.
std::string TemporaryName(int number);

/// The folder part of `path` with its final '/' (empty for a plain name), and the name
/// after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

/// The temporary files of one call: removed when the object goes, unless they were given
/// away by a rename first; entered for the interruption handler meanwhile.
class Temporaries {
 public:
  explicit Temporaries(FileSystem& files) : files_(files) {}
  ~Temporaries();
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  /// Both with the interruptions held.
  void Add(const std::string& path);
  /// Removes a temporary file before the call ends.
  Status Remove(const std::string& path);
  /// A rename has given `path` another name: nothing is left to remove.
  void GiveAway(const std::string& path);

 private:
  struct Entry {
    std::string path;
    int slot;
  };
  FileSystem& files_;
  std::vector<Entry> entries_;
};

/// Makes a new file beside the file at `sourcePath` under the first free temporary name
/// from the `*number`-th on, with `make` (which answers kFileExists for a taken name),
/// enters it in `temporaries` and sets `*number` to the number after the one taken: a
/// call's next temporary file is not tried first under the name its last one already has.
/// Never a name the source has in some letter case; kAccessDenied when every name is taken.
Status ClaimTemporary(const std::string& sourcePath,
                      const std::function<Status(const std::string&)>& make,
                      Temporaries& temporaries, int* number, std::string* path);

/// ClaimTemporary for a new, empty file with the permission bits, owner and group of
/// `like`, open as *output.
Status CreateTemporary(FileSystem& files, const std::string& sourcePath, const FileInfo& like,
                       Temporaries& temporaries, int* number, std::unique_ptr<OutputFile>* output,
                       std::string* path);

}  // namespace kempt
