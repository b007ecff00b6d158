/*
 * Passes file creation on to a real file system, but wraps one chosen output file. The wrapper
 * gathers all writes in memory and, at the close, sends the changed text to the real file.
 */
#include "support/corrupting_file_system.h"

namespace kempt::testing {
namespace {

// Collects what the pass writes and hands the changed text to the real file at the close.
class CorruptingOutput : public OutputFile {
 public:
  CorruptingOutput(std::unique_ptr<OutputFile> real, const CorruptingFileSystem::Change& change,
                   bool* changed)
      : real_(std::move(real)), change_(change), changed_(changed) {}

  // Nothing reaches the real file yet, so its write errors surface only in Close().
  bool Write(const char* data, std::size_t size, Status*) override {
    text_.append(data, size);
    return true;
  }

  Status Close() override {
    std::string changed = change_(std::move(text_));
    *changed_ = true;
    Status status = 0;
    if (!real_->Write(changed.data(), changed.size(), &status)) return status;
    return real_->Close();
  }

  std::int64_t Size() const override { return real_->Size(); }

 private:
  std::unique_ptr<OutputFile> real_;
  // Refers to the member of the CorruptingFileSystem, as `changed_` points to one, so that object
  // must outlive the file.
  const CorruptingFileSystem::Change& change_;
  bool* changed_;
  std::string text_;
};

}  // namespace

std::unique_ptr<OutputFile> CorruptingFileSystem::CreateExclusive(std::string_view name,
                                                                  const FileInfo& like,
                                                                  Status* status) {
  std::unique_ptr<OutputFile> file = real_.CreateExclusive(name, like, status);
  // The null test comes first, so failed creations are not counted.
  if (file == nullptr || ++created_ != victim_) return file;
  return std::make_unique<CorruptingOutput>(std::move(file), change_, &changed_);
}

}  // namespace kempt::testing
