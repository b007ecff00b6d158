// The files of a run taken one after the other in the order of the run list, while their
// work may be spread over threads: what the run prints and leaves behind is what a run on
// one thread prints and leaves.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shell/file_pipeline.h"
#include "shell/options.h"
#include "shell/source_selection.h"

namespace kempt {

/// What a run does with each file of its list.
struct RunSteps {
  /// The work of file i that needs no other file: with more than one thread on a worker,
  /// ahead of the file's turn. It opens the file by `path`, its full path, and calls
  /// `opened` (when given) with the file's size once it is open, before it holds its text.
  /// Returns 0 or the status that ends the run at the file's turn.
  std::function<Status(std::size_t i, const std::string& path, const OpenedFile& opened)> work;
  /// File i's turn, on the thread of the program, with the file's directory current: before
  /// its work is awaited (may be empty), and once the work has succeeded. `finish` returns 0
  /// or the status that ends the run.
  std::function<void(std::size_t i)> start;
  std::function<Status(std::size_t i)> finish;
  /// The run ends early: what the work of later files left behind is to go (may be empty).
  std::function<void()> drop;
};

/// The threads a run over `files` files uses: --jobs, or every online core; never more than
/// there are files.
int ThreadCount(const Options& options, std::size_t files);

/// Takes the files of `runList` in order with `steps` on `threads` threads. `inPlace` says
/// whether a file's work leaves its result in a file (its text is held in memory only
/// while the work runs) or in memory until its turn. Enters the directory of each file in
/// its turn, starting from `currentDirectory`; ends the program with the message of the
/// first failure, the workers stopped and `steps.drop` called first.
void RunInOrder(const std::vector<FileEntry>& runList, int threads, bool inPlace, FileSystem& files,
                std::string currentDirectory, const RunSteps& steps);

/// The number of the first temporary name (TemporaryName) file i of a run on `threads`
/// threads tries, so that files formatted at the same time in one folder do not try each
/// other's names first.
int FirstTemporaryFor(std::size_t i, int threads);

}  // namespace kempt
