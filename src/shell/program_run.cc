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
#include "shell/project_options.h"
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

// The keyword dictionary of each project's settings a run uses; [0], the command line's
// alone, is built before the sources are selected.
using Dictionaries = std::vector<std::unique_ptr<KeywordDictionary>>;

// What a file is formatted with: its project's options over the command line's, and the
// dictionary they make.
struct FileFormat {
  const Options& options;
  const KeywordDictionary& dictionary;
};

FileFormat FormatOf(const FileEntry& entry, const ProjectOptions& project,
                    const Dictionaries& dictionaries) {
  return {project.settings()[entry.settings].options, *dictionaries[entry.settings]};
}

WriteOptions WriteOptionsFor(const Options& options, const Options& fileOptions) {
  WriteOptions write;
  write.keepBackup = !options.noBackup;
  write.eol = fileOptions.eol;
  write.dialectPerFile = fileOptions.dialectPerFile;
  write.lines = fileOptions.lines;
  // The changes are merged line by line, with both texts whole in memory.
  if (!fileOptions.lines.empty()) write.largeFileSize = std::numeric_limits<std::int64_t>::max();
  return write;
}

// "  (passed over: excluded by /work/p/.kempt)", on standard error after the name.
void NotePassedOver(std::string_view name, const ProjectSettings& project) {
  WriteNote(std::string(name) + "\n  (passed over: excluded by " + project.projectFile + ")\n");
}

// Gives each file its project's settings and leaves out the files a project excludes: a
// file named on its own with a note, the files of a wildcard or a directory walk silently.
// Builds the dictionaries of the settings the files use.
std::vector<FileEntry> TakeProjectSettings(std::vector<FileEntry> runList, ProjectOptions& project,
                                           Dictionaries& dictionaries, FileSystem& files) {
  std::vector<FileEntry> taken;
  taken.reserve(runList.size());
  for (FileEntry& entry : runList) {
    entry.settings = project.SettingsFor(entry.directory);
    if (project.Excludes(entry.settings, entry.directory + "/" + entry.name)) {
      if (entry.named) NotePassedOver(entry.path, project.settings()[entry.settings]);
      continue;
    }
    taken.push_back(std::move(entry));
  }
  dictionaries.resize(project.settings().size());
  for (const FileEntry& entry : taken) {
    if (dictionaries[entry.settings]) continue;
    dictionaries[entry.settings] = std::make_unique<KeywordDictionary>();
    BuildKeywords(*dictionaries[entry.settings],
                  project.settings()[entry.settings].options.keywords, files);
  }
  return taken;
}

