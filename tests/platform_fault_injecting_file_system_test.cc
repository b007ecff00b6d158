/*
 * Checks a file system that wraps a real one, fails chosen calls and logs what was called. A rule
 * names an operation, a path, which call is to fail and the status to give. Calls that no rule
 * picks reach the real files, so each test looks at the scratch directory as well as at the
 * returned status.
 */
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_status.h"
#include "platform/posix_file_system.h"
#include "support/shell_harness.h"

namespace kempt {
namespace {

TEST(FaultInjectingFileSystem, FailsTheChosenCallOfTheChosenNameOnly) {
  testing::ScratchDirectory dir;
  dir.Write("a", "text");
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  // The count starts at one, so 2 spares the first open and fails only the second; 0, as in the
  // rename rule below, fails each call.
  files.FailOn(FileOperation::Open, dir.PathOf("a"), 2, kDriveNotReady);
  files.FailOn(FileOperation::Rename, dir.PathOf("a"), 0, kAccessDenied);

  Status status = 0;
  EXPECT_NE(files.OpenForReading(dir.PathOf("a"), &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(files.OpenForReading(dir.PathOf("a"), &status), nullptr);
  EXPECT_EQ(status, kDriveNotReady);
  status = 0;
  EXPECT_NE(files.OpenForReading(dir.PathOf("a"), &status), nullptr);
  EXPECT_EQ(status, 0);

  // A failed rename does nothing, every time.
  EXPECT_EQ(files.Rename(dir.PathOf("a"), dir.PathOf("b")), kAccessDenied);
  EXPECT_EQ(files.Rename(dir.PathOf("a"), dir.PathOf("b")), kAccessDenied);
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"a", "text"}}));
}

TEST(FaultInjectingFileSystem, FailsReadsWritesAndClosesOfTheNamedFile) {
  testing::ScratchDirectory dir;
  dir.Write("in", "text");
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  files.FailOn(FileOperation::Read, dir.PathOf("in"), 1, kDiskReadError);
  files.FailOn(FileOperation::Write, dir.PathOf("out"), 1, kDiskWriteError);
  files.FailOn(FileOperation::CloseOutput, dir.PathOf("out"), 1, kDriveNotReady);

  Status status = 0;
  auto input = files.OpenForReading(dir.PathOf("in"), &status);
  char buffer[16];
  std::uint16_t error = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error, kDiskReadError);
  EXPECT_EQ(input->Close(), 0);
  error = 0;
  auto second = files.OpenForReading(dir.PathOf("in"), &status);  // the second file reads
  EXPECT_EQ(second->Read(buffer, sizeof buffer, &error), 4u);
  EXPECT_EQ(error, 0);
  second.reset();

  auto output = files.CreateExclusive(dir.PathOf("out"), FileInfo{.permissions = 0644}, &status);
  EXPECT_FALSE(output->Write("cd", 2, &error));
  EXPECT_EQ(error, kDiskWriteError);
  // The failed write does not use up the rule for the close: each operation has its own.
  EXPECT_EQ(output->Close(), kDriveNotReady);
  EXPECT_EQ(dir.Read("out"), "");
  EXPECT_EQ(files.Delete(dir.PathOf("out")), 0);  // the failed close still let the file go

  std::string in = dir.PathOf("in");
  std::string out = dir.PathOf("out");
  // Only the failed read and write carry "failed"; the close that returned kDriveNotReady is
  // logged plainly, and the second file's successful read and its release by reset() leave no
  // line.
  EXPECT_EQ(files.log(),
            (std::vector<std::string>{"open " + in, "read " + in + " failed", "close-input " + in,
                                      "open " + in, "create " + out, "write " + out + " failed",
                                      "close-output " + out, "delete " + out}));
}

}  // namespace
}  // namespace kempt
