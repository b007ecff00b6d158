#include "shell/file_pipeline.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos_names.h"
#include "platform/interruption.h"
#include "proof/token_proof.h"
#include "shell/kept_tail.h"
#include "shell/line_ends.h"

namespace kempt {
namespace {

constexpr int kTemporaryNames = 1000;

// Whether `path` names another file by now than `read`, the one this run formatted.
Status StillTheFileRead(FileSystem& files, const std::string& path, const FileInfo& read,
                        bool* replaced) {
  FileInfo now;
  Status status = files.Stat(path, &now);
  if (status == 0) *replaced = !SameFile(now, read);
  return status;
}

// Runs a pass from the file `inputName` (open as `source`) to `output`, keeping the text
// after the input's end-of-file mark (kept_tail.h).
Status RunOnePass(int passNumber, FilePasses& passes, const PassRunner& runPass, FileSystem& files,
                  const std::string& inputName, ByteSource& source, OutputFile& output,
                  bool lfLineEnds) {
  try {
    KeptTail tail(source, output);
    Status status = RunPassThrough(tail, passNumber, passes, runPass, lfLineEnds);
    if (status == 0) status = tail.Finish(files, inputName);
    return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

// Copies the file `inputName` to `output` with LF line ends, as the last pass writes its
// text under --eol=lf: for pass 1's text, put in place when a later pass is refused.
Status CopyWithLfLineEnds(FileSystem& files, const std::string& inputName, OutputFile& output) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(inputName, &status);
  if (status != 0) return status;
  try {
    KeptTail tail(*input, output);
    if ((status = CopyWithLfLineEndsBeforeMark(tail)) != 0) return status;
    if ((status = tail.Finish(files, inputName)) != 0) return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  return input->Close();
}

// Compares a pass's input with what it wrote, both read again from their files. When the
// input's name no longer names the file `read`, another program has replaced it meanwhile
// (*replaced) and nothing is compared.
Status ProvePass(FileSystem& files, const std::string& inputName, const FileInfo& read,
                 const std::string& outputName, int passNumber, ProofResult* proof,
                 bool* replaced) {
  Status status = 0;
  std::unique_ptr<InputFile> before = files.OpenForReading(inputName, &status);
  if (status != 0) return status;
  if (!SameFile(before->Info(), read)) {
    *replaced = true;
    return 0;
  }
  std::unique_ptr<InputFile> after = files.OpenForReading(outputName, &status);
  if (status != 0) return status;
  try {
    *proof = ProveSameProgram(*before, *after, ProofRulesFor(passNumber));
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  if (proof->status != 0) return proof->status;
  if ((status = after->Close()) != 0) return status;
  return before->Close();
}

// Reads all of `input` into *text: the size the file had when it was opened is room enough
// for the first read, and a second one finds the end.
Status ReadWhole(InputFile& input, std::string* text) {
  try {
    std::size_t used = 0;
    text->resize(static_cast<std::size_t>(input.Info().size) + 1);
    for (;;) {
      if (used == text->size()) text->resize(text->size() * 2);  // it grew meanwhile
      Status status = 0;
      std::size_t count = input.Read(text->data() + used, text->size() - used, &status);
      if (status != 0) return status;
      if (count == 0) break;
      used += count;
    }
    text->resize(used);
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary files of one call: removed when the call returns, unless they were given
// away by a rename first; entered for the interruption handler meanwhile.
class Temporaries {
 public:
  explicit Temporaries(FileSystem& files) : files_(files) {}
  ~Temporaries() {
    if (entries_.empty()) return;
    HeldInterruptions held;
    for (const Entry& entry : entries_) {
      files_.Delete(entry.path);
      ForgetTemporary(entry.slot);
    }
  }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // Both with the interruptions held.
  void Add(const std::string& path) { entries_.push_back({path, RememberTemporary(path)}); }
  // Removes a temporary file before the call ends.
  Status Remove(const std::string& path) {
    HeldInterruptions held;
    Status status = files_.Delete(path);
    if (status == 0) GiveAway(path);
    return status;
  }
  void GiveAway(const std::string& path) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].path != path) continue;
      ForgetTemporary(entries_[i].slot);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }

 private:
  struct Entry {
    std::string path;
    int slot;
  };
  FileSystem& files_;
  std::vector<Entry> entries_;
};

// Makes a new file under the first free temporary name of `folder` from the `*number`-th
// on, with `make` (which answers kFileExists for a taken name), enters it in `temporaries`
// and sets `*number` to the number after the one taken: a call's next temporary file is not
// tried first under the name its last one already has. Never a name the source has in some
// letter case.
Status ClaimTemporary(const std::string& folder, const std::string& sourceName,
                      const std::function<Status(const std::string&)>& make,
                      Temporaries& temporaries, int* number, std::string* path) {
  for (int tried = 0; tried < kTemporaryNames; ++tried) {
    int current = (*number + tried) % kTemporaryNames;
    std::string name = TemporaryName(current);
    if (SameNameIgnoringCase(name, sourceName)) continue;
    std::string candidate = folder + name;
    HeldInterruptions held;
    Status status = make(candidate);
    if (status == kFileExists) continue;
    if (status != 0) return status;
    temporaries.Add(candidate);
    *path = std::move(candidate);
    *number = current + 1;
    return 0;
  }
  return kAccessDenied;
}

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
  status = ClaimTemporary(
      FolderOf(path), NameOf(path),
      [&](const std::string& name) {
        Status created = 0;
        output = files.CreateExclusive(name, read, &created);
        return created;
      },
      temporaries, number, copy);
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

Status PutInPlace(FileSystem& files, const std::string& spare, const std::string& backup,
                  Temporaries& temporaries);

// Gives the file that was read (`read`, at `path`) the backup name in place of the old
// backup, unless `path` names another file by now (*replaced). The file gets a second name
// first, a temporary one, and only that name is renamed onto the backup's, so that the
// backup name never names anything but a whole copy of a file this run read.
Status PlaceBackup(FileSystem& files, const std::string& path, const FileInfo& read,
                   Temporaries& temporaries, int number, bool* replaced) {
  std::string spare;
  int first = number;
  Status status = ClaimTemporary(
      FolderOf(path), NameOf(path), [&](const std::string& name) { return files.Link(path, name); },
      temporaries, &number, &spare);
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

std::string TemporaryName(int number) {
  if (number == 0) return "KEMPT.$$$";
  if (number < 0 || number >= kTemporaryNames) return "";
  char name[16];
  std::snprintf(name, sizeof name, "KEMPT.%03d", number);
  return name;
}

struct PreparedFile::Parts {
  explicit Parts(FileSystem& files) : temporaries(files) {}
  Temporaries temporaries;
  std::string path;  // where the file lies: the source name, or the end of its link
  FileInfo original;
  std::string temporary;  // the output to put in place
  int nextName = 0;
  FileReport report;  // what is known before the commit
};

PreparedFile::PreparedFile() = default;
PreparedFile::~PreparedFile() = default;
PreparedFile::PreparedFile(PreparedFile&&) noexcept = default;
PreparedFile& PreparedFile::operator=(PreparedFile&&) noexcept = default;

namespace {

// Makes the next temporary file of `parts` beside the file, as `*output`.
Status CreateTemporary(FileSystem& files, PreparedFile::Parts& parts,
                       std::unique_ptr<OutputFile>* output, std::string* path) {
  return ClaimTemporary(
      FolderOf(parts.path), NameOf(parts.path),
      [&](const std::string& name) {
        Status created = 0;
        *output = files.CreateExclusive(name, parts.original, &created);
        return created;
      },
      parts.temporaries, &parts.nextName, path);
}

// A file that is not large: read once, every pass run and proved in memory, and only the
// last text written, to the one temporary file of the call. Nothing is written when pass 1
// is refused.
Status PrepareInMemory(FileSystem& files, InputFile& input, const FormatOptions& options,
                       const KeywordDictionary& dictionary, const WriteOptions& write,
                       const PassRunner& runPass, PreparedFile::Parts& parts) {
  std::string text;
  Status status = ReadWhole(input, &text);
  if (status != 0) return status;
  if ((status = input.Close()) != 0) return status;
  const bool lfLineEnds = WritesLf(write.eol, text);
  FilePasses passes(options, dictionary);  // one for all the passes
  FileReport& report = parts.report;
  status = RunProvedPasses(PassCount(options), passes, runPass, lfLineEnds, &text, &report.refusal);
  if (status != 0 || report.refusal.pass == 1) return status;
  std::unique_ptr<OutputFile> output;
  if ((status = CreateTemporary(files, parts, &output, &parts.temporary)) != 0) return status;
  if (!text.empty() && !output->Write(text.data(), text.size(), &status)) return status;
  if ((status = output->Close()) != 0) return status;
  report.size = output->Size();
  return 0;
}

// A large file, as a stream: each pass writes a temporary file of its own, which the next
// pass reads, and the proof reads each pass's input and output again from their files.
Status PrepareAsStream(FileSystem& files, std::unique_ptr<InputFile> input,
                       const FormatOptions& options, const KeywordDictionary& dictionary,
                       const WriteOptions& write, const PassRunner& runPass,
                       PreparedFile::Parts& parts) {
  Temporaries& temporaries = parts.temporaries;
  FileReport* report = &parts.report;
  const std::string& path = parts.path;
  const FileInfo& original = parts.original;
  Status status = 0;

  bool lfLineEnds = false;
  if ((status = WritesLf(write.eol, files, path, &lfLineEnds)) != 0) return status;

  FilePasses passes(options, dictionary);  // one for all the passes
  // Each pass reads the previous pass's temporary file; only the last one is put in place.
  std::string previous;  // the temporary file `input` reads, none in pass 1
  std::string& temporary = parts.temporary;
  std::string onePass;  // pass 1's output, kept until the last pass is proved
  std::int64_t onePassSize = 0;
  int passCount = PassCount(options);
  for (int passNumber = 1; passNumber <= passCount; ++passNumber) {
    std::unique_ptr<OutputFile> output;
    if ((status = CreateTemporary(files, parts, &output, &temporary)) != 0) return status;

    const bool lastPass = passNumber == passCount;
    const std::string& inputPath = previous.empty() ? path : previous;
    if ((status = RunOnePass(passNumber, passes, runPass, files, inputPath, *input, *output,
                             lastPass && lfLineEnds)) != 0) {
      return status;
    }
    if ((status = output->Close()) != 0) return status;
    report->size = output->Size();

    // Here the pass's output is complete and closed, and nothing has been renamed yet.
    ProofResult proof;
    bool replaced = false;
    status = ProvePass(files, inputPath, passNumber == 1 ? original : input->Info(), temporary,
                       passNumber, &proof, &replaced);
    if (status != 0) return status;
    if (replaced) {
      report->outcome = FileOutcome::ReplacedMeanwhile;
      return 0;
    }
    if (!proof.same) {
      report->refusal = {passNumber, proof.line};
      if (passNumber == 1) return 0;  // the temporary files go, the file stays as it was
      temporary = onePass;            // a later pass: the text of pass 1 is put in place
      report->size = onePassSize;
      if (lfLineEnds) {
        // Written before the line ends were turned, as only the last pass turns them.
        std::unique_ptr<OutputFile> converted;
        if ((status = CreateTemporary(files, parts, &converted, &temporary)) != 0) return status;
        if ((status = CopyWithLfLineEnds(files, onePass, *converted)) != 0) return status;
        if ((status = converted->Close()) != 0) return status;
        report->size = converted->Size();
      }
      break;
    }
    if (passNumber == 1) {
      onePass = temporary;
      onePassSize = report->size;
    }

    if ((status = input->Close()) != 0) return status;
    if (previous != onePass && !previous.empty() && (status = temporaries.Remove(previous)) != 0) {
      return status;
    }
    if (passNumber < passCount) {
      input = files.OpenForReading(temporary, &status);
      if (status != 0) return status;
      previous = temporary;
    }
  }

  // Pass 1's output is no longer needed once the last pass is proved.
  if (onePass != temporary && !onePass.empty() && (status = temporaries.Remove(onePass)) != 0) {
    return status;
  }
  return 0;
}

}  // namespace

Status PrepareFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                   const KeywordDictionary& dictionary, const WriteOptions& write,
                   int firstTemporary, PreparedFile* prepared, const OpenedFile& opened,
                   const PassRunner& runPass) {
  prepared->parts = std::make_unique<PreparedFile::Parts>(files);
  PreparedFile::Parts& parts = *prepared->parts;
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenToRewrite(sourceName, &parts.path, &status);
  if (status != 0) return status;
  parts.original = input->Info();
  parts.report.sizeBefore = parts.original.size;
  parts.nextName = firstTemporary;
  if (opened) opened(parts.original.size);
  if (parts.original.size <= write.largeFileSize) {
    return PrepareInMemory(files, *input, options, dictionary, write, runPass, parts);
  }
  return PrepareAsStream(files, std::move(input), options, dictionary, write, runPass, parts);
}

Status CommitFile(FileSystem& files, PreparedFile& prepared, const WriteOptions& write,
                  FileReport* report) {
  PreparedFile::Parts& parts = *prepared.parts;
  *report = parts.report;
  // Nothing to put in place: the file was replaced meanwhile, or pass 1 was refused.
  if (report->outcome == FileOutcome::ReplacedMeanwhile || report->refusal.pass == 1) return 0;
  HeldInterruptions held;
  bool replaced = false;
  Status status = write.keepBackup ? PlaceBackup(files, parts.path, parts.original,
                                                 parts.temporaries, parts.nextName, &replaced)
                                   : StillTheFileRead(files, parts.path, parts.original, &replaced);
  if (status != 0) return status;
  if (replaced) {
    report->outcome = FileOutcome::ReplacedMeanwhile;
    return 0;
  }
  if ((status = files.Replace(parts.temporary, parts.path)) != 0) return status;
  parts.temporaries.GiveAway(parts.temporary);
  return 0;
}

Status FormatFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                  const KeywordDictionary& dictionary, FileReport* report,
                  const WriteOptions& write, const PassRunner& runPass) {
  *report = FileReport{};
  PreparedFile prepared;
  Status status =
      PrepareFile(files, sourceName, options, dictionary, write, 0, &prepared, {}, runPass);
  if (status != 0) {
    if (prepared.parts) *report = prepared.parts->report;
    return status;
  }
  return CommitFile(files, prepared, write, report);
}

}  // namespace kempt
