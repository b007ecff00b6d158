/*
 * Runs the file layer against real files in scratch directories and checks the rules its callers
 * build on: names are found in any letter case, host errors come back as the layer's own status
 * numbers, and creating or renaming never touches a file that already has the name. A failed open
 * or create returns null and sets a status; a created file buffers its writes, so an error may
 * first show at Close. Umask, current directory and size limit belong to the process, so they are
 * put back or changed in a child.
 */
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/shell_harness.h"

namespace kempt {
namespace {

using testing::ScratchDirectory;

std::string ReadWhole(InputFile& file) {
  std::string text;
  char buffer[7];
  std::uint16_t error = 0;
  while (std::size_t count = file.Read(buffer, sizeof buffer, &error)) text.append(buffer, count);
  // A count of 0 ends the loop at the end of the file and on a failure alike; the error tells them
  // apart.
  EXPECT_EQ(error, 0);
  return text;
}

// Errors without a counterpart keep the host's number on top of kHostErrorBase, as EBUSY and ELOOP
// do. EEXIST gives kAccessDenied here, whereas CreateExclusive and Rename are expected further
// down to give kFileExists for a taken name.
TEST(StatusForErrno, MapsHostErrorsToFileLayerNumbers) {
  struct Case {
    int error;
    Status status;
  } cases[] = {
      {ENOENT, kFileNotFound},   {ENOTDIR, kPathNotFound},        {EACCES, kAccessDenied},
      {EPERM, kAccessDenied},    {EISDIR, kAccessDenied},         {EEXIST, kAccessDenied},
      {EROFS, kWriteProtected},  {EIO, kDiskWriteError},          {ENOSPC, kDiskWriteError},
      {EDQUOT, kDiskWriteError}, {EFBIG, kDiskWriteError},        {ENXIO, kDriveNotReady},
      {ENOMEM, kHeapOverflow},   {EBUSY, kHostErrorBase + EBUSY}, {ELOOP, kHostErrorBase + ELOOP},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusForErrno(c.error), c.status) << c.error;
}

// The scratch directory must distinguish letter case, or test.pas and TEST.PAS would be one file.
// "Test.Pas" matches neither exactly; 'T' (0x54) sorts before 't' (0x74), so TEST.PAS is taken.
TEST(PosixFileSystem, OpenFindsNamesWhateverTheirCase) {
  ScratchDirectory dir;
  dir.MakeDirectory("src/Sub");
  dir.Write("src/Sub/test.pas", "lower");
  dir.Write("src/Sub/TEST.PAS", "upper");
  dir.Write("src/Sub/Other.Pas", "other");
  PosixFileSystem files;
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"/src/Sub/test.pas", "lower"},  // exact match first
      {"/src/Sub/TEST.PAS", "upper"},
      {"/SRC/SUB/OTHER.PAS", "other"},
      {"/Src/sub/other.pas", "other"},
      {"/SRC/SUB/Test.Pas", "upper"},  // of several, the first in byte order
  };
  for (const Case& c : cases) {
    Status status = 0;
    auto file = files.OpenForReading(dir.path() + c.name, &status);
    ASSERT_NE(file, nullptr) << c.name << " status " << status;
    EXPECT_EQ(ReadWhole(*file), c.content) << c.name;
    EXPECT_EQ(file->Close(), 0);
  }
}

