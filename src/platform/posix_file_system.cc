#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "platform/dos_names.h"

namespace kempt {
namespace {

constexpr std::size_t kOutputBufferSize = 64 * 1024;
constexpr unsigned kPermissionBits = 07777;

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A failed operation on `path`: ENOENT says "file not found" only when the directory that
// should hold the file exists.
Status StatusForPath(int error, const std::string& path) {
  if (error == ENOENT && !IsDirectory(ParentOf(path))) return kPathNotFound;
  return StatusForErrno(error);
}

FileInfo InfoOf(const struct stat& status) {
  FileInfo info;
  info.size = status.st_size;
  info.permissions = status.st_mode & kPermissionBits;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  info.device = status.st_dev;
  info.inode = status.st_ino;
  return info;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, const FileInfo& info) : fd_(fd), info_(info) {}
  ~PosixInputFile() override { Close(); }

  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override {
    for (;;) {
      ssize_t count = ::read(fd_, buffer, capacity);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno == EINTR) continue;
      *error = kDiskReadError;
      return 0;
    }
  }

  const FileInfo& Info() const override { return info_; }

  Status Close() override {
    if (fd_ < 0) return 0;
    ::close(fd_);  // nothing was written, so nothing can be lost
    fd_ = -1;
    return 0;
  }

 private:
  int fd_;
  FileInfo info_;
};

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) { buffer_.reserve(kOutputBufferSize); }
  ~PosixOutputFile() override { Close(); }

  bool Write(const char* data, std::size_t size, Status* error) override {
    written_ += static_cast<std::int64_t>(size);
    if (buffer_.size() + size > kOutputBufferSize && !Flush(error)) return false;
    if (size >= kOutputBufferSize) return WriteAll(data, size, error);
    buffer_.append(data, size);
    return true;
  }

  Status Close() override {
    if (fd_ < 0) return 0;
    Status status = 0;
    Flush(&status);
    if (::close(fd_) != 0 && status == 0 && errno != EINTR) status = kDiskWriteError;
    fd_ = -1;
    return status;
  }

  std::int64_t Size() const override { return written_; }

 private:
  bool Flush(Status* error) {
    bool written = WriteAll(buffer_.data(), buffer_.size(), error);
    buffer_.clear();
    return written;
  }

  bool WriteAll(const char* data, std::size_t size, Status* error) {
    while (size > 0) {
      ssize_t count = ::write(fd_, data, size);
      if (count < 0) {
        if (errno == EINTR) continue;
        *error = kDiskWriteError;
        return false;
      }
      data += count;
      size -= static_cast<std::size_t>(count);
    }
    return true;
  }

  int fd_;
  std::string buffer_;
  std::int64_t written_ = 0;
};

// Gives a new file the owner and group of the file it replaces, as far as the process may:
// root gives both; another user can keep the group when he belongs to it. A file system
// without owners refuses, and the file then simply stays the creator's.
void GiveOwner(int fd, const FileInfo& like) {
  if (like.owner == FileInfo::kUnknownOwner) return;
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  if (user == 0) {
    if (like.owner != user || like.group != group) (void)::fchown(fd, like.owner, like.group);
  } else if (like.group != group) {
    (void)::fchown(fd, static_cast<uid_t>(-1), like.group);
  }
}

// Renames without replacing an existing `to`. The kernel does it atomically where the file
// system supports it; elsewhere a hard link does the same (it fails when `to` exists).
int RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  struct stat existing;
  if (::lstat(to, &existing) == 0) return EEXIST;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// The first entry of `directory`, in byte order, that has `name` up to letter case.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (SameNameIgnoringCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  ::closedir(dir);
  return best;
}

