#include "shell/program_run.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <functional>
#include <memory>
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
#include "shell/ordered_pool.h"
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

Status EnterDirectoryOf(const FileEntry& entry, FileSystem& files, std::string* current) {
  if (entry.directory == *current) return 0;
  Status status = files.ChangeDirectory(entry.directory);
  if (status == 0) *current = entry.directory;
  return status;
}

// What a parallel run may have in flight: files started and not yet committed or shown,
// and the bytes of the texts held in memory meanwhile, no more than 12 MB (a few copies of
// each are kept while it is formatted and proved); one file, however large, is always let
// through. A file rewritten in place waits for its commit in its temporary file, holding no
// text in memory, so the in-place run lets the workers run further ahead: a large file
// then starts well before the commits reach it, while the small ones before it are
// committed, and the commits wait for it less.
constexpr int kFilesPerThread = 4;
constexpr int kFilesPerThreadInPlace = 16;
constexpr int kMaxThreads = kMaxFilesInFlight / kFilesPerThread;
constexpr std::int64_t kBytesInFlight = 16 * 1024 * 1024;
// A file of this size or more (and not so large that it is formatted alone) is started
// before the files ahead of it in a parallel run in place: it takes longer to format and
// prove than the commits of all the files the workers may run ahead by, so started in its
// turn it would keep the commits waiting while the workers idle.
constexpr std::int64_t kStartEarlySize = 1024 * 1024;
// Each file in flight tries its own four temporary names first (three passes and the
// backup's spare name).
constexpr int kNamesPerFile = 4;

// The number of threads a run uses for `runList`: --jobs, or every online core; never more
// than there are files.
int ThreadCount(const Options& options, std::size_t files) {
  long jobs = options.jobs;
  if (jobs == 0) jobs = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (jobs < 1) jobs = 1;
  if (jobs > kMaxThreads) jobs = kMaxThreads;
  if (static_cast<std::size_t>(jobs) > files) jobs = static_cast<long>(files);
  return static_cast<int>(jobs);
}

// The name a worker opens a file by: the plain name while the file lies in the directory
// that is current at the start and every earlier file did too (the program keeps that
// directory current until it commits a file of another one), otherwise the full path.
std::vector<std::string> NamesForWorkers(const std::vector<FileEntry>& runList,
                                         const std::string& currentDirectory) {
  std::vector<std::string> names;
  names.reserve(runList.size());
  bool stillHere = true;
  for (const FileEntry& entry : runList) {
    stillHere = stillHere && entry.directory == currentDirectory;
    names.push_back(stillHere ? entry.name : entry.directory + "/" + entry.name);
  }
  return names;
}

// The files a parallel run has in flight at most: in place, only the text being formatted
// is held in memory; otherwise every result waits in memory until it is shown.
int WindowOf(int threads, bool inPlace) {
  if (!inPlace) return threads * kFilesPerThread;
  return std::max(threads * kFilesPerThread,
                  std::min(threads * kFilesPerThreadInPlace, kMaxFilesInFlight));
}

std::unique_ptr<OrderedPool> StartPool(std::size_t files, int threads, bool inPlace,
                                       std::function<void(std::size_t)> work) {
  PoolLimits limits{threads, WindowOf(threads, inPlace), kBytesInFlight, kLargeFileSize, !inPlace};
  return std::make_unique<OrderedPool>(files, limits, std::move(work));
}

// Ends the run with `status` unless it is 0; the workers are stopped first, and the files
// they prepared and nobody committed are removed with their temporary files.
void StopOnFailure(Status status, std::unique_ptr<OrderedPool>& pool,
                   std::vector<PreparedFile>* prepared = nullptr) {
  if (status == 0) return;
  if (pool) pool->Stop();
  if (prepared != nullptr) prepared->clear();
  lastIoError = status;
  ReportAndStop(MessageKind::PendingError);
}

// Enters the directory of `entry`, as CheckIoResult would; the workers are stopped first
// when that ends the run.
void EnterDirectoryOrStop(const FileEntry& entry, FileSystem& files, std::string* current,
                          std::unique_ptr<OrderedPool>& pool,
                          std::vector<PreparedFile>* prepared = nullptr) {
  Status status = EnterDirectoryOf(entry, files, current);
  if (status != 0 && pool) {
    pool->Stop();
    if (prepared != nullptr) prepared->clear();
  }
  CheckIoResult(status);
}

WriteOptions WriteOptionsFor(const Options& options) {
  WriteOptions write;
  write.keepBackup = !options.noBackup;
  write.eol = options.eol;
  return write;
}

