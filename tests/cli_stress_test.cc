// Many runs of the built program side by side in one folder: some on the same files at
// once, some stopped by a signal at a random moment. Whatever the timing, no file may go
// missing or change its program, and only a run killed outright may leave a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "support/corpus.h"
#include "support/shell_harness.h"
#include "support/test_text.h"
#include "support/token_listing.h"

namespace kempt {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

constexpr std::size_t kFiles = 300;
constexpr std::size_t kParallel = 12;

struct Job {
  std::size_t file;
  bool wrap;       // -s:60: three passes
  int signal = 0;  // sent after `delayMicroseconds`, 0 for none
  int delayMicroseconds = 0;
  pid_t pid = 0;
  int status = 0;
};

std::string FileName(std::size_t file) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03zu.PAS", file);
  return name;
}

// What a run writes: a source without CR as Unix text, read in the dialect it shows.
std::string Formatted(const std::string& text, bool wrap) {
  FormatOptions options;
  options.dialect = ChooseDialect(text, "F000.PAS");
  if (wrap) options.lineLength = 60;
  std::string formatted = testing::AfterPasses(text, options, PassCount(options));
  return text.find('\r') == std::string::npos ? testing::UnixTextOf(formatted) : formatted;
}

// Empty when `after` has the program of `before`, otherwise the first difference.
std::string ProgramChange(const std::string& before, const std::string& after) {
  testing::TokenRules rules;
  rules.wrapAllowances = true;
  rules.dialect = ChooseDialect(before, FileName(0));
  testing::MeaningResult result = testing::CompareMeaning(
      testing::UpToEndOfFileMark(before), testing::WithoutTrailingEndOfFileMarks(after), rules);
  return result.verdict == testing::MeaningVerdict::Same ? "" : result.detail + " ";
}

bool SameProgram(const std::string& before, const std::string& after) {
  return ProgramChange(before, after).empty();
}

struct StressText {
  std::string text;
  std::string formatted[2];  // without and with -s:60
};

// Real programs whose formatting keeps their tokens: from the corpus when it is there,
// else the samples and fixtures, copied as often as needed.
std::vector<StressText> StressTexts() {
  std::vector<std::string> candidates;
  std::string root = testing::CorpusRoot();
  std::vector<std::string> found = testing::FindPascalFiles(root);
  for (std::size_t i = 0; i < found.size() && candidates.size() < kFiles + kFiles / 4; i += 7) {
    std::string bytes;
    if (testing::ReadFileBytes(root + "/" + found[i], &bytes) && bytes.size() > 500 &&
        bytes.size() < 20000) {
      candidates.push_back(std::move(bytes));
    }
  }
  if (candidates.empty()) {
    for (const char* path :
         {KEMPT_SAMPLES_DIR "/sample.pas", KEMPT_FIXTURES_DIR "/wrap/hazards.pas"}) {
      std::string bytes;
      if (testing::ReadFileBytes(path, &bytes)) candidates.push_back(std::move(bytes));
    }
  }
  std::vector<StressText> texts;
  for (std::string& text : candidates) {
    StressText entry{text, {Formatted(text, false), Formatted(text, true)}};
    // Texts that formatting changes, so that every run writes its file.
    if (SameProgram(text, entry.formatted[0]) && SameProgram(text, entry.formatted[1]) &&
        entry.formatted[0] != text && entry.formatted[1] != text) {
      texts.push_back(std::move(entry));
    }
  }
  std::vector<StressText> chosen;
  for (std::size_t i = 0; !texts.empty() && chosen.size() < kFiles; ++i) {
    chosen.push_back(texts[i % texts.size()]);
  }
  return chosen;
}

// The jobs, grouped by file so that the runs on one file start close together.
std::vector<Job> StressJobs(std::mt19937& random) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  std::vector<std::vector<Job>> groups;
  for (std::size_t file = 0; file < kFiles; ++file) {
    bool wrap = file % 3 == 0;
    std::vector<Job> group = {{file, wrap}};
    if (file % 8 == 0) group.insert(group.end(), {{file, wrap}, {file, !wrap}, {file, wrap}});
    if (file % 10 == 5) {
      Job killed{file, wrap};
      killed.signal = signals[random() % 4];
      killed.delayMicroseconds = static_cast<int>(random() % 4000);
      group.push_back(killed);
    }
    groups.push_back(std::move(group));
  }
  std::shuffle(groups.begin(), groups.end(), random);
  std::vector<Job> jobs;
  for (const auto& group : groups) jobs.insert(jobs.end(), group.begin(), group.end());
  return jobs;
}

pid_t Start(const std::string& directory, const std::string& output, const Job& job) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(directory.c_str()) != 0) ::_exit(98);
  int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 1);
  std::vector<std::string> arguments;
  if (job.wrap) arguments.push_back("-s:60");
  arguments.push_back(FileName(job.file));
  testing::ExecKempt(arguments);
}

