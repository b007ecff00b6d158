// The built program on a few hundred real files, on one thread and on several: the same
// standard output, exit status and files, whether the run succeeds, shows its changes or
// stops at a file in the middle.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ProgramResult;
using testing::ScratchDirectory;
using Files = std::map<std::string, std::string>;

constexpr std::size_t kFiles = 300;

std::string Name(std::size_t file, const char* extension = ".PAS") {
  char name[32];
  std::snprintf(name, sizeof name, "F%03zu%s", file, extension);
  return name;
}

// Every k-th file of the corpus, up to kFiles of them; the samples when there is no corpus.
std::vector<std::string> RealTexts() {
  std::vector<std::string> texts;
  std::string root = testing::CorpusRoot();
  std::vector<std::string> found = testing::FindPascalFiles(root);
  std::size_t step = found.size() / kFiles + 1;
  for (std::size_t i = 0; i < found.size() && texts.size() < kFiles; i += step) {
    std::string bytes;
    if (testing::ReadFileBytes(root + "/" + found[i], &bytes)) texts.push_back(std::move(bytes));
  }
  if (texts.empty()) {
    std::string bytes;
    if (testing::ReadFileBytes(KEMPT_SAMPLES_DIR "/sample.pas", &bytes)) {
      texts.assign(kFiles, bytes);
    }
  }
  return texts;
}

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = RealTexts();
  return texts;
}

// The texts in one folder, or spread over three folders below "tree".
void WriteTexts(const ScratchDirectory& dir, bool tree) {
  if (tree) {
    for (const char* folder : {"tree", "tree/a", "tree/b", "tree/b/c"}) dir.MakeDirectory(folder);
  }
  const char* folders[] = {"tree/a/", "tree/b/", "tree/b/c/", "tree/"};
  for (std::size_t i = 0; i < Texts().size(); ++i) {
    std::string folder = tree ? folders[i % 4] : "";
    dir.Write(folder + Name(i), Texts()[i]);
  }
}

struct RunResult {
  std::string output;
  std::string errors;
  int exitStatus;
  Files left;
};

RunResult RunOn(bool tree, const std::vector<std::string>& arguments,
                const std::function<void(const ScratchDirectory&)>& prepare = {}) {
  ScratchDirectory dir;
  WriteTexts(dir, tree);
  if (prepare) prepare(dir);
  ProgramResult result = testing::RunKempt(dir.path(), arguments);
  return {testing::NormaliseSeconds(result.output), result.errors, result.exitStatus, dir.Files()};
}

void ExpectSameRun(const RunResult& parallel, const RunResult& sequential,
                   std::source_location where = std::source_location::current()) {
  testing::ExpectSameText(parallel.output, sequential.output, "standard output", where);
  testing::ExpectSameText(parallel.errors, sequential.errors, "standard error", where);
  EXPECT_EQ(parallel.exitStatus, sequential.exitStatus) << "the run at line " << where.line();
  testing::ExpectSameFiles(parallel.left, sequential.left, "files left", where);
}

TEST(CliParallel, EveryNumberOfJobsGivesTheBytesAndReportOfOne) {
  ASSERT_FALSE(Texts().empty());
  struct Case {
    bool tree;
    std::vector<std::string> arguments;
  } cases[] = {
      {false, {"*"}},
      {false, {"-s:60", "*"}},
      {false, {"--eol=keep", "--no-backup", "-k", "*"}},
      {true, {"-s:60", "tree/b", "tree"}},  // tree/b's files once, in the first place
      {false, {"--check", "*"}},
      {false, {"--diff", "-s:60", "*"}},
      {true, {"--diff", "tree"}},
  };

  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> one = c.arguments;
    one.insert(one.begin(), "--jobs=1");
    const RunResult sequential = RunOn(c.tree, one);
    EXPECT_TRUE(sequential.exitStatus == 0 || sequential.exitStatus == 1);
    for (const char* jobs : {"", "--jobs=3"}) {
      SCOPED_TRACE(jobs);
      std::vector<std::string> arguments = c.arguments;
      if (*jobs != '\0') arguments.insert(arguments.begin(), jobs);
      ExpectSameRun(RunOn(c.tree, arguments), sequential);
    }
  }
}

