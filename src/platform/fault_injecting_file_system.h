// A file layer for tests: passes every operation to a real one, except the chosen ones,
// which fail with a chosen status number, and keeps a log of what was asked for.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kempt {

enum class FileOperation {
  Open,
  Read,
  CloseInput,
  Create,
  Write,
  CloseOutput,
  Delete,
  Rename,    // matched by the name renamed from
  Replace,   // matched by the name renamed from
  Exchange,  // matched by the first name
  Link,      // matched by the existing name
  Stat,
  CurrentDirectory,
  ChangeDirectory,
  Search,          // matched by the pattern
  ListFilesBelow,  // matched by the name ""
};

/// Safe to use from several threads at once; the calls of one thread are counted and
/// logged in its order, those of different threads in the order they happen to come.
class FaultInjectingFileSystem : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(FileSystem& real) : real_(real) {}

  /// Makes the `occurrence`-th call (counted from 1) of `operation` on `name` fail with
  /// `status`; occurrence 0 makes every such call fail. CurrentDirectory has the name "".
  /// Reads, writes and closes count by file instead: occurrence n makes them fail on the
  /// n-th file opened (for reads and input closes) or created (for writes and output closes)
  /// under `name`, every read or write of that file. A failed call does nothing, except that
  /// a failed close still releases the file.
  void FailOn(FileOperation operation, std::string name, int occurrence, Status status);

  /// Runs `action` just before the `callNumber`-th logged call (counted from 1 over every
  /// operation, as the log numbers its lines) is carried out: another program at work in
  /// the same folder at that moment. The action may use the real file layer.
  void BeforeCall(int callNumber, std::function<void()> action);

  /// One line per call, "<operation> <name>" ("rename A B" for a rename), in call order.
  /// Reads and writes are not logged, only their failures ("read A failed").
  /// Not to be called while other threads use the file layer.
  const std::vector<std::string>& log() const { return log_; }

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
  Status CurrentDirectory(std::string* directory) override;
  Status ChangeDirectory(std::string_view directory) override;
  Status Search(std::string_view pattern, std::vector<DirectoryEntry>* matches) override;
  Status ListFilesBelow(std::vector<TreeFile>* found) override;
  ClockTime TimeOfDay() override { return real_.TimeOfDay(); }

  void Note(std::string line);
  /// Logs a call (closes of files come here too) and runs what is to happen before it.
  void Call(std::string line);

 private:  // Wraps a real input file so that its reads and close meet the rules for `name`.
  std::unique_ptr<InputFile> Wrap(std::string name, std::unique_ptr<InputFile> real);

  // The status to fail this call with, or 0; counts the call.
  Status Fault(FileOperation operation, std::string_view name);
  // The status the rules give the `occurrence`-th call or file, or 0; counts nothing.
  Status RuleFor(FileOperation operation, std::string_view name, int occurrence) const;

  struct Rule {
    FileOperation operation;
    std::string name;
    int occurrence;
    Status status;
  };
  struct Count {
    FileOperation operation;
    std::string name;
    int calls;
  };

  FileSystem& real_;
  // Guards everything below; recursive, as an action run before a call may use this layer.
  std::recursive_mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<Count> counts_;
  std::map<std::string, int> opened_;   // files opened under each name
  std::map<std::string, int> created_;  // files created under each name
  std::vector<std::string> log_;
  int calls_ = 0;
  std::map<int, std::function<void()>> actions_;
};

}  // namespace kempt
