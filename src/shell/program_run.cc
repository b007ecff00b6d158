#include "shell/program_run.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/dos_names.h"
#include "shell/console.h"
#include "shell/exit_cleanup.h"
#include "shell/file_pipeline.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/source_selection.h"

namespace kempt {
namespace {

constexpr const char* kBanner =
    "KEMPT Version 1.01\n"
    "Borland Pascal 7.0 beautifier\n"
    "(c) the KEMPT developers\n";

void BuildKeywords(KeywordDictionary& dictionary, const DictionaryOptions& options,
                   FileSystem& files) {
  OpenForReading open = [&files](const std::string& name, Status* error) {
    return std::unique_ptr<ByteSource>(files.OpenForReading(HostPath(name), error));
  };
  try {
    dosError = static_cast<std::int16_t>(BuildDictionary(dictionary, options, open));
  } catch (const std::bad_alloc&) {
    dosError = kNotEnoughMemory;
  }
  ReportAndStop(MessageKind::PendingError);
}

// The files to format, in the order they are formatted: the reverse of the search order.
std::vector<FileEntry> SelectFiles(const std::string& pattern, FileSystem& files) {
  std::vector<DirectoryEntry> found;
  dosError = static_cast<std::int16_t>(files.Search(pattern, &found));
  if (dosError == 0 && found.empty()) dosError = kFileNotFound;
  ReportAndStop(MessageKind::PendingError);

  std::vector<FileEntry> runList;
  try {
    runList.reserve(found.size());
  } catch (const std::bad_alloc&) {
    dosError = kNotEnoughMemory;
  }
  for (DirectoryEntry& entry : found) {
    if (HasExcludedExtension(entry.name)) StopWithMessage(MessageKind::BadInput);
    ReportAndStop(MessageKind::PendingError);
    runList.push_back({std::move(entry.name), entry.size});
  }
  return {runList.rbegin(), runList.rend()};
}

}  // namespace

double TimeOfDaySeconds(FileSystem& files) {
  ClockTime now = files.TimeOfDay();
  return now.hours * 3600.0 + now.minutes * 60.0 + now.seconds + now.hundredths / 100.0;
}

std::string ReportLine(std::int64_t sizeBefore, std::int64_t sizeAfter, double seconds) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%3.1f", std::round(seconds * 10.0) / 10.0);
  return "  (from " + std::to_string(sizeBefore) + " Bytes to " + std::to_string(sizeAfter) +
         " Bytes in " + elapsed + " seconds)";
}

void RunProgram(const std::vector<std::string>& arguments, FileSystem& files) {
  InstallExitCleanup(files);
  ExitState& exitState = CurrentExitState();
  WriteConsole(kBanner);

  Options options;
  dosError = 0;
  ReadCommandLine(arguments, options, files);
  if (options.stopAfterOptions) StopProgram(0);

  KeywordDictionary dictionary;
  BuildKeywords(dictionary, options.keywords, files);

  SourceParts parts = SplitSourceSpec(UpperCaseName(options.sourceSpec));
  const std::string pattern = parts.baseName + parts.extension;

  CheckIoResult(files.CurrentDirectory(&exitState.savedDirectory));
  CheckIoResult(files.ChangeDirectory(HostPath(parts.directory)));

  dosError = 0;
  std::vector<FileEntry> runList = SelectFiles(pattern, files);

  WriteConsoleLine("");
  for (const FileEntry& entry : runList) {
    WriteConsoleLine(entry.name);
    double startTime = TimeOfDaySeconds(files);
    lastIoError =
        FormatFile(files, entry.name, options.format, dictionary, &exitState.temporaryLeft);
    ReportAndStop(MessageKind::PendingError);
    double endTime = TimeOfDaySeconds(files);
    FileInfo after;
    if (files.Stat(entry.name, &after) != 0) after.size = 0;
    WriteConsoleLine(ReportLine(entry.size, after.size, endTime - startTime));
  }

  CheckIoResult(files.ChangeDirectory(exitState.savedDirectory));
  StopProgram(0);
}

}  // namespace kempt