// Adds the files of the open directory `dirFd` (reached as `prefix`) and of the
// directories below it to `found`. Takes over `dirFd`.
Status ListFilesOf(int dirFd, const std::string& prefix, std::vector<TreeFile>* found) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    int error = errno;
    ::close(dirFd);
    return StatusForErrno(error);
  }
  Status status = 0;
  std::vector<std::string> subdirectories;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // ".", ".." and hidden names
    // The type the directory gives saves a stat; only a link, or a file system that gives
    // no type, needs one.
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat info;
      if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // A link counts as what it points to; links to directories and dangling ones are left.
      bool link = S_ISLNK(info.st_mode);
      if (link && ::fstatat(dirFd, entry->d_name, &info, 0) != 0) continue;
      type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) && !link ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      subdirectories.emplace_back(entry->d_name);
    } else if (type == DT_REG) {
      found->push_back({prefix + entry->d_name, kSizeNotRead});
    }
  }
  for (const std::string& name : subdirectories) {
    int subFd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    status = subFd < 0 ? StatusForErrno(errno) : ListFilesOf(subFd, prefix + name + "/", found);
    if (status != 0) break;
  }
  ::closedir(dir);
  return status;
}

}  // namespace

Status StatusForErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case ENOMEM:
      return kHeapOverflow;
    default:
      return static_cast<Status>(kHostErrorBase + error);
  }
}