// Runs every job, at most kParallel at a time, and sends each signal on time.
void RunAll(const std::string& directory, const ScratchDirectory& outputs, std::vector<Job>& jobs) {
  using Clock = std::chrono::steady_clock;
  struct Running {
    std::size_t job;
    Clock::time_point signalAt;
    bool signalled;
  };
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && running.size() < kParallel) {
      jobs[next].pid = Start(directory, outputs.PathOf(std::to_string(next)), jobs[next]);
      ASSERT_GT(jobs[next].pid, 0);
      running.push_back({next,
                         Clock::now() + std::chrono::microseconds(jobs[next].delayMicroseconds),
                         jobs[next].signal == 0});
      ++next;
    }
    for (std::size_t i = 0; i < running.size();) {
      Job& job = jobs[running[i].job];
      if (!running[i].signalled && Clock::now() >= running[i].signalAt) {
        ::kill(job.pid, job.signal);
        running[i].signalled = true;
      }
      if (::waitpid(job.pid, &job.status, WNOHANG) == job.pid) {
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    timespec pause = {0, 100000};
    ::nanosleep(&pause, nullptr);
  }
}

TEST(CliStress, ParallelRunsInOneFolderLoseNothing) {
  const std::vector<StressText> texts = StressTexts();
  ASSERT_EQ(texts.size(), kFiles);
  ScratchDirectory dir;
  for (std::size_t file = 0; file < kFiles; ++file) dir.Write(FileName(file), texts[file].text);
  // Temporary files of runs long gone: never to be touched.
  dir.Write("KEMPT.$$$", "stale");
  dir.Write("KEMPT.005", "stale too");
  struct stat staleBefore;
  ASSERT_EQ(::stat(dir.PathOf("KEMPT.$$$").c_str(), &staleBefore), 0);

  std::mt19937 random(20240611);
  std::vector<Job> jobs = StressJobs(random);
  std::vector<int> runsOf(kFiles, 0);
  std::vector<bool> killedOn(kFiles, false);
  for (const Job& job : jobs) {
    ++runsOf[job.file];
    if (job.signal != 0) killedOn[job.file] = true;
  }
  auto started = std::chrono::steady_clock::now();
  ScratchDirectory outputs;
  RunAll(dir.path(), outputs, jobs);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  int killedOutright = 0;
  int interrupted = 0;
  for (std::size_t number = 0; number < jobs.size(); ++number) {
    const Job& job = jobs[number];
    SCOPED_TRACE(FileName(job.file) + (job.wrap ? " -s:60" : "") + ", said:\n" +
                 outputs.Read(std::to_string(number)));
    if (job.signal == 0) {
      ASSERT_TRUE(WIFEXITED(job.status));
      // 1 only where another run replaced the file first.
      if (runsOf[job.file] == 1) {
        EXPECT_EQ(WEXITSTATUS(job.status), 0);
      }
      EXPECT_LE(WEXITSTATUS(job.status), 1);
    } else if (WIFSIGNALED(job.status)) {
      ++killedOutright;  // SIGKILL, or a signal before the handler was in place
    } else {
      ASSERT_TRUE(WIFEXITED(job.status));
      int status = WEXITSTATUS(job.status);
      if (status > 1) ++interrupted;
      EXPECT_TRUE(status <= 1 || status == 128 + job.signal) << status;
    }
  }

  int leftovers = 0;
  std::map<std::string, std::string> files = dir.Files();
  for (const auto& [name, bytes] : files) {
    if (name.rfind("KEMPT.", 0) == 0) {
      if (name != "KEMPT.$$$" && name != "KEMPT.005") ++leftovers;
      continue;
    }
    EXPECT_TRUE(name.size() == 8 && name[0] == 'F' &&
                (name.ends_with(".PAS") || name.ends_with(".BAK")))
        << name;
  }
  EXPECT_EQ(files["KEMPT.$$$"], "stale");
  EXPECT_EQ(files["KEMPT.005"], "stale too");
  struct stat staleAfter;
  ASSERT_EQ(::stat(dir.PathOf("KEMPT.$$$").c_str(), &staleAfter), 0);
  EXPECT_EQ(staleAfter.st_ino, staleBefore.st_ino);
  EXPECT_LE(leftovers, 2 * killedOutright) << "only a run killed outright leaves a file";

  for (std::size_t file = 0; file < kFiles; ++file) {
    if (::testing::Test::HasFailure()) break;
    std::string name = FileName(file);
    std::string backup = name.substr(0, 4) + ".BAK";
    SCOPED_TRACE(name);
    ASSERT_EQ(files.count(name), 1u) << "missing";
    const std::string& text = texts[file].text;
    EXPECT_EQ(ProgramChange(text, files[name]), "");
    if (files.count(backup)) {
      EXPECT_EQ(ProgramChange(text, files[backup]), "") << testing::ShowBytes(files[backup], 300);
    }
    if (runsOf[file] == 1) {
      EXPECT_EQ(files[name], texts[file].formatted[file % 3 == 0]);
      EXPECT_EQ(files[backup], text);
    } else if (!killedOn[file]) {
      // Runs at once: the original stays in the backup unless one run began after another
      // had ended; the file holds some run's result.
      EXPECT_TRUE(files.count(backup));
      EXPECT_NE(files[name], text);
    }
  }
  std::printf(
      "%zu runs (%d interrupted, %d killed outright) over %zu files in %.1f s, "
      "%d temporary files left by killed runs\n",
      jobs.size(), interrupted, killedOutright, kFiles, seconds, leftovers);
}

}  // namespace
}  // namespace kempt
