/*
 * Forwards file operations to a real file system, makes chosen ones fail and logs what was asked
 * for. A path operation such as Delete goes through Call, which logs it and runs any action set
 * for its number, then through Fault, which counts it and looks for a rule; the real layer is
 * reached only when no fault is due. Opened and created files come back wrapped, their read, write
 * and close faults already settled. The wrappers hold a reference to the file system, so it must
 * outlive them. One mutex guards the shared state and is released before the real layer is called.
 */
#include "platform/fault_injecting_file_system.h"

#include <map>

namespace kempt {
namespace {

// The faults a file will meet, fixed when it is opened or created.
struct FileFaults {
  Status transfer = 0;  // every read or write
  Status close = 0;
};

// The faults are a copy taken on opening, so a rule added by FailOn afterwards does not reach a
// file that is already open.
class FaultyInputFile : public InputFile {
 public:
  FaultyInputFile(FaultInjectingFileSystem& owner, std::string name,
                  std::unique_ptr<InputFile> real, FileFaults faults)
      : owner_(owner), name_(std::move(name)), real_(std::move(real)), faults_(faults) {}

  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override {
    if (faults_.transfer != 0) {
      // Goes through Note rather than Call, so a failing read takes no call number and cannot set
      // off an action.
      owner_.Note("read " + name_ + " failed");
      *error = faults_.transfer;
      return 0;
    }
    return real_->Read(buffer, capacity, error);
  }

  const FileInfo& Info() const override { return real_->Info(); }

  Status Close() override {
    // A repeated close is neither logged nor numbered, and it returns 0 even if the first one
    // failed.
    if (closed_) return 0;
    closed_ = true;
    owner_.Call("close-input " + name_);
    // The real file is closed even when a fault is due; the injected status then takes the place
    // of the real one.
    Status status = real_->Close();
    return faults_.close != 0 ? faults_.close : status;
  }

 private:
  FaultInjectingFileSystem& owner_;
  std::string name_;
  std::unique_ptr<InputFile> real_;
  FileFaults faults_;
  bool closed_ = false;
};

class FaultyOutputFile : public OutputFile {
 public:
  FaultyOutputFile(FaultInjectingFileSystem& owner, std::string name,
                   std::unique_ptr<OutputFile> real, FileFaults faults)
      : owner_(owner), name_(std::move(name)), real_(std::move(real)), faults_(faults) {}

  bool Write(const char* data, std::size_t size, Status* error) override {
    // A failing write hands no bytes on, so Size, which asks the real file, does not count them.
    if (faults_.transfer != 0) {
      owner_.Note("write " + name_ + " failed");
      *error = faults_.transfer;
      return false;
    }
    return real_->Write(data, size, error);
  }

  Status Close() override {
    if (closed_) return 0;
    closed_ = true;
    owner_.Call("close-output " + name_);
    Status status = real_->Close();
    return faults_.close != 0 ? faults_.close : status;
  }

  std::int64_t Size() const override { return real_->Size(); }

 private:
  FaultInjectingFileSystem& owner_;
  std::string name_;
  std::unique_ptr<OutputFile> real_;
  FileFaults faults_;
  bool closed_ = false;
};

}  // namespace

void FaultInjectingFileSystem::FailOn(FileOperation operation, std::string name, int occurrence,
                                      Status status) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  rules_.push_back({operation, std::move(name), occurrence, status});
}

void FaultInjectingFileSystem::BeforeCall(int callNumber, std::function<void()> action) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A second action for the same number replaces the first.
  actions_[callNumber] = std::move(action);
}

void FaultInjectingFileSystem::Note(std::string line) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  log_.push_back(std::move(line));
}

void FaultInjectingFileSystem::Call(std::string line) {
  std::function<void()> action;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.push_back(std::move(line));
    // The number is taken before the action runs, so calls the action makes through this layer get
    // later numbers and do not set it off again.
    auto found = actions_.find(++calls_);
    if (found == actions_.end()) return;
    // Copied, because once the lock is released another thread may replace the map entry through
    // BeforeCall.
    action = found->second;
  }
  // Outside the lock: the action may be slow, or end the process by a signal.
  action();
}

// The first matching rule in the order of the FailOn calls wins, so an early rule with occurrence
// 0 hides later ones for the same operation and name. Takes no lock itself: callers must hold
// mutex_.
Status FaultInjectingFileSystem::RuleFor(FileOperation operation, std::string_view name,
                                         int occurrence) const {
  for (const Rule& rule : rules_) {
    if (rule.operation == operation && rule.name == name &&
        (rule.occurrence == 0 || rule.occurrence == occurrence)) {
      return rule.status;
    }
  }
  return 0;
}

// Counts calls whether or not a rule exists, so a rule added late still counts from the first
// call. With a rule for the second Delete of "A", the calls return 0, the rule's status, then 0
// again. Names are compared byte for byte, so "a" and "A" are counted apart.
Status FaultInjectingFileSystem::Fault(FileOperation operation, std::string_view name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int calls = 0;
  for (Count& count : counts_) {
    if (count.operation == operation && count.name == name) calls = ++count.calls;
  }
  // No entry yet for this operation and name; adding one only here keeps a single entry per pair.
  if (calls == 0) {
    counts_.push_back({operation, std::string(name), 1});
    calls = 1;
  }
  return RuleFor(operation, name, calls);
}

