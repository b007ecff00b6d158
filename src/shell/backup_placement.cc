#include "shell/backup_placement.h"

#include <memory>

namespace kempt {
namespace {

// Copies the file at `path` into a new temporary file, if it still is the file `read`.
Status CopyToTemporary(FileSystem& files, const std::string& path, const FileInfo& read,
                       Temporaries& temporaries, int* number, std::string* copy, bool* replaced) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(path, &status);
  if (status != 0) return status;
  if (!SameFile(input->Info(), read)) {
    *replaced = true;
    return 0;
  }
  std::unique_ptr<OutputFile> output;
  status = CreateTemporary(files, path, read, temporaries, number, &output, copy);
  if (status != 0) return status;
  char buffer[64 * 1024];
  for (;;) {
    Status error = 0;
    std::size_t count = input->Read(buffer, sizeof buffer, &error);
    if (error != 0) return error;
    if (count == 0) break;
    if (!output->Write(buffer, count, &error)) return error;
  }
  if ((status = output->Close()) != 0) return status;
  return input->Close();
}

// Puts the spare name `spare` of the file read in the place of the old backup. Swapped, the
// spare name then names the old backup and is still this run's, to remove; a plain rename
// where there is no old backup, which fails rather than replace one that another run has
// just made. (A plain rename onto a second name of the same file would do nothing at all
// and leave the spare name behind.)
Status PutInPlace(FileSystem& files, const std::string& spare, const std::string& backup,
                  Temporaries& temporaries) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    Status status = files.Exchange(spare, backup);
    if (status == 0) {
      // What had the backup name is gone with the spare name; a directory cannot be
      // removed that way, and whatever cannot be removed goes back to its place.
      status = temporaries.Remove(spare);
      if (status != 0) files.Exchange(spare, backup);
      return status;
    }
    if (status == kNotSupported) break;
    if (status != kFileNotFound) return status;
    status = files.Rename(spare, backup);
    if (status != kFileExists) {
      if (status == 0) temporaries.GiveAway(spare);
      return status;
    }
  }
  // A file system that cannot swap: replaced, as before swapping was possible.
  Status status = files.Replace(spare, backup);
  if (status == 0) temporaries.GiveAway(spare);
  return status;
}

}  // namespace

std::string BackupNameFor(std::string_view sourceName) {
  std::size_t dot = sourceName.rfind('.');
  return std::string(sourceName.substr(0, dot)) + ".BAK";
}

Status PlaceBackup(FileSystem& files, const std::string& path, const FileInfo& read,
                   Temporaries& temporaries, int number, bool* replaced) {
  std::string spare;
  int first = number;
  Status status = ClaimTemporary(
      path, [&](const std::string& name) { return files.Link(path, name); }, temporaries, &number,
      &spare);
  if (status == kNotSupported) {
    status = CopyToTemporary(files, path, read, temporaries, &first, &spare, replaced);
    if (status != 0 || *replaced) return status;
  }
  if (status != 0) return status;
  FileInfo now;
  if ((status = files.Stat(path, &now)) != 0) return status;
  if (!SameFile(now, read)) {
    *replaced = true;
    return 0;
  }
  std::string backup = FolderOf(path) + BackupNameFor(NameOf(path));
  return PutInPlace(files, spare, backup, temporaries);
}

}  // namespace kempt
