// A file layer for tests that changes what one pass writes: it passes everything to a real
// file layer, but the n-th file created gets its bytes through a chosen change, as an
// engine with a fault would write them. The proof of meaning must catch every such change.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kempt::testing {

class CorruptingFileSystem : public FileSystem {
 public:
  using Change = std::function<std::string(std::string)>;

  /// Changes the whole text of the `victim`-th file created (counted from 1).
  CorruptingFileSystem(FileSystem& real, int victim, Change change)
      : real_(real), victim_(victim), change_(std::move(change)) {}

  std::unique_ptr<InputFile> OpenForReading(std::string_view name, Status* status) override {
    return real_.OpenForReading(name, status);
  }
  std::unique_ptr<InputFile> OpenToRewrite(std::string_view name, std::string* path,
                                           Status* status) override {
    return real_.OpenToRewrite(name, path, status);
  }
  std::unique_ptr<OutputFile> CreateExclusive(std::string_view name, const FileInfo& like,
                                              Status* status) override;
  Status Delete(std::string_view name) override { return real_.Delete(name); }
  Status Rename(std::string_view from, std::string_view to) override {
    return real_.Rename(from, to);
  }
  Status Exchange(std::string_view first, std::string_view second) override {
    return real_.Exchange(first, second);
  }
  Status Replace(std::string_view from, std::string_view to) override {
    return real_.Replace(from, to);
  }
  Status Link(std::string_view existing, std::string_view name) override {
    return real_.Link(existing, name);
  }
  Status Stat(std::string_view name, FileInfo* info) override { return real_.Stat(name, info); }
  Status CurrentDirectory(std::string* directory) override {
    return real_.CurrentDirectory(directory);
  }
  Status ChangeDirectory(std::string_view directory) override {
    return real_.ChangeDirectory(directory);
  }
  Status Search(std::string_view pattern, std::vector<DirectoryEntry>* matches) override {
    return real_.Search(pattern, matches);
  }
  Status ListFilesBelow(std::vector<TreeFile>* found) override {
    return real_.ListFilesBelow(found);
  }
  ClockTime TimeOfDay() override { return real_.TimeOfDay(); }

  /// Whether the change has been applied (the victim was written and closed).
  bool changed() const { return changed_; }

 private:
  FileSystem& real_;
  int victim_;
  Change change_;
  int created_ = 0;
  bool changed_ = false;
};

}  // namespace kempt::testing
