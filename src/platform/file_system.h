// The services the shell needs from the operating system: files, directories and the
// clock. Every operation answers with a status number (file_status.h) and never stops the
// program; the caller decides when to look. The POSIX implementation is posix_file_system.h,
// the test double that makes chosen operations fail is fault_injecting_file_system.h.
//
// Names given to OpenForReading and ChangeDirectory are found without regard to ASCII letter
// case, as on DOS: an exact match first, else a name that differs only in case. The other
// operations take names exactly as given (they work on names the directory search returned
// or names derived from them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/file_status.h"

namespace kempt {

/// What the file layer knows of a file.
struct FileInfo {
  std::int64_t size = 0;
  unsigned permissions = 0;             // the low 12 bits of its mode
  std::uint32_t owner = kUnknownOwner;  // user and group ids
  std::uint32_t group = kUnknownOwner;
  std::uint64_t device = 0;  // device and inode: which file it is, whatever its name
  std::uint64_t inode = 0;

  static constexpr std::uint32_t kUnknownOwner = 0xFFFFFFFF;
};

/// True when the two describe the same file (not merely the same name or text).
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

/// A file open for reading. Destroying it closes it and ignores any error.
class InputFile : public ByteSource {
 public:
  /// The file as it was when it was opened.
  virtual const FileInfo& Info() const = 0;
  virtual Status Close() = 0;
};

/// A file open for writing; writes may be buffered until Close, which reports the failure
/// of the last flush. Destroying it closes it and ignores any error.
class OutputFile : public ByteSink {
 public:
  virtual Status Close() = 0;
  /// The bytes written so far.
  virtual std::int64_t Size() const = 0;
};

/// The size of a file that a search or a listing has not read: finding the names costs one
/// call per directory, the sizes one more per entry, and the run learns each file's size
/// anyway when it opens the file.
constexpr std::int64_t kSizeNotRead = -1;

struct DirectoryEntry {
  std::string name;  // as the directory holds it, no directory part
  std::int64_t size = kSizeNotRead;
};

/// A file found below a directory.
struct TreeFile {
  std::string path;  // from that directory, names separated by '/'
  std::int64_t size = kSizeNotRead;
};

/// The local time of day.
struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Opens a file for reading; a directory gives kAccessDenied. On failure returns null and
  /// sets *status.
  virtual std::unique_ptr<InputFile> OpenForReading(std::string_view name, Status* status) = 0;

  /// Opens a file that is to be rewritten, and sets *path to where that file lies: `name`
  /// itself, or, when `name` is a symbolic link, the absolute path of the file the link
  /// finally points to (the link itself is to stay as it is). Otherwise as OpenForReading.
  virtual std::unique_ptr<InputFile> OpenToRewrite(std::string_view name, std::string* path,
                                                   Status* status) = 0;

  /// Creates a new file that must not exist yet (an existing file or symbolic link of that
  /// name gives kFileExists; nothing is ever written through it), with the permission bits
  /// of `like` and, as far as the process may give them, its owner and group. On failure
  /// returns null and sets *status.
  virtual std::unique_ptr<OutputFile> CreateExclusive(std::string_view name, const FileInfo& like,
                                                      Status* status) = 0;

  /// Removes a file (a symbolic link itself, never its target).
  virtual Status Delete(std::string_view name) = 0;

  /// Renames a file. Never replaces: renaming onto an existing name gives kFileExists.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;

  /// Swaps the files of two names in one step. A missing one gives kFileNotFound; a file
  /// system that cannot swap gives kNotSupported.
  virtual Status Exchange(std::string_view first, std::string_view second) = 0;

  /// Renames a file onto `to` in one step: whoever opens `to` finds either the file that had
  /// the name or the renamed one, never nothing.
  virtual Status Replace(std::string_view from, std::string_view to) = 0;

  /// Gives the file `existing` the second name `name` (a hard link). A taken `name` gives
  /// kFileExists; a file system or file that cannot have a second name gives kNotSupported.
  virtual Status Link(std::string_view existing, std::string_view name) = 0;

  /// What the file `name` is now (a symbolic link is followed).
  virtual Status Stat(std::string_view name, FileInfo* info) = 0;

  /// The size of the file `name` as far as it can be learned cheaply, or -1 when it is not
  /// known; only to plan the order of work, never to decide what a run does.
  virtual std::int64_t SizeHint(std::string_view name) {
    (void)name;
    return -1;
  }

  virtual Status CurrentDirectory(std::string* directory) = 0;
  virtual Status ChangeDirectory(std::string_view directory) = 0;

  /// Finds the entries of the current directory whose names match the wildcard `pattern`
  /// (see MatchesPattern), directories included, "." and ".." never. They come in
  /// descending byte order of their upper-case names (ties in descending byte order of the
  /// names themselves), so that a caller that reverses them works in ascending order.
  /// Finding nothing is no failure: the list is empty and the status 0. Sizes are not read.
  virtual Status Search(std::string_view pattern, std::vector<DirectoryEntry>* matches) = 0;

  /// Every file below the current directory, at any depth: regular files and symbolic links
  /// to them. Names that begin with '.' are passed over, and so are symbolic links to
  /// directories, so that each file is found once and a link cannot lead out of the tree.
  /// In no particular order. A directory that cannot be read is a failure. Sizes are not
  /// read.
  virtual Status ListFilesBelow(std::vector<TreeFile>* found) = 0;

  virtual ClockTime TimeOfDay() = 0;
};

}  // namespace kempt
