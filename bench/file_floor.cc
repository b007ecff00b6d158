// The floor of an in-place run: the file operations of a run of kempt around a byte loop
// that touches every byte once and writes the source back unchanged. Whatever kempt spends
// beyond this program's time is the engine or a system call the job does not need.
//
//   kempt_floor [-r] [-j N] WILDCARD
//
// The files are chosen as kempt chooses them: the wildcard is upper-cased and split like
// kempt's source specification (a directory part, then the pattern; no extension, ".*" and
// ".???" mean ".PAS"), matched without regard to letter case, and taken in ascending order
// of their upper-cased names. A name with an extension kempt refuses ends the run before any
// file is touched. Like kempt, the program prints each name and a report line with the
// sizes, and ends at the first failure; it then removes the temporary files it made and
// exits with status 1.
//
// Per run: one chdir into the directory part, one opendir/getdents/closedir (no stat per
// entry: the size comes from the fstat of the opened file).
// Per file, in this order:
//   1. open(source, O_RDONLY), fstat
//   2. read until end of file (two reads for a file that did not change since the fstat)
//   3. close(source)
//   4. count the line feeds: the byte loop
//   5. open(temporary, O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW, 0600), write the bytes,
//      fchown (only when the source's owner or group is not the process's), fchmod to the
//      source's permission bits, close
//   6. commit: link(source, backup temporary), rename(backup temporary, backup),
//      rename(temporary, source)
// That is 12 system calls for a file that needs no fchown. The report line uses the sizes
// already known.
// With -r (read only) only steps 1 to 4 are made: the floor of a run over files that are
// formatted already, which kempt reads and leaves as they are (5 system calls a file). With -j N (N
// > 1, and no more than there are files), N threads do steps 1 to 5 for different files at the same
// time, at most 4 N files ahead of the last commit; the main thread does step 6 file by file in
// ascending order and prints the report lines as it commits. When a file fails, no later file is
// committed.
//
// Temporary names are "KF<n>.$$$" (the file) and "KB<n>.$$$" (the backup), n the file's
// place in the run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_names.h"
#include "platform/posix_file_system.h"
#include "shell/source_selection.h"

namespace {

struct Job {
  std::string name;
  std::string temporary;
  std::string backupTemporary;
  std::string backup;
  std::int64_t size = 0;
  bool ready = false;
  bool temporaryMade = false;
  std::string failure;  // empty when the file was prepared
};

std::string Failure(const char* step, const std::string& name) {
  return std::string(step) + " " + name + ": " + std::strerror(errno);
}

bool ReadWhole(int fd, std::vector<char>& buffer, std::size_t expected, std::size_t* length) {
  buffer.resize(expected + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    ssize_t count = ::read(fd, buffer.data() + used, buffer.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  *length = used;
  return true;
}

bool readOnly = false;  // -r: steps 1 to 4 only

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t count = ::write(fd, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// Steps 1 to 5: the source read whole, touched, and written to its temporary file. Adds the
// line feeds to `lines`.
void Prepare(Job& job, std::vector<char>& buffer, std::uint64_t* lines) {
  int in = ::open(job.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    job.failure = Failure("open", job.name);
    return;
  }
  struct stat info;
  std::size_t length = 0;
  if (::fstat(in, &info) != 0 ||
      !ReadWhole(in, buffer, static_cast<std::size_t>(info.st_size), &length)) {
    job.failure = Failure("read", job.name);
    ::close(in);
    return;
  }
  ::close(in);
  job.size = static_cast<std::int64_t>(length);

  std::uint64_t lineFeeds = 0;
  for (std::size_t i = 0; i < length; ++i) lineFeeds += buffer[i] == '\n';
  *lines += lineFeeds;
  if (readOnly) return;

  int out =
      ::open(job.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    job.failure = Failure("create", job.temporary);
    return;
  }
  job.temporaryMade = true;
  bool written = WriteAll(out, buffer.data(), length);
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  if (written && (info.st_uid != user || info.st_gid != group)) {
    written = ::fchown(out, info.st_uid, info.st_gid) == 0;
  }
  if (written) written = ::fchmod(out, info.st_mode & 07777) == 0;
  if (::close(out) != 0) written = false;
  if (!written) job.failure = Failure("write", job.temporary);
}

// Step 6: the old text becomes the backup, the temporary file the source.
bool Commit(const Job& job, std::string* failure) {
  if (readOnly) return true;
  if (::link(job.name.c_str(), job.backupTemporary.c_str()) != 0) {
    *failure = Failure("link", job.backupTemporary);
    return false;
  }
  if (::rename(job.backupTemporary.c_str(), job.backup.c_str()) != 0) {
    *failure = Failure("rename", job.backup);
    ::unlink(job.backupTemporary.c_str());
    return false;
  }
  if (::rename(job.temporary.c_str(), job.name.c_str()) != 0) {
    *failure = Failure("rename", job.name);
    return false;
  }
  return true;
}

void Report(const Job& job) {
  std::printf("%s\n  (from %lld Bytes to %lld Bytes in 0.0 seconds)\n", job.name.c_str(),
              static_cast<long long>(job.size), static_cast<long long>(job.size));
}

std::vector<Job> SelectFiles(const std::string& pattern) {
  std::vector<Job> jobs;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) {
    std::perror("kempt_floor: opendir");
    std::exit(1);
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !kempt::MatchesPattern(pattern, name)) continue;
    if (kempt::HasExcludedExtension(name)) {
      std::fprintf(stderr, "kempt_floor: refused: %s\n", name.c_str());
      std::exit(1);
    }
    Job job;
    job.name = name;
    jobs.push_back(std::move(job));
  }
  ::closedir(dir);
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    std::string upperA = kempt::UpperCaseName(a.name);
    std::string upperB = kempt::UpperCaseName(b.name);
    return upperA != upperB ? upperA < upperB : a.name < b.name;
  });
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].temporary = "KF" + std::to_string(i) + ".$$$";
    jobs[i].backupTemporary = "KB" + std::to_string(i) + ".$$$";
    jobs[i].backup = jobs[i].name.substr(0, jobs[i].name.rfind('.')) + ".BAK";
  }
  return jobs;
}