// POSIX lets a directory be opened for reading and fails only the read, so OpenForReading has to
// refuse "/sub" itself.
TEST(PosixFileSystem, OpenFailuresTellAMissingFileFromAMissingDirectory) {
  ScratchDirectory dir;
  dir.MakeDirectory("sub");
  dir.Write("plain", "x");
  PosixFileSystem files;
  struct Case {
    const char* name;
    Status status;
  } cases[] = {
      {"/sub/missing.pas", 2},
      {"/missing/x.pas", 3},
      {"/plain/x.pas", 3},  // a file where a directory should be
      {"/sub", 5},          // a directory cannot be read as a source
  };
  for (const Case& c : cases) {
    Status status = 0;
    EXPECT_EQ(files.OpenForReading(dir.path() + c.name, &status), nullptr) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

// Following the link would change victim, so a link counts as an existing name whatever it points
// to.
TEST(PosixFileSystem, CreateExclusiveNeverWritesThroughAnExistingName) {
  ScratchDirectory dir;
  dir.Write("victim", "keep me");
  ASSERT_EQ(::symlink("victim", dir.PathOf("link").c_str()), 0);
  dir.Write("existing", "old");
  PosixFileSystem files;
  for (const char* name : {"link", "existing"}) {
    Status status = 0;
    EXPECT_EQ(files.CreateExclusive(dir.PathOf(name), FileInfo{.permissions = 0644}, &status),
              nullptr)
        << name;
    EXPECT_EQ(status, kFileExists) << name;
  }
  EXPECT_EQ(dir.Read("victim"), "keep me");
  EXPECT_EQ(dir.Read("existing"), "old");
}

TEST(PosixFileSystem, CreatedFileGetsExactlyThePermissionsAskedFor) {
  ScratchDirectory dir;
  PosixFileSystem files;
  // With 077 the kernel would cut a requested 0666 down to 0600, so the modes match only if they
  // are set apart from the creation itself. The mask is process-wide and is restored at the end.
  mode_t oldMask = ::umask(077);
  for (unsigned permissions : {0600u, 0640u, 0666u, 0755u}) {
    std::string name = dir.PathOf("out" + std::to_string(permissions));
    Status status = 0;
    auto file = files.CreateExclusive(name, FileInfo{.permissions = permissions}, &status);
    ASSERT_NE(file, nullptr);
    std::uint16_t error = 0;
    EXPECT_TRUE(file->Write("abc", 3, &error));
    EXPECT_EQ(file->Close(), 0);
    struct stat info;
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, permissions);
  }
  ::umask(oldMask);
}

TEST(PosixFileSystem, BufferedWritesAllArriveOnClose) {
  ScratchDirectory dir;
  PosixFileSystem files;
  Status status = 0;
  auto file = files.CreateExclusive(dir.PathOf("out"), FileInfo{.permissions = 0644}, &status);
  ASSERT_NE(file, nullptr);
  std::string expected;
  std::uint16_t error = 0;
  // This goes in after 4896 bytes of small pieces (10*3 + 90*4 + 900*5 + 6), some of which may
  // still be buffered; they must reach the file before it.
  std::string big(100000, 'x');
  for (int i = 0; i < 2000; ++i) {
    std::string piece = std::to_string(i) + "\r\n";
    ASSERT_TRUE(file->Write(piece.data(), piece.size(), &error));
    expected += piece;
    if (i == 1000) {
      ASSERT_TRUE(file->Write(big.data(), big.size(), &error));
      expected += big;
    }
  }
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.Read("out"), expected);
}

TEST(PosixFileSystem, WriteFailureIsDiskWriteError) {
  // A file size limit makes the kernel refuse the flush with EFBIG, a real write failure;
  // the limit is set in a child process so that it binds nothing else.
  ScratchDirectory dir;
  // SIGXFSZ ends a process by default; once it is ignored, the write returns EFBIG instead.
  testing::ProgramResult result = testing::RunInChild(dir.path(), [] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    PosixFileSystem files;
    Status status = 0;
    auto file = files.CreateExclusive("out", FileInfo{.permissions = 0644}, &status);
    std::uint16_t error = 0;
    std::string small(10, 'x');
    bool buffered = file->Write(small.data(), small.size(), &error);
    std::string big(100000, 'x');
    bool written = file->Write(big.data(), big.size(), &error);
    std::printf("%d %d %d %d", buffered, written, error, file->Close());
    // A failure that only the last flush meets is the failure of the close.
    auto other = files.CreateExclusive("other", FileInfo{.permissions = 0644}, &status);
    // Twice the limit, yet the write is accepted because the bytes stay in the buffer; the close
    // meets the error.
    std::string medium(2000, 'x');
    error = 0;
    bool kept = other->Write(medium.data(), medium.size(), &error);
    std::printf(" / %d %d %d", kept, error, other->Close());
    std::exit(0);
  });
  // First file: the small write is buffered (1), the big one fails (0) with 101, and the close
  // returns 0, the error having been told already. Second file: the write succeeds (1) with error
  // 0, and the close gives 101.
  EXPECT_EQ(result.output, "1 0 101 0 / 1 0 101");
  EXPECT_EQ(result.exitStatus, 0);
}

// POSIX rename would silently replace the target, so Rename must refuse a taken name and leave
// both files as they were.
TEST(PosixFileSystem, RenameNeverReplaces) {
  ScratchDirectory dir;
  dir.Write("a", "A");
  dir.Write("b", "B");
  PosixFileSystem files;
  EXPECT_EQ(files.Rename(dir.PathOf("a"), dir.PathOf("b")), kFileExists);
  EXPECT_EQ(dir.Read("a"), "A");
  EXPECT_EQ(dir.Read("b"), "B");
  EXPECT_EQ(files.Rename(dir.PathOf("a"), dir.PathOf("c")), 0);
  EXPECT_EQ(dir.Read("c"), "A");
  EXPECT_EQ(files.Rename(dir.PathOf("a"), dir.PathOf("d")), kFileNotFound);
}

