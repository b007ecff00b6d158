#include "shell/file_pipeline.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "platform/interruption.h"
#include "shell/backup_placement.h"
#include "shell/file_dialect.h"
#include "shell/file_in_progress.h"
#include "shell/line_ends.h"
#include "shell/streamed_passes.h"

namespace kempt {
namespace {

constexpr unsigned kOwnerMayWrite = 0200;

// Whether `path` names another file by now than `read`, the one this run formatted.
Status StillTheFileRead(FileSystem& files, const std::string& path, const FileInfo& read,
                        bool* replaced) {
  FileInfo now;
  Status status = files.Stat(path, &now);
  if (status == 0) *replaced = !SameFile(now, read);
  return status;
}

// Reads `input` into *text, to its end or to its first `most` bytes: the size the file had
// when it was opened is room enough for a whole read, and one more read finds the end.
Status ReadUpTo(InputFile& input, std::size_t most, std::string* text) {
  try {
    std::size_t used = 0;
    text->resize(std::min(most, static_cast<std::size_t>(input.Info().size) + 1));
    while (used < most) {
      if (used == text->size()) text->resize(std::min(most, text->size() * 2));  // it grew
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

// The first `size` bytes of the file at `path` (all of a shorter one).
Status ReadStart(FileSystem& files, const std::string& path, std::size_t size, std::string* text) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(path, &status);
  if (status != 0) return status;
  if ((status = ReadUpTo(*input, size, text)) != 0) return status;
  return input->Close();
}

// A file that is not large: read once, every pass run and proved in memory, and only the
// last text written, to the one temporary file of the call. Nothing is written when pass 1
// is refused or when the text comes out as it went in.
Status PrepareInMemory(FileInProgress& file, InputFile& input, std::string_view sourceName,
                       const FormatOptions& runOptions, const KeywordDictionary& dictionary,
                       const WriteOptions& write, const PassRunner& runPass) {
  std::string source;
  Status status = ReadUpTo(input, std::numeric_limits<std::size_t>::max(), &source);
  if (status != 0) return status;
  if ((status = input.Close()) != 0) return status;
  const FormatOptions options =
      OptionsForFile(runOptions, write.dialectPerFile, source, sourceName);
  FilePasses passes(options, dictionary);  // one for all the passes
  FileReport& report = file.report;
  std::string text;
  status = RunProvedPasses(PassCount(options), passes, runPass,
                           WritesUnixTextFor(write.eol, source), source, &text, &report.refusal);
  if (status == 0) {
    status = KeepLinesAsWritten(source, write.lines,
                                ProofRulesForAllPasses(PassCount(options), passes.dialect()), &text,
                                &report.refusal);
  }
  if (status != 0 || report.refusal.pass == 1) return status;
  report.size = static_cast<std::int64_t>(text.size());
  if (text == source) {
    report.outcome = FileOutcome::Unchanged;
    return 0;
  }
  std::string().swap(source);
  std::unique_ptr<OutputFile> output;
  if ((status = file.CreateTemporary(&output, &file.temporary)) != 0) return status;
  if (!text.empty() && !output->Write(text.data(), text.size(), &status)) return status;
  if ((status = output->Close()) != 0) return status;
  report.size = output->Size();
  return 0;
}

}  // namespace

PreparedFile::PreparedFile() = default;
PreparedFile::~PreparedFile() = default;
PreparedFile::PreparedFile(PreparedFile&&) noexcept = default;
PreparedFile& PreparedFile::operator=(PreparedFile&&) noexcept = default;

Status PrepareFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                   const KeywordDictionary& dictionary, const WriteOptions& write,
                   int firstTemporary, PreparedFile* prepared, const OpenedFile& opened,
                   const PassRunner& runPass) {
  prepared->file = std::make_unique<FileInProgress>(files);
  FileInProgress& file = *prepared->file;
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenToRewrite(sourceName, &file.path, &status);
  if (status != 0) return status;
  file.original = input->Info();
  file.report.sizeBefore = file.original.size;
  file.nextName = firstTemporary;
  if (opened) opened(file.original.size);
  bool inMemory = file.original.size <= write.largeFileSize;
  // A region left as written is kept by a merge of whole texts (kept_lines.h).
  if (!inMemory && (status = FileMayHoldRegionMarks(files, file.path, &inMemory)) != 0) {
    return status;
  }
  if (inMemory) {
    return PrepareInMemory(file, *input, sourceName, options, dictionary, write, runPass);
  }
  // A large file's dialect is chosen from its first bytes, read apart from the passes.
  std::string start;
  if (write.dialectPerFile &&
      (status = ReadStart(files, file.path, kDialectSampleSize, &start)) != 0) {
    return status;
  }
  return FormatAsStream(file, std::move(input),
                        OptionsForFile(options, write.dialectPerFile, start, sourceName),
                        dictionary, write.eol, runPass);
}

Status CommitFile(FileSystem& files, PreparedFile& prepared, const WriteOptions& write,
                  FileReport* report) {
  FileInProgress& file = *prepared.file;
  *report = file.report;
  // Nothing to put in place: the text is the file's own, the file was replaced meanwhile,
  // or pass 1 was refused.
  if (report->outcome != FileOutcome::Formatted || report->refusal.pass == 1) return 0;
  // Replacing by rename needs only the folder's permission, and root may write anything:
  // the mode bits say whether the file's owner meant it to change.
  if ((file.original.permissions & kOwnerMayWrite) == 0) {
    report->outcome = FileOutcome::ReadOnly;
    report->refusal = Refusal();
    return 0;
  }
  HeldInterruptions held;
  bool replaced = false;
  Status status = write.keepBackup ? PlaceBackup(files, file.path, file.original, file.temporaries,
                                                 file.nextName, &replaced)
                                   : StillTheFileRead(files, file.path, file.original, &replaced);
  if (status != 0) return status;
  if (replaced) {
    report->outcome = FileOutcome::ReplacedMeanwhile;
    return 0;
  }
  if ((status = files.Replace(file.temporary, file.path)) != 0) return status;
  file.temporaries.GiveAway(file.temporary);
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
    if (prepared.file) *report = prepared.file->report;
    return status;
  }
  return CommitFile(files, prepared, write, report);
}

}  // namespace kempt