// Rewrites each file in place and reports it; returns the exit status. With more than one
// thread the files are read and formatted into their temporary files on worker threads,
// ahead of the run; this thread still takes them in order and makes each one's backup and
// final rename only when every earlier file has succeeded.
int FormatInPlace(const std::vector<FileEntry>& runList, const Options& options,
                  const ProjectOptions& project, const Dictionaries& dictionaries,
                  FileSystem& files, const std::string& currentDirectory) {
  const int threads = ThreadCount(options, runList.size());
  std::vector<PreparedFile> prepared(runList.size());
  std::vector<double> workSeconds(runList.size());
  RunCount count;

  RunSteps steps;
  steps.work = [&](std::size_t i, const std::string& path, const OpenedFile& opened) {
    double start = TimeOfDaySeconds(files);
    const FileFormat format = FormatOf(runList[i], project, dictionaries);
    Status status = PrepareFile(files, path, format.options.format, format.dictionary,
                                WriteOptionsFor(options, format.options),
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
    const WriteOptions write =
        WriteOptionsFor(options, FormatOf(runList[i], project, dictionaries).options);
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
                   const Options& options, const FileFormat& format, std::string* shown,
                   Refusal* refusal, const OpenedFile& opened) {
  std::string text;
  if (Status status = ReadWholeFile(files, fullPath, &text, opened)) return status;
  std::string formatted;
  if (Status status = FormatInMemory(
          text, OptionsForFile(format.options.format, format.options.dialectPerFile, text, path),
          format.dictionary, format.options.eol, &formatted, refusal, format.options.lines)) {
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
                 const ProjectOptions& project, const Dictionaries& dictionaries, FileSystem& files,
                 const std::string& currentDirectory) {
  struct Compared {
    std::string shown;
    Refusal refusal;
  };
  std::vector<Compared> compared(runList.size());
  bool anyFailed = false;

  RunSteps steps;
  steps.work = [&](std::size_t i, const std::string& path, const OpenedFile& opened) {
    return CompareFile(files, path, runList[i].path, options,
                       FormatOf(runList[i], project, dictionaries), &compared[i].shown,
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
// The text is named by --stdin-filepath (else "-") in the messages and the diff, and takes
// the project options of that file's folder (else of the current folder); a file its
// project excludes comes back as it went in, with a note.
[[noreturn]] void FilterStandardInput(const Options& options, ProjectOptions& project,
                                      const KeywordDictionary& commandLineDictionary,
                                      FileSystem& files) {
  const std::string name = options.stdinFilePath.empty() ? "-" : options.stdinFilePath;
  std::string currentDirectory;
  CheckIoResult(files.CurrentDirectory(&currentDirectory), name);
  const std::string fullPath = AbsolutePath(currentDirectory, HostPath(name == "-" ? "x" : name));
  const std::size_t settings = project.SettingsFor(fullPath.substr(0, fullPath.rfind('/')));
  const Options& fileOptions = project.settings()[settings].options;
  std::string text;
  if (!ReadStandardInput(&text)) StopOnIoError(kDiskReadError, name);
  if (project.Excludes(settings, fullPath)) {
    if (options.mode == RunMode::InPlace) WriteConsole(text);
    NotePassedOver(name, project.settings()[settings]);
    StopProgram(0);
  }
  KeywordDictionary projectDictionary;
  if (settings != 0) BuildKeywords(projectDictionary, fileOptions.keywords, files);
  const KeywordDictionary& dictionary = settings != 0 ? projectDictionary : commandLineDictionary;
  std::string formatted;
  Refusal refusal;
  // The dialect may come from the extension of the name the text stands for.
  Status status = FormatInMemory(
      text,
      OptionsForFile(fileOptions.format, fileOptions.dialectPerFile, text, options.stdinFilePath),
      dictionary, fileOptions.eol, &formatted, &refusal, fileOptions.lines);
  if (status != 0) {
    if (options.mode == RunMode::InPlace) WriteConsole(text);
    StopOnIoError(status, name);
  }
  bool failed = false;
  if (options.mode == RunMode::InPlace) {
    WriteConsole(formatted);
  } else {
    std::string shown = ChangeShown(options, name, text, formatted);
    if (!shown.empty()) WriteConsole(shown);
    failed = !shown.empty();
  }
  if (refusal.pass != 0) {
    ReportRefusal(name, refusal);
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

  Dictionaries dictionaries;
  dictionaries.push_back(std::make_unique<KeywordDictionary>());
  BuildKeywords(*dictionaries[0], options.keywords, files);
  ProjectOptions project(arguments, options, files);
  if (options.standardInput) FilterStandardInput(options, project, *dictionaries[0], files);

  std::string currentDirectory;
  const std::vector<FileEntry> runList = TakeProjectSettings(
      SelectSources(options.sources, files, &exitState.savedDirectory, &currentDirectory), project,
      dictionaries, files);
  int exitStatus =
      options.mode == RunMode::InPlace
          ? FormatInPlace(runList, options, project, dictionaries, files, currentDirectory)
          : CompareFiles(runList, options, project, dictionaries, files, currentDirectory);

  CheckIoResult(files.ChangeDirectory(exitState.savedDirectory), exitState.savedDirectory);
  StopProgram(exitStatus);
}

}  // namespace kempt
