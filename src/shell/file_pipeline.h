// Rewrites one source file in place: backup, temporary file, one pass or three. The parts
// of the job live beside it: temporary_files.h, backup_placement.h, proved_passes.h (a file
// in memory) and streamed_passes.h (a large file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_system.h"
#include "shell/kept_lines.h"
#include "shell/options.h"
#include "shell/proved_passes.h"

namespace kempt {

/// Above this size a file is read and formatted as a stream, never held whole in memory,
/// and a parallel run formats it alone.
constexpr std::int64_t kLargeFileSize = 8 * 1024 * 1024;

/// How the result is made and put in place.
struct WriteOptions {
  bool keepBackup = true;       // false for --no-backup: no backup made, an old one left alone
  EolMode eol = EolMode::Keep;  // the convention a text is written in (line_ends.h)
  std::vector<LineRange> lines = {};  // --lines: only these lines may change (kept_lines.h)
  std::int64_t largeFileSize = kLargeFileSize;  // a larger file is formatted as a stream
  bool dialectPerFile = false;  // --dialect=auto: each file read in the dialect it shows
};

/// How a file came out when no step failed.
enum class FileOutcome {
  Formatted,          // the file holds the new text, the backup the text from before
  Unchanged,          // the formatted text is the file's own bytes: nothing was written, no
                      // temporary file is left, and the file and an old backup are as they were
  ReplacedMeanwhile,  // another program replaced the file while this run formatted it: what
                      // that program wrote and the backup are left as they are
  ReadOnly,           // the file has no write permission for its owner: it and its backup
                      // are left as they are, whoever runs the program (root too)
};

struct FileReport {
  FileOutcome outcome = FileOutcome::Formatted;
  std::int64_t sizeBefore = 0;  // the size of the text read
  std::int64_t size = 0;        // the size of the new text
  /// Pass 1 refused: the file and its old backup are left as they were (no new text).
  /// A later pass refused: the file holds the text of pass 1, the backup the text from
  /// before.
  Refusal refusal;
};

/// Formats the file `sourceName` of the current directory; a symbolic link stays as it is
/// and the file it points to is formatted, in its own folder. A file of up to
/// WriteOptions::largeFileSize bytes is read once and every pass runs in memory, each on
/// the previous pass's output (proved_passes.h); only the last text is written, to a
/// temporary file created under a name that nothing else in the folder has, with the
/// permission bits, owner and group of the original. A larger file is formatted as a
/// stream: each pass writes a temporary file of its own, which the next pass reads. Then
/// the file that was read gets the backup name as a second name (a copy where the file
/// system has no hard links) and the last output replaces it in one rename: the file is
/// never missing and never holds a half-done text. A file that another program has
/// replaced since it was read is not written over (FileOutcome::ReplacedMeanwhile).
/// Without a backup (WriteOptions::keepBackup false) the output replaces the file just the
/// same, and an old backup is left alone. A file whose formatted text is its own bytes is
/// not written at all (FileOutcome::Unchanged): in memory no temporary file is made; a
/// large file's last output is compared with it before anything is renamed, and removed.
///
/// Every pass's output is proved to hold the program of its input (proof/token_proof.h)
/// before anything is put in place: in memory, or for a large file read again from the two
/// files; see FileReport::refusal for a pass that fails the proof. A refusal is no failure:
/// the call returns 0. `runPass` runs each pass (empty: the engine).
///
/// Returns 0, or the status of the first step that failed: the file is then as it was, and
/// so is its old backup unless the last rename failed. Either way no temporary file of this
/// call is left.
Status FormatFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                  const KeywordDictionary& dictionary, FileReport* report,
                  const WriteOptions& write = {}, const PassRunner& runPass = {});

/// Called with the size of the file as soon as it is open, before anything is read; may
/// wait (a parallel run keeps the bytes in flight within bounds this way).
using OpenedFile = std::function<void(std::int64_t size)>;

/// FormatFile in two halves, so that files can be formatted on several threads and put in
/// place one after the other: PrepareFile writes the last pass's output to its temporary
/// file (none when pass 1 is refused) and renames nothing; CommitFile then makes the backup and
/// puts the output in place. A PreparedFile that is destroyed before it was committed removes its
/// temporary files.
struct FileInProgress;  // file_in_progress.h
struct PreparedFile {
  PreparedFile();
  ~PreparedFile();
  PreparedFile(PreparedFile&&) noexcept;
  PreparedFile& operator=(PreparedFile&&) noexcept;

  std::unique_ptr<FileInProgress> file;
};

/// The first half of FormatFile. Temporary names are tried from the `firstTemporary`-th
/// (TemporaryName) on, so that files formatted at the same time in one folder do not try
/// each other's names first; `opened`, if given, is called once the file is open. Returns 0 or the
/// status of the first step that failed, as FormatFile does.
Status PrepareFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                   const KeywordDictionary& dictionary, const WriteOptions& write,
                   int firstTemporary, PreparedFile* prepared, const OpenedFile& opened = {},
                   const PassRunner& runPass = {});

/// The second half of FormatFile, for a file PrepareFile returned 0 for.
Status CommitFile(FileSystem& files, PreparedFile& prepared, const WriteOptions& write,
                  FileReport* report);

}  // namespace kempt
