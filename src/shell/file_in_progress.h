// One file between the start of PrepareFile and the end of CommitFile (file_pipeline.h):
// what the ways of formatting it (in memory, as a stream) and the commit share.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "shell/file_pipeline.h"
#include "shell/temporary_files.h"

namespace kempt {

struct FileInProgress {
  explicit FileInProgress(FileSystem& fileSystem) : files(fileSystem), temporaries(fileSystem) {}

  /// Makes the next temporary file beside the file, with the permission bits, owner and
  /// group of the original, as *output.
  Status CreateTemporary(std::unique_ptr<OutputFile>* output, std::string* name) {
    return kempt::CreateTemporary(files, path, original, temporaries, &nextName, output, name);
  }

  FileSystem& files;
  Temporaries temporaries;
  std::string path;  // where the file lies: the source name, or the end of its link
  FileInfo original;
  std::string temporary;  // the output to put in place
  int nextName = 0;       // the number of the next temporary name to try (TemporaryName)
  FileReport report;      // what is known before the commit
};

}  // namespace kempt
