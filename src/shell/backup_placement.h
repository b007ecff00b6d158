// Where the text from before a run is kept: the backup beside the file, put in place so
// that its name never names anything but a whole copy of a file the run read.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "shell/temporary_files.h"

namespace kempt {

/// The name the text from before the run is kept under: the extension after the last dot
/// replaced by ".BAK" ("a.b.pas" gives "a.b.BAK"), ".BAK" appended to a name without a dot.
std::string BackupNameFor(std::string_view sourceName);

/// Gives the file that was read (`read`, at `path`) the backup name in place of the old
/// backup, unless `path` names another file by now (*replaced). The file gets a second name
/// first, a temporary one (from the `number`-th on; a copy where the file system has no
/// hard links), and only that name is renamed onto the backup's.
Status PlaceBackup(FileSystem& files, const std::string& path, const FileInfo& read,
                   Temporaries& temporaries, int number, bool* replaced);

}  // namespace kempt
