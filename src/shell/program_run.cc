#include "shell/program_run.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/dos_names.h"
#include "platform/interruption.h"
#include "shell/console.h"
#include "shell/exit_cleanup.h"
#include "shell/file_pipeline.h"
#include "shell/line_ends.h"
#include "shell/memory_pipeline.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/source_selection.h"
#include "shell/unified_diff.h"

namespace kempt {
namespace {

constexpr const char* kBanner =
    "KEMPT Version 1.01\n"
    "Borland Pascal 7.0 beautifier\n"
    "(c) the KEMPT developers\n";

// The report line of a file that another program replaced while it was being formatted.
constexpr const char* kReplacedMeanwhileLine =
    "  (left as it was: another program replaced it meanwhile)";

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

void EnterDirectoryOf(const FileEntry& entry, FileSystem& files, std::string* current) {
  if (entry.directory == *current) return;
  CheckIoResult(files.ChangeDirectory(entry.directory));
  *current = entry.directory;
}

// Rewrites each file in place and reports it; returns the exit status.
int FormatInPlace(const std::vector<FileEntry>& runList, const Options& options,
                  const KeywordDictionary& dictionary, FileSystem& files,
                  std::string currentDirectory) {
  bool anyLeft = false;
  if (!options.quiet) WriteConsoleLine("");
  for (const FileEntry& entry : runList) {
    EnterDirectoryOf(entry, files, &currentDirectory);
    if (!options.quiet) WriteConsoleLine(entry.shownName);
    double startTime = TimeOfDaySeconds(files);
    WriteOptions write;
    write.keepBackup = !options.noBackup;
    write.lfLineEnds = options.eol == EolMode::Lf;
    if (options.eol == EolMode::Keep) {
      std::string text;
      lastIoError = ReadWholeFile(files, entry.name, &text);
      ReportAndStop(MessageKind::PendingError);
      write.lfLineEnds = WritesLf(EolMode::Keep, text);
    }
    FileReport report;
    lastIoError = FormatFile(files, entry.name, options.format, dictionary, &report, write);
    ReportAndStop(MessageKind::PendingError);
    double endTime = TimeOfDaySeconds(files);
    if (report.outcome == FileOutcome::ReplacedMeanwhile) {
      if (!options.quiet) WriteConsoleLine(kReplacedMeanwhileLine);
      anyLeft = true;
      continue;
    }
    if (report.refusal.pass != 0) {
      // Said even with --quiet: the file did not get what was asked for.
      if (options.quiet) WriteConsoleLine(entry.shownName);
      WriteConsoleLine(RefusalLine(report.refusal));
      anyLeft = true;
      continue;
    }
    if (!options.quiet) WriteConsoleLine(ReportLine(entry.size, report.size, endTime - startTime));
  }
  return anyLeft ? 1 : 0;
}

// Writes the result of --check or --diff for one text; true when formatting changes it.
bool ShowChange(const Options& options, std::string_view path, std::string_view text,
                std::string_view formatted) {
  if (formatted == text) return false;
  if (options.mode == RunMode::Check) {
    WriteConsoleLine(path);
  } else {
    WriteConsole(UnifiedDiff(path, text, formatted));
  }
  return true;
}

// A text whose proof refused a pass, in the modes that write nothing: the two lines the
// in-place run prints for it, its name and the refusal line, as a message.
void ReportRefusal(std::string_view name, const Refusal& refusal) {
  WriteMessage(std::string(name) + "\n" + RefusalLine(refusal) + "\n");
}

// --check and --diff: formats each file in memory and writes nothing to disk. They show
// what the in-place run would write: nothing for a file whose first pass is refused, the
// text of pass 1 for one whose wrapping is. The exit status is 1 when some file would
// change or some pass was refused.
int CompareFiles(const std::vector<FileEntry>& runList, const Options& options,
                 const KeywordDictionary& dictionary, FileSystem& files,
                 std::string currentDirectory) {
  bool anyFailed = false;
  for (const FileEntry& entry : runList) {
    EnterDirectoryOf(entry, files, &currentDirectory);
    std::string text;
    lastIoError = ReadWholeFile(files, entry.name, &text);
    ReportAndStop(MessageKind::PendingError);
    std::string formatted;
    Refusal refusal;
    lastIoError =
        FormatInMemory(text, options.format, dictionary, options.eol, &formatted, &refusal);
    ReportAndStop(MessageKind::PendingError);
    anyFailed |= ShowChange(options, entry.path, text, formatted);
    if (refusal.pass != 0) {
      ReportRefusal(entry.path, refusal);
      anyFailed = true;
    }
  }
  return anyFailed ? 1 : 0;
}

// "-": the text from standard input, formatted, to standard output. A filter in an editor
// replaces its text with whatever comes out, so a text that cannot be formatted comes out
// as it went in, next to the message; a text whose wrapping is refused comes out with
// pass 1's text, as the in-place run writes it.
[[noreturn]] void FilterStandardInput(const Options& options, const KeywordDictionary& dictionary) {
  std::string text;
  if (!ReadStandardInput(&text)) {
    lastIoError = kDiskReadError;
    ReportAndStop(MessageKind::PendingError);
  }
  std::string formatted;
  Refusal refusal;
  lastIoError = FormatInMemory(text, options.format, dictionary, options.eol, &formatted, &refusal);
  if (lastIoError != 0) {
    if (options.mode == RunMode::InPlace) WriteConsole(text);
    ReportAndStop(MessageKind::PendingError);
  }
  bool failed = false;
  if (options.mode == RunMode::InPlace) {
    WriteConsole(formatted);
  } else {
    failed = ShowChange(options, "-", text, formatted);
  }
  if (refusal.pass != 0) {
    ReportRefusal("-", refusal);
    failed = true;
  }
  StopProgram(failed ? 1 : 0);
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

std::string RefusalLine(const Refusal& refusal) {
  std::string line = " would change the program at line " + std::to_string(refusal.line) + ")";
  if (refusal.pass == 1) return "  (left as it was: formatting" + line;
  return "  (not wrapped: wrapping" + line;
}

void RunProgram(const std::vector<std::string>& arguments, FileSystem& files) {
  InstallExitCleanup(files);
  InstallInterruptionCleanup();
  ExitState& exitState = CurrentExitState();
  SetBanner(kBanner);

  Options options;
  dosError = 0;
  ReadCommandLine(arguments, options, files);
  if (options.stopAfterOptions) StopProgram(0);

  KeywordDictionary dictionary;
  BuildKeywords(dictionary, options.keywords, files);
  if (options.standardInput) FilterStandardInput(options, dictionary);

  std::string currentDirectory;
  const std::vector<FileEntry> runList =
      SelectSources(options.sources, files, &exitState.savedDirectory, &currentDirectory);
  int exitStatus = options.mode == RunMode::InPlace
                       ? FormatInPlace(runList, options, dictionary, files, currentDirectory)
                       : CompareFiles(runList, options, dictionary, files, currentDirectory);

  CheckIoResult(files.ChangeDirectory(exitState.savedDirectory));
  StopProgram(exitStatus);
}

}  // namespace kempt