TEST(CliParallel, AFileThatCannotBeReadStopsTheRunThereWhateverTheJobs) {
  // A folder named like a source in the middle of the run: the files before it are
  // formatted and backed up, the run ends with its message, and the files after it, which
  // the workers have formatted into temporary files by then, stay as they were.
  ASSERT_GT(Texts().size(), 200u);
  const std::size_t middle = 150;
  auto folderInTheMiddle = [&](const ScratchDirectory& dir) {
    std::remove(dir.PathOf(Name(middle)).c_str());
    dir.MakeDirectory(Name(middle));
  };
  const RunResult sequential = RunOn(false, {"--jobs=1", "*"}, folderInTheMiddle);
  EXPECT_EQ(sequential.exitStatus, 1);
  const std::string ending = Name(middle) + "\n\nFile access denied\n  " + Name(middle) + "\n";
  ASSERT_GE(sequential.output.size(), ending.size());
  EXPECT_EQ(sequential.output.substr(sequential.output.size() - ending.size()), ending);
  Files expected;
  for (std::size_t i = 0; i < Texts().size(); ++i) {
    if (i < middle) {
      // Formatted and backed up, or left as it was where the proof refused the new text.
      if (sequential.left.count(Name(i, ".BAK")) != 0) {
        expected[Name(i, ".BAK")] = Texts()[i];
        expected[Name(i)] = sequential.left.at(Name(i));
      } else {
        expected[Name(i)] = Texts()[i];
      }
    } else if (i > middle) {
      expected[Name(i)] = Texts()[i];
    }
  }
  expected[Name(middle) + "/"] = "";
  // Nothing but the sources and backups.
  testing::ExpectSameFiles(sequential.left, expected, "files left");
  for (const char* jobs : {"--jobs=2", "--jobs=15"}) {
    SCOPED_TRACE(jobs);
    ExpectSameRun(RunOn(false, {jobs, "*"}, folderInTheMiddle), sequential);
    ExpectSameRun(RunOn(false, {jobs, "-s:60", "*"}, folderInTheMiddle),
                  RunOn(false, {"--jobs=1", "-s:60", "*"}, folderInTheMiddle));
  }
}

TEST(CliParallel, StandardOutputIntoAClosedPipeEndsTheRunWithNoTemporaryFile) {
  // As `kempt src | head` when head has gone: the report lines meet a pipe nobody reads, at
  // some moment with many files in flight. The run ends with 128 + SIGPIPE; every file is
  // formatted with its backup, left as it was by the proof, or untouched, and nothing else
  // is left.
  ASSERT_FALSE(Texts().empty());
  for (const char* jobs : {"--jobs=1", "--jobs=8"}) {
    SCOPED_TRACE(jobs);
    ScratchDirectory dir;
    WriteTexts(dir, false);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int ends[2];
      if (::pipe(ends) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(98);
      ::close(ends[0]);
      ::dup2(ends[1], STDOUT_FILENO);
      testing::ExecKempt({jobs, "*"});
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    Files left = dir.Files();
    for (std::size_t i = 0; i < Texts().size(); ++i) {
      auto backup = left.find(Name(i, ".BAK"));
      if (backup != left.end()) {
        EXPECT_EQ(backup->second, Texts()[i]) << Name(i);
        left.erase(backup);
      } else {
        EXPECT_EQ(left[Name(i)], Texts()[i]) << Name(i);
      }
      left.erase(Name(i));
    }
    EXPECT_TRUE(left.empty()) << left.size() << " other files, the first " << left.begin()->first;
  }
}

}  // namespace
}  // namespace kempt