std::unique_ptr<InputFile> FaultInjectingFileSystem::Wrap(std::string name,
                                                          std::unique_ptr<InputFile> real) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Reached only after a real open succeeded, so failed opens do not count. If the first open of
  // "A" fails and the second succeeds, that file is number 1 for read and close rules, though
  // Fault has counted two opens.
  int number = ++opened_[name];
  // The rules are looked up while name still holds its text; it is moved into the wrapper below.
  FileFaults faults{RuleFor(FileOperation::Read, name, number),
                    RuleFor(FileOperation::CloseInput, name, number)};
  return std::make_unique<FaultyInputFile>(*this, std::move(name), std::move(real), faults);
}

std::unique_ptr<InputFile> FaultInjectingFileSystem::OpenForReading(std::string_view name,
                                                                    Status* status) {
  // Call comes before Fault, so the log shows failed opens too, and an action that adds a rule can
  // still affect this very call.
  Call("open " + std::string(name));
  if (Status fault = Fault(FileOperation::Open, name)) {
    *status = fault;
    return nullptr;
  }
  std::unique_ptr<InputFile> real = real_.OpenForReading(name, status);
  if (!real) return nullptr;
  return Wrap(std::string(name), std::move(real));
}

std::unique_ptr<InputFile> FaultInjectingFileSystem::OpenToRewrite(std::string_view name,
                                                                   std::string* path,
                                                                   Status* status) {
  // Shares the "open" log word, the Open rules and the file numbering with OpenForReading; an
  // injected failure leaves *path untouched.
  Call("open " + std::string(name));
  if (Status fault = Fault(FileOperation::Open, name)) {
    *status = fault;
    return nullptr;
  }
  std::unique_ptr<InputFile> real = real_.OpenToRewrite(name, path, status);
  if (!real) return nullptr;
  return Wrap(std::string(name), std::move(real));
}

std::unique_ptr<OutputFile> FaultInjectingFileSystem::CreateExclusive(std::string_view name,
                                                                      const FileInfo& like,
                                                                      Status* status) {
  std::string fileName(name);
  Call("create " + fileName);
  if (Status fault = Fault(FileOperation::Create, name)) {
    *status = fault;
    return nullptr;
  }
  std::unique_ptr<OutputFile> real = real_.CreateExclusive(name, like, status);
  if (!real) return nullptr;
  // Locked only now, after the real creation, so that other threads are not held up by the host.
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  int number = ++created_[fileName];
  // Rules are matched with name, the caller's view, while fileName is the copy given away to the
  // wrapper.
  FileFaults faults{RuleFor(FileOperation::Write, name, number),
                    RuleFor(FileOperation::CloseOutput, name, number)};
  return std::make_unique<FaultyOutputFile>(*this, std::move(fileName), std::move(real), faults);
}

Status FaultInjectingFileSystem::Delete(std::string_view name) {
  Call("delete " + std::string(name));
  if (Status fault = Fault(FileOperation::Delete, name)) return fault;
  return real_.Delete(name);
}

Status FaultInjectingFileSystem::Rename(std::string_view from, std::string_view to) {
  Call("rename " + std::string(from) + " " + std::string(to));
  // A fault returns before the real rename, so both names stay as they were.
  if (Status fault = Fault(FileOperation::Rename, from)) return fault;
  return real_.Rename(from, to);
}

Status FaultInjectingFileSystem::Replace(std::string_view from, std::string_view to) {
  Call("replace " + std::string(from) + " " + std::string(to));
  if (Status fault = Fault(FileOperation::Replace, from)) return fault;
  return real_.Replace(from, to);
}

Status FaultInjectingFileSystem::Exchange(std::string_view first, std::string_view second) {
  Call("exchange " + std::string(first) + " " + std::string(second));
  if (Status fault = Fault(FileOperation::Exchange, first)) return fault;
  return real_.Exchange(first, second);
}

Status FaultInjectingFileSystem::Link(std::string_view existing, std::string_view name) {
  Call("link " + std::string(existing) + " " + std::string(name));
  if (Status fault = Fault(FileOperation::Link, existing)) return fault;
  return real_.Link(existing, name);
}

Status FaultInjectingFileSystem::Stat(std::string_view name, FileInfo* info) {
  Call("stat " + std::string(name));
  if (Status fault = Fault(FileOperation::Stat, name)) return fault;
  return real_.Stat(name, info);
}

Status FaultInjectingFileSystem::CurrentDirectory(std::string* directory) {
  Call("current-directory");
  if (Status fault = Fault(FileOperation::CurrentDirectory, "")) return fault;
  return real_.CurrentDirectory(directory);
}

// Later names are still matched as the caller writes them: "A" in two directories shares one count
// and the same rules.
Status FaultInjectingFileSystem::ChangeDirectory(std::string_view directory) {
  Call("change-directory " + std::string(directory));
  if (Status fault = Fault(FileOperation::ChangeDirectory, directory)) return fault;
  return real_.ChangeDirectory(directory);
}

Status FaultInjectingFileSystem::Search(std::string_view pattern,
                                        std::vector<DirectoryEntry>* matches) {
  Call("search " + std::string(pattern));
  if (Status fault = Fault(FileOperation::Search, pattern)) {
    // Emptied so that a caller reusing its list does not take earlier matches for the result of
    // the failed search.
    matches->clear();
    return fault;
  }
  return real_.Search(pattern, matches);
}

Status FaultInjectingFileSystem::ListFilesBelow(std::vector<TreeFile>* found) {
  Note("list-files-below");
  if (Status fault = Fault(FileOperation::ListFilesBelow, "")) {
    found->clear();
    return fault;
  }
  return real_.ListFilesBelow(found);
}

}  // namespace kempt
