#include "shell/ordered_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ScratchDirectory;
using testing::Visible;

// Six files in two folders, as the source selection lists them.
std::vector<FileEntry> RunListIn(const ScratchDirectory& dir) {
  dir.MakeDirectory("one");
  dir.MakeDirectory("two");
  const std::string here = std::filesystem::canonical(dir.path()).string();
  std::vector<FileEntry> runList;
  for (const char* path :
       {"one/A.PAS", "one/B.PAS", "two/C.PAS", "two/D.PAS", "one/E.PAS", "one/F.PAS"}) {
    dir.Write(path, path);
    std::string name = std::string(path).substr(4);
    runList.push_back(
        {name, kSizeNotRead, here + "/" + std::string(path).substr(0, 3), name, path});
  }
  return runList;
}

std::string CurrentDirectory() {
  return std::filesystem::current_path().string();
}

// Every file's work gets its full path, whatever the current directory, and every file's
// turn comes in the order of the list with its folder current, on one thread or several.
TEST(RunInOrder, TakesTheFilesInOrderAndTheWorkByFullPaths) {
  ScratchDirectory dir;
  const std::vector<FileEntry> runList = RunListIn(dir);
  for (int threads : {1, 3, 6}) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads" + (inPlace ? ", in place" : ""));
      testing::CurrentDirectoryScope inside(dir.path());
      PosixFileSystem files;
      std::mutex mutex;
      std::vector<std::string> read(runList.size());
      std::vector<std::string> turns;
      RunSteps steps;
      steps.work = [&](std::size_t i, const std::string& path, const OpenedFile&) {
        std::lock_guard<std::mutex> lock(mutex);
        read[i] = path;
        return Status{0};
      };
      steps.start = [&](std::size_t i) { turns.push_back("start " + runList[i].path); };
      steps.finish = [&](std::size_t i) {
        turns.push_back("finish " + runList[i].path + " in " +
                        CurrentDirectory().substr(CurrentDirectory().rfind('/') + 1) + ", read " +
                        std::to_string(!read[i].empty()));
        return Status{0};
      };
      RunInOrder(runList, threads, inPlace, files, CurrentDirectory(), steps);
      std::vector<std::string> expectedTurns;
      for (const FileEntry& entry : runList) {
        expectedTurns.push_back("start " + entry.path);
        expectedTurns.push_back("finish " + entry.path + " in " + entry.path.substr(0, 3) +
                                ", read 1");
      }
      EXPECT_EQ(turns, expectedTurns);
      for (std::size_t i = 0; i < runList.size(); ++i) {
        EXPECT_EQ(read[i], runList[i].directory + "/" + runList[i].name);
      }
    }
  }
}

// A failing step ends the run at its file's turn: later files are not finished, what the
// work left is dropped, and the message is the last thing printed.
TEST(RunInOrder, AFailureEndsTheRunAtItsTurn) {
  struct Case {
    const char* what;
    std::size_t failingWork;
    std::size_t failingFinish;
    std::string output;
  } cases[] = {
      // The message names the file as the run list gives it.
      {"work", 2, 99, "finish A.PAS\nfinish B.PAS\ndrop\n\nFile access denied\n  two/C.PAS\n"},
      {"finish", 99, 1, "finish A.PAS\nfinish B.PAS\ndrop\n\nDrive not ready\n  one/B.PAS\n"},
  };
  ScratchDirectory dir;
  const std::vector<FileEntry> runList = RunListIn(dir);
  for (const Case& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      testing::ProgramResult result = testing::RunInChild(dir.path(), [&] {
        PosixFileSystem files;
        RunSteps steps;
        steps.work = [&](std::size_t i, const std::string&, const OpenedFile&) {
          return i == c.failingWork ? Status{5} : Status{0};
        };
        steps.finish = [&](std::size_t i) {
          std::printf("finish %s\n", runList[i].name.c_str());
          return i == c.failingFinish ? Status{152} : Status{0};
        };
        steps.drop = [] { std::printf("drop\n"); };
        RunInOrder(runList, threads, true, files, CurrentDirectory(), steps);
      });
      EXPECT_EQ(Visible(result.output), Visible(c.output));
      EXPECT_EQ(result.exitStatus, 1);
    }
  }
}

TEST(FirstTemporaryFor, FilesInFlightTryNamesOfTheirOwnFirst) {
  EXPECT_EQ(FirstTemporaryFor(0, 1), 0);
  EXPECT_EQ(FirstTemporaryFor(7, 1), 0);  // one at a time: always from the first name
  // On several threads each file of the window starts four names after the one before.
  EXPECT_EQ(FirstTemporaryFor(0, 4), 0);
  EXPECT_EQ(FirstTemporaryFor(1, 4), 4);
  EXPECT_EQ(FirstTemporaryFor(5, 4), 20);
  EXPECT_EQ(FirstTemporaryFor(64, 4), 0);  // 4 threads keep 64 files in flight in place
}

}  // namespace
}  // namespace kempt
