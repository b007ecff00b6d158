// The file layer on a POSIX host.
#pragma once

#include "platform/file_system.h"

namespace kempt {

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(std::string_view name, Status* status) override;
  std::unique_ptr<InputFile> OpenToRewrite(std::string_view name, std::string* path,
                                           Status* status) override;
  std::unique_ptr<OutputFile> CreateExclusive(std::string_view name, const FileInfo& like,
                                              Status* status) override;
  Status Delete(std::string_view name) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status Replace(std::string_view from, std::string_view to) override;
  Status Exchange(std::string_view first, std::string_view second) override;
  Status Link(std::string_view existing, std::string_view name) override;
  Status Stat(std::string_view name, FileInfo* info) override;
  std::int64_t SizeHint(std::string_view name) override;
  Status CurrentDirectory(std::string* directory) override;
  Status ChangeDirectory(std::string_view directory) override;
  Status Search(std::string_view pattern, std::vector<DirectoryEntry>* matches) override;
  Status ListFilesBelow(std::vector<TreeFile>* found) override;
  ClockTime TimeOfDay() override;
};

/// The status number for the errno of a failed operation on a name. A missing file is
/// kFileNotFound; when a directory on the way to it is missing, kPathNotFound.
Status StatusForErrno(int error);

/// `path` with each component that does not exist under its own name replaced by the first
/// entry (in byte order) of its directory whose name differs from it only in ASCII letter
/// case. Components that match nothing are kept, so that opening the result fails as the
/// original would.
std::string ResolveLetterCase(std::string_view path);

}  // namespace kempt