// Ends the run at the failure of jobs[failed]: no later file is committed, and every
// temporary file already made is removed.
[[noreturn]] void Fail(std::vector<Job>& jobs, std::size_t failed, const std::string& failure) {
  for (std::size_t i = failed; i < jobs.size(); ++i) {
    if (jobs[i].temporaryMade) ::unlink(jobs[i].temporary.c_str());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "kempt_floor: %s\n", failure.c_str());
  std::exit(1);
}

std::uint64_t RunSequential(std::vector<Job>& jobs) {
  std::vector<char> buffer;
  std::uint64_t lines = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::string failure;
    Prepare(jobs[i], buffer, &lines);
    if (!jobs[i].failure.empty()) Fail(jobs, i, jobs[i].failure);
    if (!Commit(jobs[i], &failure)) Fail(jobs, i, failure);
    Report(jobs[i]);
  }
  return lines;
}

struct Pool {
  std::mutex mutex;
  std::condition_variable prepared;  // a file is ready to commit: wakes the main thread
  std::condition_variable advanced;  // a file was committed: wakes a waiting worker
  std::size_t committed = 0;         // files committed so far, in order
  std::size_t next = 0;              // the next file a worker takes
  bool stopping = false;
  std::atomic<std::uint64_t> lines{0};
};

void Work(std::vector<Job>& jobs, Pool& pool, std::size_t window) {
  std::vector<char> buffer;
  std::uint64_t lines = 0;
  for (;;) {
    std::size_t i;
    {
      std::unique_lock lock(pool.mutex);
      pool.advanced.wait(lock, [&] {
        return pool.stopping || pool.next >= jobs.size() || pool.next < pool.committed + window;
      });
      if (pool.stopping || pool.next >= jobs.size()) break;
      i = pool.next++;
    }
    Prepare(jobs[i], buffer, &lines);
    {
      std::lock_guard lock(pool.mutex);
      jobs[i].ready = true;
    }
    pool.prepared.notify_one();
  }
  pool.lines += lines;
}

std::uint64_t RunParallel(std::vector<Job>& jobs, std::size_t threads) {
  Pool pool;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back(Work, std::ref(jobs), std::ref(pool), 4 * threads);
  }
  auto stop = [&] {
    {
      std::lock_guard lock(pool.mutex);
      pool.stopping = true;
    }
    pool.advanced.notify_all();
    for (std::thread& worker : workers) worker.join();
  };
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    {
      std::unique_lock lock(pool.mutex);
      pool.prepared.wait(lock, [&] { return jobs[i].ready; });
    }
    std::string failure = jobs[i].failure;
    if (failure.empty()) Commit(jobs[i], &failure);
    if (!failure.empty()) {
      stop();
      Fail(jobs, i, failure);
    }
    Report(jobs[i]);
    {
      std::lock_guard lock(pool.mutex);
      pool.committed = i + 1;
    }
    pool.advanced.notify_one();
  }
  stop();
  return pool.lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t threads = 1;
  int argument = 1;
  if (argument < argc && std::strcmp(argv[argument], "-r") == 0) {
    readOnly = true;
    ++argument;
  }
  if (argument + 1 < argc && std::strcmp(argv[argument], "-j") == 0) {
    threads = std::strtoul(argv[argument + 1], nullptr, 10);
    argument += 2;
  }
  if (argument + 1 != argc || threads == 0) {
    std::fprintf(stderr, "usage: kempt_floor [-r] [-j N] WILDCARD\n");
    return 2;
  }
  kempt::SourceParts parts = kempt::SplitSourceSpec(kempt::UpperCaseName(argv[argument]));
  std::string directory = kempt::ResolveLetterCase(kempt::HostPath(parts.directory));
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    std::perror("kempt_floor: chdir");
    return 1;
  }
  std::vector<Job> jobs = SelectFiles(parts.baseName + parts.extension);
  if (jobs.empty()) {
    std::fprintf(stderr, "kempt_floor: no file matches\n");
    return 1;
  }
  threads = std::min(threads, jobs.size());  // no thread without a file to take
  std::uint64_t lines = threads == 1 ? RunSequential(jobs) : RunParallel(jobs, threads);
  std::fflush(stdout);
  std::fprintf(stderr, "kempt_floor: %zu files, %llu lines\n", jobs.size(),
               static_cast<unsigned long long>(lines));
  return 0;
}
