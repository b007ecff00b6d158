#include "shell/ordered_run.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/interruption.h"
#include "shell/messages.h"
#include "shell/ordered_pool.h"

namespace kempt {
namespace {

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

// The files a parallel run has in flight at most: in place, only the text being formatted
// is held in memory; otherwise every result waits in memory until it is shown.
int WindowOf(int threads, bool inPlace) {
  if (!inPlace) return threads * kFilesPerThread;
  return std::max(threads * kFilesPerThread,
                  std::min(threads * kFilesPerThreadInPlace, kMaxFilesInFlight));
}

Status EnterDirectoryOf(const FileEntry& entry, FileSystem& files, std::string* current) {
  if (entry.directory == *current) return 0;
  Status status = files.ChangeDirectory(entry.directory);
  if (status == 0) *current = entry.directory;
  return status;
}

std::string FullPathOf(const FileEntry& entry) {
  return entry.directory + "/" + entry.name;
}

}  // namespace

int ThreadCount(const Options& options, std::size_t files) {
  long jobs = options.jobs;
  if (jobs == 0) jobs = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (jobs < 1) jobs = 1;
  if (jobs > kMaxThreads) jobs = kMaxThreads;
  if (static_cast<std::size_t>(jobs) > files) jobs = static_cast<long>(files);
  return static_cast<int>(jobs);
}

int FirstTemporaryFor(std::size_t i, int threads) {
  if (threads <= 1) return 0;
  const std::size_t window = static_cast<std::size_t>(WindowOf(threads, true));
  return static_cast<int>(i % window) * kNamesPerFile;
}

void RunInOrder(const std::vector<FileEntry>& runList, int threads, bool inPlace, FileSystem& files,
                std::string currentDirectory, const RunSteps& steps) {
  std::vector<std::string> paths;
  paths.reserve(runList.size());
  for (const FileEntry& entry : runList) paths.push_back(FullPathOf(entry));
  std::vector<Status> statuses(runList.size());
  std::unique_ptr<OrderedPool> pool;
  // The message names the file as the run's list gives it.
  auto stopOnFailure = [&](Status status, std::string_view subject) {
    if (status == 0) return;
    if (pool) pool->Stop();
    if (steps.drop) steps.drop();
    StopOnIoError(status, subject);
  };

  if (threads > 1) {
    PoolLimits limits{threads, WindowOf(threads, inPlace), kBytesInFlight, kLargeFileSize,
                      !inPlace};
    pool = std::make_unique<OrderedPool>(runList.size(), limits, [&](std::size_t i) {
      statuses[i] = steps.work(i, paths[i], [&](std::int64_t size) { pool->Admit(i, size); });
    });
    pool->Start();
    if (inPlace) {
      for (std::size_t i = 0; i < runList.size(); ++i) {
        const std::int64_t size = files.SizeHint(paths[i]);
        if (size >= kStartEarlySize && size <= kLargeFileSize) pool->StartEarly(i);
      }
    }
  }

  for (std::size_t i = 0; i < runList.size(); ++i) {
    const std::string& subject = runList[i].path;
    std::string pendingSubject = subject;
    Status entered =
        TakeIoResult(EnterDirectoryOf(runList[i], files, &currentDirectory), &pendingSubject);
    stopOnFailure(entered, pendingSubject);
    if (steps.start) steps.start(i);
    if (pool) {
      pool->WaitFor(i);
    } else {
      statuses[i] = steps.work(i, paths[i], {});
    }
    stopOnFailure(statuses[i], subject);
    stopOnFailure(steps.finish(i), subject);
    if (pool) pool->Release(i);
  }
}

}  // namespace kempt
