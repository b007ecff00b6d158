// Real faults on a real file system, end to end with the built program: a disk that fills
// up, a read-only file system, a directory or file the user may not touch. Each run must
// end with its message and exit status 1, leave no temporary file, and lose no byte of any
// source. Mounting needs root; as root the access tests run the program as an unprivileged
// user, since root may write anywhere.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/format.h"
#include "support/engine.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::FileReport;
using testing::Formatted;
using testing::ProgramResult;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

constexpr uid_t kUnprivilegedId = 65534;  // "nobody" on every common Linux system

// A program whose lines all grow when formatted, so that its output needs more room than
// the source itself.
std::string GrowingProgram(int statements) {
  std::string text = "program grow;\r\nvar a,b,c:integer;\r\nbegin\r\n";
  for (int i = 0; i < statements; ++i) text += "a:=b+c*(a-b);\r\n";
  return text + "end.\r\n";
}

// A tmpfs mounted over a scratch directory for the life of the object; declared after the
// directory so that it is unmounted before the directory is removed.
class MountedTmpfs {
 public:
  MountedTmpfs(const ScratchDirectory& dir, std::size_t bytes) : path_(dir.path()) {
    std::string data = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, data.c_str()) == 0) {
      mounted_ = true;
    } else {
      failure_ = std::strerror(errno);
    }
  }
  ~MountedTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }

  bool MakeReadOnly() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  std::size_t FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(path_.c_str(), &info) != 0) return 0;
    return static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string failure_;
};

#define SKIP_UNLESS_MOUNTED(tmpfs)                                                  \
  if (!(tmpfs).mounted()) {                                                         \
    GTEST_SKIP() << "cannot mount a tmpfs (" << (tmpfs).failure()                   \
                 << "); this test needs root with the right to mount file systems"; \
  }

// Runs the built program in `directory`, as the unprivileged user when the tests run as
// root (so that permissions apply), as the current user otherwise.
ProgramResult RunKemptWithoutPrivileges(const std::string& directory,
                                        const std::vector<std::string>& arguments) {
#ifdef KEMPT_BINARY
  return testing::RunInChild(directory, [&arguments] {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
          ::setuid(kUnprivilegedId) != 0) {
        ::_exit(96);
      }
    }
    testing::ExecKempt(arguments);
  });
#else
  (void)directory;
  (void)arguments;
  throw std::runtime_error("the kempt binary was not built");
#endif
}

