// Rewrites one source file in place: backup, temporary file, one pass or three.
#pragma once

#include <string>
#include <string_view>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_system.h"

namespace kempt {

/// The name the text from before the run is kept under: the extension after the last dot
/// replaced by ".BAK" ("a.b.pas" gives "a.b.BAK"), ".BAK" appended to a name without a dot.
std::string BackupNameFor(std::string_view sourceName);

/// The name each pass writes to before its output takes the source's place: "KEMPT.$$$",
/// or "KEMPT.$$1" for a source that is itself named KEMPT.$$$ in any case.
std::string TemporaryNameFor(std::string_view sourceName);

/// How the result is put in place.
struct WriteOptions {
  bool keepBackup = true;   // false for --no-backup: no backup made, an old one left alone
  bool lfLineEnds = false;  // LF line ends and no 0x1A at the end (line_ends.h)
};

/// Formats the file `sourceName` of the current directory. Each pass reads the file under
/// the source name and writes the temporary file, which then takes the source name; before
/// that, pass 1 moves the source to the backup name and later passes delete it. The
/// temporary file is created fresh, never through an existing file or link, with the
/// permission bits of the file it replaces. Without a backup, pass 1 deletes the source
/// too, once its temporary file is complete.
///
/// Returns 0, or the status of the first step that failed, leaving the directory as it was
/// at that step. `*temporaryLeft` then names a temporary file this call created and did not
/// move into place (empty when there is none), for the exit handler to remove.
Status FormatFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                  const KeywordDictionary& dictionary, std::string* temporaryLeft,
                  const WriteOptions& write = {});

}  // namespace kempt
