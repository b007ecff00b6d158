#include "shell/program_run.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "keywords/listings.h"
#include "platform/dos_names.h"
#include "platform/interruption.h"
#include "shell/console.h"
#include "shell/exit_cleanup.h"
#include "shell/file_dialect.h"
#include "shell/file_pipeline.h"
#include "shell/memory_pipeline.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/ordered_run.h"
#include "shell/source_selection.h"
#include "shell/unified_diff.h"

namespace kempt {
namespace {

constexpr const char* kBanner =
    "KEMPT Version 1.01\n"
    "Borland Pascal 7.0 beautifier\n"
    "(c) the KEMPT developers\n";

constexpr const char* kAboutText =
    "Use it only on your own risk!\n"
    "\n"
    "KEMPT 1.01 recognizes following builtin keywords:\n"
    "  739 functions\n"
    "  197 procedures\n"
    "   62 reserved words\n"
    "   94 types\n"
    "  409 variables and constants\n";

constexpr const char* kVersionLine = "kempt 1.01";

// The report line of a file that another program replaced while it was being formatted.
constexpr const char* kReplacedMeanwhileLine =
    "  (left as it was: another program replaced it meanwhile)";

// The report line of a file without write permission for its owner.
constexpr const char* kReadOnlyLine = "  (left as it was: the file is read-only)";

// A command line whose option file could not be read, or not to its end. Exit status 1 tells
// of the texts in the modes that keep standard output for the result (a text would change,
// or was refused), so there the run ends as for any command line that cannot be used.
[[noreturn]] void StopOnOptionFileError(const Options& options, Status status,
                                        std::string_view subject) {
  WriteMessage(ReportText(MessageKind::PendingError, status, 0, subject));
  StopProgram(options.resultOnly ? ExitStatusFor(MessageKind::BadOption) : 1);
}

// What the command line asks for before any file is read: the console kept for the result
// in the modes whose standard output holds only that, -a and -b shown (with the banner
// unless --quiet came before the first of them), and the early end, if any (-a and -b have
// then done the whole job).
void DoWhatTheCommandLineAsksFirst(const Options& options) {
  if (options.resultOnly) KeepStandardOutputForTheResult();
  if (!options.shown.empty() && !options.bannerWithShown) LeaveOffBanner();
  for (const KeywordTable* table : options.shown) {
    if (table == nullptr) {
      WriteMessage("\n" + std::string(kAboutText));
    } else {
      WriteMessage(ListKeywords(*table) + "\n");
    }
  }
  if (options.quiet) LeaveOffBanner();
  const EarlyEnd& end = options.end;
  if (end.version) {
    LeaveOffBanner();
    WriteMessage(std::string(kVersionLine) + "\n");
    StopProgram(0);
  }
  if (end.ends) {
    if (end.message == MessageKind::PendingError) {
      StopOnOptionFileError(options, end.ioError, end.subject);
    }
    StopWithMessage(end.message, end.subject);
  }
  if (!options.shown.empty()) StopProgram(0);
  // A read failure inside an option file is reported by the in-place run's first check of
  // the directory; the other modes end here, before they write a result.
  if (options.resultOnly) {
    std::string subject;
    if (Status pending = TakeIoResult(0, &subject))
      StopOnOptionFileError(options, pending, subject);
  }
}

void BuildKeywords(KeywordDictionary& dictionary, const DictionaryOptions& options,
                   FileSystem& files) {
  OpenForReading open = [&files](const std::string& name, Status* error) {
    return std::unique_ptr<ByteSource>(files.OpenForReading(HostPath(name), error));
  };
  std::int16_t error = 0;
  try {
    error = static_cast<std::int16_t>(BuildDictionary(dictionary, options, open));
  } catch (const std::bad_alloc&) {
    error = kNotEnoughMemory;
  }
  StopOnDosError(error, options.ownWordsFile);
}

WriteOptions WriteOptionsFor(const Options& options) {
  WriteOptions write;
  write.keepBackup = !options.noBackup;
  write.eol = options.eol;
  write.dialectPerFile = options.dialectPerFile;
  write.lines = options.lines;
  // The changes are merged line by line, with both texts whole in memory.
  if (!options.lines.empty()) write.largeFileSize = std::numeric_limits<std::int64_t>::max();
  return write;
}

// Rewrites each file in place and reports it; returns the exit status. With more than one
// thread the files are read and formatted into their temporary files on worker threads,
// ahead of the run; this thread still takes them in order and makes each one's backup and
// final rename only when every earlier file has succeeded.
int FormatInPlace(const std::vector<FileEntry>& runList, const Options& options,
                  const KeywordDictionary& dictionary, FileSystem& files,
                  const std::string& currentDirectory) {
  const WriteOptions write = WriteOptionsFor(options);
  const int threads = ThreadCount(options, runList.size());
  std::vector<PreparedFile> prepared(runList.size());
  std::vector<double> workSeconds(runList.size());
  RunCount count;

  RunSteps steps;
  steps.work = [&](std::size_t i, const std::string& path, const OpenedFile& opened) {
    double start = TimeOfDaySeconds(files);
    Status status = PrepareFile(files, path, options.format, dictionary, write,
                                FirstTemporaryFor(i, threads), &prepared[i], opened);
    if (status != 0) prepared[i] = PreparedFile();
    workSeconds[i] = TimeOfDaySeconds(files) - start;
    return status;
  };
  steps.start = [&](std::size_t i) {
    if (!options.quiet) WriteConsoleLine(runList[i].shownName);
  };
  steps.finish = [&](std::size_t i) -> Status {
    double start = TimeOfDaySeconds(files);
    FileReport report;
    if (Status status = CommitFile(files, prepared[i], write, &report)) return status;
    prepared[i] = PreparedFile();
    double seconds = workSeconds[i] + TimeOfDaySeconds(files) - start;
    if (report.outcome == FileOutcome::ReplacedMeanwhile) {
      if (!options.quiet) WriteConsoleLine(kReplacedMeanwhileLine);
      ++count.leftAsItWas;
    } else if (report.outcome == FileOutcome::ReadOnly) {
      // Said even with --quiet, as a refusal is.
      if (options.quiet) WriteConsoleLine(runList[i].shownName);
      WriteConsoleLine(kReadOnlyLine);
      ++count.leftAsItWas;
    } else if (report.refusal.pass != 0) {
      // Said even with --quiet: the file did not get what was asked for.
      if (options.quiet) WriteConsoleLine(runList[i].shownName);
      WriteConsoleLine(RefusalLine(report.refusal));
      ++(report.refusal.pass == 1 ? count.leftAsItWas : count.notWrapped);
    } else {
      if (!options.quiet) WriteConsoleLine(ReportLine(report.sizeBefore, report.size, seconds));
      ++(report.outcome == FileOutcome::Unchanged ? count.alreadyFormatted : count.formatted);
    }
    return 0;
  };
  // The files prepared and not committed go with their temporary files.
  steps.drop = [&] { prepared.clear(); };

  if (!options.quiet) WriteConsoleLine("");
  RunInOrder(runList, threads, /*inPlace=*/true, files, currentDirectory, steps);
  if (!options.quiet && runList.size() > 1) WriteConsoleLine(ClosingCountLine(count));
  return count.leftAsItWas + count.notWrapped != 0 ? 1 : 0;
}

// Writes the result of --check or --diff for one text; empty when formatting leaves it as
// it is.
std::string ChangeShown(const Options& options, std::string_view path, std::string_view text,
                        std::string_view formatted) {
  if (formatted == text) return "";
  if (options.mode == RunMode::Check) return std::string(path) + "\n";
  return UnifiedDiff(path, text, formatted);
}

// --check or --diff for the file at `fullPath`, shown as `path`: what it prints.
Status CompareFile(FileSystem& files, const std::string& fullPath, const std::string& path,
                   const Options& options, const KeywordDictionary& dictionary, std::string* shown,
                   Refusal* refusal, const OpenedFile& opened) {
  std::string text;
  if (Status status = ReadWholeFile(files, fullPath, &text, opened)) return status;
  std::string formatted;
  if (Status status =
          FormatInMemory(text, OptionsForFile(options.format, options.dialectPerFile, text, path),
                         dictionary, options.eol, &formatted, refusal, options.lines)) {
    return status;
  }
  try {
    *shown = ChangeShown(options, path, text, formatted);
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  return 0;
}

// A text whose proof refused a pass, in the modes that write nothing: the two lines the
// in-place run prints for it, its name and the refusal line, as a message.
void ReportRefusal(std::string_view name, const Refusal& refusal) {
  WriteMessage(std::string(name) + "\n" + RefusalLine(refusal) + "\n");
}

// --check and --diff: formats each file in memory and writes nothing to disk. They show
// what the in-place run would write: nothing for a file whose first pass is refused, the
// text of pass 1 for one whose wrapping is. The exit status is 1 when some file would
// change or some pass was refused. With more than one thread the files are formatted on
// worker threads and their results printed here, in order.
int CompareFiles(const std::vector<FileEntry>& runList, const Options& options,
                 const KeywordDictionary& dictionary, FileSystem& files,
                 const std::string& currentDirectory) {
  struct Compared {
    std::string shown;
    Refusal refusal;
  };
  std::vector<Compared> compared(runList.size());
  bool anyFailed = false;

  RunSteps steps;
  steps.work = [&](std::size_t i, const std::string& path, const OpenedFile& opened) {
    return CompareFile(files, path, runList[i].path, options, dictionary, &compared[i].shown,
                       &compared[i].refusal, opened);
  };
  steps.finish = [&](std::size_t i) -> Status {
    if (!compared[i].shown.empty()) WriteConsole(compared[i].shown);
    anyFailed |= !compared[i].shown.empty();
    if (compared[i].refusal.pass != 0) {
      ReportRefusal(runList[i].path, compared[i].refusal);
      anyFailed = true;
    }
    compared[i] = Compared();
    return 0;
  };

  RunInOrder(runList, ThreadCount(options, runList.size()), /*inPlace=*/false, files,
             currentDirectory, steps);
  return anyFailed ? 1 : 0;
}

// "-": the text from standard input, formatted, to standard output. A filter in an editor
// replaces its text with whatever comes out, so a text that cannot be formatted comes out
// as it went in, next to the message; a text whose wrapping is refused comes out with
// pass 1's text, as the in-place run writes it.
[[noreturn]] void FilterStandardInput(const Options& options, const KeywordDictionary& dictionary) {
  std::string text;
  if (!ReadStandardInput(&text)) StopOnIoError(kDiskReadError, "-");
  std::string formatted;
  Refusal refusal;
  // The name the text stands for, whose extension the dialect may come from: none.
  const std::string_view name;
  Status status =
      FormatInMemory(text, OptionsForFile(options.format, options.dialectPerFile, text, name),
                     dictionary, options.eol, &formatted, &refusal, options.lines);
  if (status != 0) {
    if (options.mode == RunMode::InPlace) WriteConsole(text);
    StopOnIoError(status, "-");
  }
  bool failed = false;
  if (options.mode == RunMode::InPlace) {
    WriteConsole(formatted);
  } else {
    std::string shown = ChangeShown(options, "-", text, formatted);
    if (!shown.empty()) WriteConsole(shown);
    failed = !shown.empty();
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

std::string ClosingCountLine(const RunCount& count) {
  const int total = count.formatted + count.alreadyFormatted + count.notWrapped + count.leftAsItWas;
  std::string line = std::to_string(total) + (total == 1 ? " file:" : " files:");
  const char* separator = " ";
  auto add = [&](int number, const char* kind) {
    if (number == 0) return;
    line.append(separator).append(std::to_string(number)).append(" ").append(kind);
    separator = ", ";
  };
  add(count.formatted, "formatted");
  add(count.alreadyFormatted, "already formatted");
  add(count.notWrapped, "not wrapped");
  add(count.leftAsItWas, "left as it was");
  return line;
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
  ReadCommandLine(arguments, options, files);
  DoWhatTheCommandLineAsksFirst(options);

  KeywordDictionary dictionary;
  BuildKeywords(dictionary, options.keywords, files);
  if (options.standardInput) FilterStandardInput(options, dictionary);

  std::string currentDirectory;
  const std::vector<FileEntry> runList =
      SelectSources(options.sources, files, &exitState.savedDirectory, &currentDirectory);
  int exitStatus = options.mode == RunMode::InPlace
                       ? FormatInPlace(runList, options, dictionary, files, currentDirectory)
                       : CompareFiles(runList, options, dictionary, files, currentDirectory);

  CheckIoResult(files.ChangeDirectory(exitState.savedDirectory), exitState.savedDirectory);
  StopProgram(exitStatus);
}

}  // namespace kempt