std::string ResolveLetterCase(std::string_view path) {
  std::string whole(path);
  struct stat info;
  if (whole.empty() || ::lstat(whole.c_str(), &info) == 0) return whole;

  std::string resolved = whole[0] == '/' ? "/" : "";
  std::size_t start = 0;
  bool matching = true;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string_view component(whole.data() + start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string directory = resolved;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string exact = resolved + std::string(component);
    if (!matching || component == "." || component == ".." || ::lstat(exact.c_str(), &info) == 0) {
      resolved = exact;
      continue;
    }
    std::optional<std::string> found = FindIgnoringCase(directory, component);
    if (found) {
      resolved += *found;
    } else {
      resolved = exact;
      matching = false;  // the rest cannot exist; keep it as given
    }
  }
  if (whole.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

namespace {

// Opens `path` for reading; `flags` are added to the open flags.
std::unique_ptr<InputFile> OpenPath(const std::string& path, int flags, Status* status,
                                    int* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) {
    *error = errno;
    *status = StatusForPath(errno, path);
    return nullptr;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    *status = kAccessDenied;
    return nullptr;
  }
  try {
    return std::make_unique<PosixInputFile>(fd, InfoOf(info));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    *error = ENOMEM;
    *status = kHeapOverflow;
    return nullptr;
  }
}

// The exact name first; only a name that is not there is looked for in another letter case.
std::unique_ptr<InputFile> OpenAnyCase(std::string_view name, int flags, std::string* path,
                                       Status* status, int* error) {
  *path = std::string(name);
  std::unique_ptr<InputFile> file = OpenPath(*path, flags, status, error);
  if (file || *error != ENOENT) return file;
  std::string resolved = ResolveLetterCase(name);
  if (resolved == *path) return nullptr;
  *path = std::move(resolved);
  *status = 0;
  return OpenPath(*path, flags, status, error);
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::OpenForReading(std::string_view name, Status* status) {
  std::string path;
  int error = 0;
  return OpenAnyCase(name, 0, &path, status, &error);
}

std::unique_ptr<InputFile> PosixFileSystem::OpenToRewrite(std::string_view name, std::string* path,
                                                          Status* status) {
  int error = 0;
  std::unique_ptr<InputFile> file = OpenAnyCase(name, O_NOFOLLOW, path, status, &error);
  if (file || error != ELOOP) return file;
  // A symbolic link: the file it finally points to is the one to rewrite, in its own folder.
  char* target = ::realpath(path->c_str(), nullptr);
  if (target == nullptr) {
    *status = StatusForPath(errno, *path);
    return nullptr;
  }
  *path = target;
  std::free(target);
  *status = 0;
  return OpenPath(*path, O_NOFOLLOW, status, &error);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateExclusive(std::string_view name,
                                                             const FileInfo& like, Status* status) {
  std::string path(name);
  // Created private and widened afterwards: the umask must not change the bits asked for.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *status = errno == EEXIST ? kFileExists : StatusForPath(errno, path);
    return nullptr;
  }
  GiveOwner(fd, like);  // before the mode: a change of owner clears the set-id bits
  if (::fchmod(fd, like.permissions & kPermissionBits) != 0) {
    *status = StatusForErrno(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  try {
    return std::make_unique<PosixOutputFile>(fd);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    ::unlink(path.c_str());
    *status = kHeapOverflow;
    return nullptr;
  }
}

Status PosixFileSystem::Delete(std::string_view name) {
  std::string path(name);
  return ::unlink(path.c_str()) == 0 ? 0 : StatusForPath(errno, path);
}

Status PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string source(from);
  std::string target(to);
  int error = RenameNoReplace(source.c_str(), target.c_str());
  if (error == EEXIST) return kFileExists;
  return error == 0 ? 0 : StatusForPath(error, source);
}

Status PosixFileSystem::Exchange(std::string_view first, std::string_view second) {
  std::string a(first);
  std::string b(second);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return kNotSupported;
  return errno == ENOENT ? kFileNotFound : StatusForPath(errno, a);
}

Status PosixFileSystem::Replace(std::string_view from, std::string_view to) {
  std::string source(from);
  std::string target(to);
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : StatusForPath(errno, source);
}

Status PosixFileSystem::Link(std::string_view existing, std::string_view name) {
  std::string source(existing);
  std::string target(name);
  if (::link(source.c_str(), target.c_str()) == 0) return 0;
  switch (errno) {
    case EEXIST:
      return kFileExists;
    case EPERM:  // a file system without hard links, or a file the user may not link
    case EOPNOTSUPP:
    case EMLINK:
      return kNotSupported;
    default:
      return StatusForPath(errno, source);
  }
}

Status PosixFileSystem::Stat(std::string_view name, FileInfo* info) {
  std::string path(name);
  struct stat result;
  if (::stat(path.c_str(), &result) != 0) return StatusForPath(errno, path);
  *info = InfoOf(result);
  return 0;
}

std::int64_t PosixFileSystem::SizeHint(std::string_view name) {
  std::string path(name);
  struct stat result;
  if (::stat(path.c_str(), &result) != 0 || !S_ISREG(result.st_mode)) return -1;
  return static_cast<std::int64_t>(result.st_size);
}

Status PosixFileSystem::CurrentDirectory(std::string* directory) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      *directory = std::move(buffer);
      return 0;
    }
    if (errno != ERANGE) return StatusForErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
}

Status PosixFileSystem::ChangeDirectory(std::string_view directory) {
  if (directory.empty()) return 0;
  std::string path = ResolveLetterCase(directory);
  if (::chdir(path.c_str()) == 0) return 0;
  // A directory that is not there, or not a directory, is a path that cannot be found.
  return errno == ENOENT ? kPathNotFound : StatusForErrno(errno);
}

Status PosixFileSystem::Search(std::string_view pattern, std::vector<DirectoryEntry>* matches) {
  matches->clear();
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return errno == ENOMEM ? kNotEnoughMemory : StatusForPath(errno, ".");
  try {
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name(entry->d_name);
      if (name == "." || name == ".." || !MatchesPattern(pattern, name)) continue;
      matches->push_back({std::string(name), kSizeNotRead});
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(matches->size());
    for (std::size_t i = 0; i < matches->size(); ++i) {
      keys.emplace_back(UpperCaseName((*matches)[i].name), i);
    }
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return (*matches)[a.second].name > (*matches)[b.second].name;
    });
    std::vector<DirectoryEntry> ordered;
    ordered.reserve(matches->size());
    for (const auto& key : keys) ordered.push_back(std::move((*matches)[key.second]));
    *matches = std::move(ordered);
  } catch (const std::bad_alloc&) {
    ::closedir(dir);
    matches->clear();
    return kNotEnoughMemory;
  }
  ::closedir(dir);
  return 0;
}

Status PosixFileSystem::ListFilesBelow(std::vector<TreeFile>* found) {
  found->clear();
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return StatusForErrno(errno);
  try {
    return ListFilesOf(fd, "", found);
  } catch (const std::bad_alloc&) {
    found->clear();
    return kNotEnoughMemory;
  }
}

ClockTime PosixFileSystem::TimeOfDay() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  ::localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

}  // namespace kempt