// Lets the unprivileged user reach `path` and everything above it that the tests made.
void OpenForEveryone(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

TEST(HardeningFaults, ADiskThatFillsUpWhileTheOutputIsWrittenLosesNothing) {
  ScratchDirectory dir;
  MountedTmpfs tmpfs(dir, 512 * 1024);
  SKIP_UNLESS_MOUNTED(tmpfs);
  const std::string source = GrowingProgram(4000);  // about 60 KB, formatted about 90 KB
  ASSERT_GT(Formatted(source).size(), source.size() + 16 * 1024);
  dir.Write("T.PAS", source);
  // Leave room for a little of the output only.
  std::size_t free = tmpfs.FreeBytes();
  ASSERT_GT(free, 32u * 1024);
  const std::string filler(free - 16 * 1024, 'x');
  dir.Write("FILLER", filler);

  // The source untouched, no backup, no KEMPT.$$$.
  ExpectRun(testing::RunKempt(dir.path(), {"T.PAS"}), dir,
            {.output = Transcript("T.PAS\n\nDisk write error\n  T.PAS\n"),
             .exitStatus = 1,
             .files = Files{{"FILLER", filler}, {"T.PAS", source}}});
}

TEST(HardeningFaults, WhenTheDiskFillsUpAtTheSecondFileTheFirstKeepsItsNewText) {
  ScratchDirectory dir;
  MountedTmpfs tmpfs(dir, 512 * 1024);
  SKIP_UNLESS_MOUNTED(tmpfs);
  const std::string small = GrowingProgram(10);
  const std::string large = GrowingProgram(4000);
  dir.Write("A.PAS", small);
  dir.Write("B.PAS", large);
  std::size_t free = tmpfs.FreeBytes();
  ASSERT_GT(free, 48u * 1024);
  const std::string filler(free - 24 * 1024, 'x');
  dir.Write("FILLER", filler);

  ExpectRun(
      testing::RunKempt(dir.path(), {"*"}), dir,
      {.output = Transcript(FileReport("A.PAS", small) + "B.PAS\n\nDisk write error\n  B.PAS\n"),
       .exitStatus = 1,
       .files = Files{
           {"A.BAK", small}, {"A.PAS", Formatted(small)}, {"B.PAS", large}, {"FILLER", filler}}});
}

TEST(HardeningFaults, AReadOnlyFileSystemIsWriteProtected) {
  ScratchDirectory dir;
  MountedTmpfs tmpfs(dir, 1024 * 1024);
  SKIP_UNLESS_MOUNTED(tmpfs);
  const std::string source = GrowingProgram(20);
  dir.Write("A.PAS", source);
  dir.Write("A.BAK", "an old backup\r\n");
  ASSERT_TRUE(tmpfs.MakeReadOnly()) << std::strerror(errno);

  for (const char* pattern : {"A.PAS", "*"}) {
    SCOPED_TRACE(pattern);
    ExpectRun(testing::RunKempt(dir.path(), {pattern}), dir,
              {.output = Transcript("A.PAS\n\nDisk is write-protected\n  A.PAS\n"),
               .exitStatus = 1,
               .files = Files{{"A.BAK", "an old backup\r\n"}, {"A.PAS", source}}});
  }
}

// What a user who may not write is refused, in a directory of their own making.
TEST(HardeningFaults, WhatTheUserMayNotTouchIsRefusedAsAccessDenied) {
  const std::string source = GrowingProgram(20);
  struct Case {
    const char* what;
    mode_t directoryMode;
    mode_t fileMode;
  } cases[] = {
      {"a directory the user cannot write", 0555, 0644},
      {"a source the user cannot read", 0777, 0200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    OpenForEveryone(dir.path(), 0755);
    dir.MakeDirectory("src");
    dir.Write("src/A.PAS", source);
    OpenForEveryone(dir.PathOf("src/A.PAS"), c.fileMode);
    OpenForEveryone(dir.PathOf("src"), c.directoryMode);
    if (::geteuid() != 0 && ::access(dir.PathOf("src/A.PAS").c_str(), R_OK) == 0 &&
        ::access(dir.PathOf("src").c_str(), W_OK) == 0) {
      GTEST_SKIP() << "the current user may read and write anything; no access fault to provoke";
    }

    ProgramResult result = RunKemptWithoutPrivileges(dir.PathOf("src"), {"*"});
    ASSERT_NE(result.exitStatus, 96) << "could not become the unprivileged user";
    // The files are looked at once the source may be read again.
    OpenForEveryone(dir.PathOf("src/A.PAS"), 0644);
    ExpectRun(result, dir,
              {.output = Transcript("A.PAS\n\nFile access denied\n  A.PAS\n"),
               .exitStatus = 1,
               .files = Files{{"src/", ""}, {"src/A.PAS", source}}});
  }
}

// An old backup that is a directory cannot be deleted, so the source cannot take its name.
TEST(HardeningFaults, ABackupNameTakenByADirectoryLeavesTheSourceAsItWas) {
  ScratchDirectory dir;
  const std::string source = GrowingProgram(20);
  dir.Write("A.PAS", source);
  dir.MakeDirectory("A.BAK");
  dir.Write("A.BAK/inside", "kept");
  ExpectRun(testing::RunKempt(dir.path(), {"A.PAS"}), dir,
            {.output = Transcript("A.PAS\n\nFile access denied\n  A.PAS\n"),
             .exitStatus = 1,
             .files = Files{{"A.BAK/", ""}, {"A.BAK/inside", "kept"}, {"A.PAS", source}}});
}

}  // namespace
}  // namespace kempt