TEST(PosixFileSystem, DeleteRemovesALinkNotItsTarget) {
  ScratchDirectory dir;
  dir.Write("victim", "keep me");
  ASSERT_EQ(::symlink("victim", dir.PathOf("link").c_str()), 0);
  PosixFileSystem files;
  EXPECT_EQ(files.Delete(dir.PathOf("link")), 0);
  EXPECT_EQ(dir.Files(), (std::map<std::string, std::string>{{"victim", "keep me"}}));
  EXPECT_EQ(files.Delete(dir.PathOf("link")), kFileNotFound);
}

TEST(PosixFileSystem, SearchYieldsMatchesInDescendingUpperCaseOrder) {
  ScratchDirectory dir;
  for (const char* name : {"b.pas", "A.PAS", "c.Pas", "a.pas", "x.txt", "noext", ".pas"}) {
    dir.Write(name, name);
  }
  dir.MakeDirectory("dir.pas");
  PosixFileSystem files;
  testing::CurrentDirectoryScope inside(dir.path());
  std::vector<DirectoryEntry> found;
  ASSERT_EQ(files.Search("*.PAS", &found), 0);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : found) names.push_back(entry.name);
  // D, C, B and A descend, and '.' (0x2E) sorts below the letters. a.pas and A.PAS are equal in
  // upper case, and the name with the higher bytes comes first. The directory is listed like a
  // file.
  EXPECT_EQ(names,
            (std::vector<std::string>{"dir.pas", "c.Pas", "b.pas", "a.pas", "A.PAS", ".pas"}));
  EXPECT_EQ(found[1].size, kSizeNotRead);  // the run learns it when it opens the file

  ASSERT_EQ(files.Search("*", &found), 0);
  for (const DirectoryEntry& entry : found) {
    EXPECT_NE(entry.name, ".");
    EXPECT_NE(entry.name, "..");
  }
  // Seven files and one directory; the six entries found before are replaced, not added to.
  EXPECT_EQ(found.size(), 8u);

  // A trailing dot in the pattern matches a name without extension.
  ASSERT_EQ(files.Search("NOEXT.", &found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "noext");

  // No match is a success with an emptied list.
  ASSERT_EQ(files.Search("*.XYZ", &found), 0);
  EXPECT_TRUE(found.empty());
}

TEST(PosixFileSystem, ChangeDirectoryFindsDirectoriesWhateverTheirCase) {
  ScratchDirectory dir;
  dir.MakeDirectory("Src/deep");
  dir.Write("file", "");
  PosixFileSystem files;
  std::string saved;
  ASSERT_EQ(files.CurrentDirectory(&saved), 0);
  EXPECT_EQ(saved, std::filesystem::current_path().string());

  ASSERT_EQ(files.ChangeDirectory(dir.path() + "/SRC/DEEP"), 0);
  std::string now;
  ASSERT_EQ(files.CurrentDirectory(&now), 0);
  // canonical resolves links in the scratch path, since the current directory is reported without
  // them.
  EXPECT_EQ(now, std::filesystem::canonical(dir.PathOf("Src/deep")).string());
  ASSERT_EQ(files.ChangeDirectory(".."), 0);
  ASSERT_EQ(files.CurrentDirectory(&now), 0);
  EXPECT_EQ(now, std::filesystem::canonical(dir.PathOf("Src")).string());

  EXPECT_EQ(files.ChangeDirectory(dir.path() + "/missing"), kPathNotFound);
  EXPECT_EQ(files.ChangeDirectory(dir.path() + "/file"), kPathNotFound);
  EXPECT_EQ(files.ChangeDirectory(""), 0);
  ASSERT_EQ(files.ChangeDirectory(saved), 0);
}

TEST(PosixFileSystem, StatAndClock) {
  ScratchDirectory dir;
  dir.Write("five", "12345");
  ::chmod(dir.PathOf("five").c_str(), 0604);
  PosixFileSystem files;
  FileInfo info;
  ASSERT_EQ(files.Stat(dir.PathOf("five"), &info), 0);
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.permissions, 0604u);
  EXPECT_EQ(files.Stat(dir.PathOf("none"), &info), kFileNotFound);

  ClockTime now = files.TimeOfDay();
  EXPECT_TRUE(now.hours >= 0 && now.hours < 24);
  EXPECT_TRUE(now.minutes >= 0 && now.minutes < 60);
  // 60 is allowed for a leap second.
  EXPECT_TRUE(now.seconds >= 0 && now.seconds < 61);
  EXPECT_TRUE(now.hundredths >= 0 && now.hundredths < 100);
}

}  // namespace
}  // namespace kempt
