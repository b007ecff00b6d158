/*
 * Claims names for temporary files beside a source and deletes whatever is still listed when the
 * list is destroyed. CreateTemporary passes ClaimTemporary a callback that creates the file; once
 * a name succeeds, its path is entered in Temporaries. Remove deletes the file and drops its
 * entry, while GiveAway drops the entry alone. Each entry holds a slot from RememberTemporary,
 * handed back to ForgetTemporary when the entry goes.
 */
#include "shell/temporary_files.h"

#include <cstdio>

#include "platform/dos_names.h"
#include "platform/interruption.h"

namespace kempt {
namespace {

constexpr int kTemporaryNames = 1000;

}  // namespace

std::string TemporaryName(int number) {
  if (number == 0) return "KEMPT.$$$";
  if (number < 0 || number >= kTemporaryNames) return "";
  char name[16];
  std::snprintf(name, sizeof name, "KEMPT.%03d", number);
  return name;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Temporaries::~Temporaries() {
  if (entries_.empty()) return;
  HeldInterruptions held;
  for (const Entry& entry : entries_) {
    files_.Delete(entry.path);
    ForgetTemporary(entry.slot);
  }
}

void Temporaries::Add(const std::string& path) {
  entries_.push_back({path, RememberTemporary(path)});
}

Status Temporaries::Remove(const std::string& path) {
  HeldInterruptions held;
  Status status = files_.Delete(path);
  // After a failed delete the entry stays, so the destructor tries again.
  if (status == 0) GiveAway(path);
  return status;
}

// A path that is not listed is ignored.
void Temporaries::GiveAway(const std::string& path) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].path != path) continue;
    ForgetTemporary(entries_[i].slot);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

Status ClaimTemporary(const std::string& sourcePath,
                      const std::function<Status(const std::string&)>& make,
                      Temporaries& temporaries, int* number, std::string* path) {
  const std::string folder = FolderOf(sourcePath);
  const std::string sourceName = NameOf(sourcePath);
  for (int tried = 0; tried < kTemporaryNames; ++tried) {
    // Wraps round: from 998 the order is 998, 999, 0, 1. *number may be 1000 after the last name
    // was taken, which starts again at 0.
    int current = (*number + tried) % kTemporaryNames;
    std::string name = TemporaryName(current);
    if (SameNameIgnoringCase(name, sourceName)) continue;
    std::string candidate = folder + name;
    // Held before the file exists, so that no interruption falls between its creation and its
    // entry in the list.
    HeldInterruptions held;
    Status status = make(candidate);
    if (status == kFileExists) continue;
    // Another name is tried only for a taken one; any other failure ends the search with *path and
    // *number unchanged.
    if (status != 0) return status;
    temporaries.Add(candidate);
    *path = std::move(candidate);
    *number = current + 1;
    return 0;
  }
  return kAccessDenied;
}

Status CreateTemporary(FileSystem& files, const std::string& sourcePath, const FileInfo& like,
                       Temporaries& temporaries, int* number, std::unique_ptr<OutputFile>* output,
                       std::string* path) {
  return ClaimTemporary(
      sourcePath,
      [&](const std::string& name) {
        Status created = 0;
        *output = files.CreateExclusive(name, like, &created);
        return created;
      },
      temporaries, number, path);
}

}  // namespace kempt