// Rewrites each file in place and reports it; returns the exit status. With more than one
// thread the files are read and formatted into their temporary files on worker threads,
// ahead of the run; this thread still takes them in order and makes each one's backup and
// final rename only when every earlier file has succeeded, so that what the run prints and
// leaves behind is what a run on one thread prints and leaves.
int FormatInPlace(const std::vector<FileEntry>& runList, const Options& options,
                  const KeywordDictionary& dictionary, FileSystem& files,
                  std::string currentDirectory) {
  const WriteOptions write = WriteOptionsFor(options);
  const int threads = ThreadCount(options, runList.size());
  struct Prepared {
    Status status = 0;
    double seconds = 0;
  };
  std::vector<PreparedFile> prepared(threads > 1 ? runList.size() : 0);
  std::vector<Prepared> outcomes(prepared.size());
  const std::vector<std::string> names = NamesForWorkers(runList, currentDirectory);
  const int window = WindowOf(threads, true);
  std::unique_ptr<OrderedPool> pool;
  if (threads > 1) {
    pool = StartPool(runList.size(), threads, true, [&](std::size_t i) {
      double start = TimeOfDaySeconds(files);
      int firstName = static_cast<int>(i % static_cast<std::size_t>(window)) * kNamesPerFile;
      outcomes[i].status =
          PrepareFile(files, names[i], options.format, dictionary, write, firstName, &prepared[i],
                      [&](std::int64_t size) { pool->Admit(i, size); });
      if (outcomes[i].status != 0) prepared[i] = PreparedFile();
      outcomes[i].seconds = TimeOfDaySeconds(files) - start;
    });
    pool->Start();
    for (std::size_t i = 0; i < runList.size(); ++i) {
      const std::int64_t size = files.SizeHint(names[i]);
      if (size >= kStartEarlySize && size <= kLargeFileSize) pool->StartEarly(i);
    }
  }

  bool anyLeft = false;
  if (!options.quiet) WriteConsoleLine("");
  for (std::size_t i = 0; i < runList.size(); ++i) {
    const FileEntry& entry = runList[i];
    EnterDirectoryOrStop(entry, files, &currentDirectory, pool, &prepared);
    if (!options.quiet) WriteConsoleLine(entry.shownName);
    double startTime = TimeOfDaySeconds(files);
    FileReport report;
    double workerSeconds = 0;
    if (!pool) {
      StopOnFailure(FormatFile(files, entry.name, options.format, dictionary, &report, write), pool,
                    &prepared);
    } else {
      pool->WaitFor(i);
      StopOnFailure(outcomes[i].status, pool, &prepared);
      workerSeconds = outcomes[i].seconds;
      startTime = TimeOfDaySeconds(files);
      StopOnFailure(CommitFile(files, prepared[i], write, &report), pool, &prepared);
      prepared[i] = PreparedFile();
    }
    if (pool) pool->Release(i);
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
    if (!options.quiet) {
      WriteConsoleLine(
          ReportLine(report.sizeBefore, report.size, workerSeconds + endTime - startTime));
    }
  }
  return anyLeft ? 1 : 0;
}

// Writes the result of --check or --diff for one text; empty when formatting leaves it as
// it is.
std::string ChangeShown(const Options& options, std::string_view path, std::string_view text,
                        std::string_view formatted) {
  if (formatted == text) return "";
  if (options.mode == RunMode::Check) return std::string(path) + "\n";
  return UnifiedDiff(path, text, formatted);
}

// --check or --diff for one file: what it prints.
Status CompareFile(FileSystem& files, const std::string& name, const std::string& path,
                   const Options& options, const KeywordDictionary& dictionary, std::string* shown,
                   Refusal* refusal, const OpenedFile& opened = {}) {
  std::string text;
  if (Status status = ReadWholeFile(files, name, &text, opened)) return status;
  std::string formatted;
  if (Status status =
          FormatInMemory(text, options.format, dictionary, options.eol, &formatted, refusal)) {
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
                 std::string currentDirectory) {
  const int threads = ThreadCount(options, runList.size());
  struct Compared {
    Status status = 0;
    std::string shown;
    Refusal refusal;
  };
  std::vector<Compared> compared(runList.size());
  const std::vector<std::string> names = NamesForWorkers(runList, currentDirectory);
  std::unique_ptr<OrderedPool> pool;
  if (threads > 1) {
    pool = StartPool(runList.size(), threads, false, [&](std::size_t i) {
      compared[i].status =
          CompareFile(files, names[i], runList[i].path, options, dictionary, &compared[i].shown,
                      &compared[i].refusal, [&](std::int64_t size) { pool->Admit(i, size); });
    });
    pool->Start();
  }
  bool anyFailed = false;
  for (std::size_t i = 0; i < runList.size(); ++i) {
    const FileEntry& entry = runList[i];
    EnterDirectoryOrStop(entry, files, &currentDirectory, pool);
    if (pool) {
      pool->WaitFor(i);
    } else {
      compared[i].status = CompareFile(files, entry.name, entry.path, options, dictionary,
                                       &compared[i].shown, &compared[i].refusal);
    }
    StopOnFailure(compared[i].status, pool);
    if (!compared[i].shown.empty()) WriteConsole(compared[i].shown);
    anyFailed |= !compared[i].shown.empty();
    if (compared[i].refusal.pass != 0) {
      ReportRefusal(entry.path, compared[i].refusal);
      anyFailed = true;
    }
    compared[i] = Compared();
    if (pool) pool->Release(i);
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
