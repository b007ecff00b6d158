#include "shell/file_pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "shell/backup_placement.h"
#include "shell/line_ends.h"
#include "support/corrupting_engine.h"
#include "support/corrupting_file_system.h"
#include "support/engine.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::AfterPasses;
using testing::CurrentDirectoryScope;
using testing::ScratchDirectory;
using testing::Visible;
using Files = std::map<std::string, std::string>;

// The two adjacent literals after "begin" join into one line of 118 characters, 59 of them the
// quoted string. It is therefore too long for the line lengths 40 and 60 used below, and both lead
// to the wrapping passes. Shortening this line could leave those tests with nothing to wrap.
const char kSource[] =
    "program demo;\r\n"
    "var total:integer;\r\n"
    "begin\r\n"
    "if total>0 then writeln('a fairly long string literal that will have to be wrapped',"
    "total*2,' and more text after it')\r\n"
    "else total:=1;\r\n"
    "end.\r\n";

// Differs from the sources of the tests that use it, so a listing shows at once whether a run
// replaced the backup or left it alone.
const char kOldBackup[] = "the backup of an earlier run\r\n";

// The cast keeps the low eight bits: 255 is the longest length that can be asked for, and 256
// would turn into 0.
FormatOptions WithLineLength(int lineLength) {
  FormatOptions options;
  options.lineLength = static_cast<std::uint8_t>(lineLength);
  return options;
}

// What one run leaves for the checks. The log is filled by Format only; FormatCorrupted uses other
// file layers and leaves it empty.
struct PipelineRun {
  Status status;
  FileReport report;
  std::vector<std::string> log;
};

// Every file counts as large: formatted as a stream, one temporary file a pass.
constexpr WriteOptions kStreamed{.largeFileSize = 0};

// Runs FormatFile from inside the scratch directory, so the plain names in the tests, in the log
// and in the temporary files all refer to it. The log is copied into the result because the layer
// that collected it is gone when the function returns.
PipelineRun Format(const ScratchDirectory& dir, const std::string& name,
                   const FormatOptions& options,
                   const std::function<void(FaultInjectingFileSystem&)>& prepare = {},
                   const WriteOptions& write = {}) {
  CurrentDirectoryScope inside(dir.path());
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  // Faults must be set before FormatFile starts, since even its first open may be the one to fail.
  // Calling an empty std::function would throw, hence the test for the default argument.
  if (prepare) prepare(files);
  PipelineRun run;
  run.status = FormatFile(files, name, options, testing::BuiltinDictionary(), &run.report, write);
  run.log = files.log();
  return run;
}

// The exchange leaves the older backup under KEMPT.001 and the source text under TEST.BAK, so the
// delete that follows removes the older backup and nothing else. At each step TEST.PAS names a
// complete text.
TEST(FormatFile, OnePassKeepsTheOldTextAsBackup) {
  ScratchDirectory dir;
  dir.Write("TEST.PAS", kSource);
  dir.Write("TEST.BAK", "an older backup");
  PipelineRun run = Format(dir, "TEST.PAS", FormatOptions{});
  EXPECT_EQ(run.status, 0);
  std::string formatted = AfterPasses(kSource, FormatOptions{}, 1);
  EXPECT_EQ(run.report.outcome, FileOutcome::Formatted);
  EXPECT_EQ(run.report.size, static_cast<std::int64_t>(formatted.size()));
  // The source is read once and proved against the pass's output in memory; the file read
  // gets a second name, which then swaps places with the old backup; the output replaces
  // the source in one rename.
  EXPECT_EQ(run.log,
            (std::vector<std::string>{"open TEST.PAS", "close-input TEST.PAS", "create KEMPT.$$$",
                                      "close-output KEMPT.$$$", "link TEST.PAS KEMPT.001",
                                      "stat TEST.PAS", "exchange KEMPT.001 TEST.BAK",
                                      "delete KEMPT.001", "replace KEMPT.$$$ TEST.PAS"}));
  // If formatting changed nothing, the listing below could not tell a replaced source from an
  // untouched one.
  EXPECT_NE(formatted, kSource);
  EXPECT_EQ(dir.Files(), (Files{{"TEST.BAK", kSource}, {"TEST.PAS", formatted}}));
}

// The log holds a single create: the outputs of passes 1 and 2 stay in memory, and only the text
// of pass 3 reaches a file.
TEST(FormatFile, ShortLinesTakeThreePassesInMemoryAndOnlyTheLastIsWritten) {
  ScratchDirectory dir;
  dir.Write("wrap.pas", kSource);
  FormatOptions options = WithLineLength(40);
  PipelineRun run = Format(dir, "wrap.pas", options);
  EXPECT_EQ(run.status, 0);
  // No wrap.BAK exists yet, so the exchange has nothing to swap with and a plain rename follows
  // it. The rename uses up KEMPT.001, which is why no delete appears here, unlike in a run that
  // finds an older backup.
  EXPECT_EQ(run.log,
            (std::vector<std::string>{"open wrap.pas", "close-input wrap.pas", "create KEMPT.$$$",
                                      "close-output KEMPT.$$$", "link wrap.pas KEMPT.001",
                                      "stat wrap.pas", "exchange KEMPT.001 wrap.BAK",
                                      "rename KEMPT.001 wrap.BAK", "replace KEMPT.$$$ wrap.pas"}));
  std::string final = AfterPasses(kSource, options, 3);
  EXPECT_NE(final, AfterPasses(kSource, options, 1)) << "the wrapping must show";
  EXPECT_EQ(run.report.size, static_cast<std::int64_t>(final.size()));
  EXPECT_EQ(dir.Files(), (Files{{"wrap.BAK", kSource}, {"wrap.pas", final}}));
}

TEST(FormatFile, ALargeFileTakesThreePassesAsAStreamEachReadingThePreviousOutput) {
  ScratchDirectory dir;
  dir.Write("wrap.pas", kSource);
  FormatOptions options = WithLineLength(40);
  PipelineRun run = Format(dir, "wrap.pas", options, {}, kStreamed);
  EXPECT_EQ(run.status, 0);
  // The text is looked through for region marks first. Each pass's output is proved
  // against its input, both read again from their files; the output of pass 1 is kept
  // until the last pass is proved, to be put in place if a later one is refused.
  EXPECT_EQ(run.log, (std::vector<std::string>{"open wrap.pas",
                                               "open wrap.pas",
                                               "close-input wrap.pas",
                                               "create KEMPT.$$$",
                                               "close-output KEMPT.$$$",
                                               "open wrap.pas",
                                               "open KEMPT.$$$",
                                               "close-input KEMPT.$$$",
                                               "close-input wrap.pas",
                                               "close-input wrap.pas",
                                               "open KEMPT.$$$",
                                               "create KEMPT.001",
                                               "close-output KEMPT.001",
                                               "open KEMPT.$$$",
                                               "open KEMPT.001",
                                               "close-input KEMPT.001",
                                               "close-input KEMPT.$$$",
                                               "close-input KEMPT.$$$",
                                               "open KEMPT.001",
                                               "create KEMPT.002",
                                               "close-output KEMPT.002",
                                               "open KEMPT.001",
                                               "open KEMPT.002",
                                               "close-input KEMPT.002",
                                               "close-input KEMPT.001",
                                               "close-input KEMPT.001",
                                               "delete KEMPT.001",
                                               "delete KEMPT.$$$",
                                               "link wrap.pas KEMPT.003",
                                               "stat wrap.pas",
                                               "exchange KEMPT.003 wrap.BAK",
                                               "rename KEMPT.003 wrap.BAK",
                                               "replace KEMPT.002 wrap.pas"}));
  std::string final = AfterPasses(kSource, options, 3);
  EXPECT_EQ(run.report.size, static_cast<std::int64_t>(final.size()));
  EXPECT_EQ(dir.Files(), (Files{{"wrap.BAK", kSource}, {"wrap.pas", final}}));
}

// A region left as written is kept by merging whole texts: a large file that may hold one
// is formatted in memory.
TEST(FormatFile, ALargeFileWithARegionMarkIsFormattedInMemory) {
  const char kRegion[] = "begin\r\n{kempt: off}\r\nx:=1;\r\n{kempt: on}\r\ny:=2;\r\nend.\r\n";
  ScratchDirectory dir;
  dir.Write("r.pas", kRegion);
  PipelineRun run = Format(dir, "r.pas", FormatOptions{}, {}, kStreamed);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.log,
            (std::vector<std::string>{
                "open r.pas", "open r.pas", "close-input r.pas", "close-input r.pas",
                "create KEMPT.$$$", "close-output KEMPT.$$$", "link r.pas KEMPT.001", "stat r.pas",
                "exchange KEMPT.001 r.BAK", "rename KEMPT.001 r.BAK", "replace KEMPT.$$$ r.pas"}));
  EXPECT_EQ(
      dir.Files(),
      (Files{{"r.BAK", kRegion},
             {"r.pas",
              "Begin\r\n{kempt: off}\r\nx:=1;\r\n{kempt: on}\r\n  Y := 2;\r\nEnd.\r\n\x1a\x1a"}}));
}

TEST(FormatFile, AFileOfMoreThanEightMegabytesIsTheFirstToBeStreamed) {
  // A long comment: cheap to format and to prove, whatever the build.
  const std::string head = "program big;\r\nbegin\r\n{";
  const std::string tail = "}\r\nwriteln(1);\r\nend.\r\n";
  for (std::int64_t size : {kLargeFileSize, kLargeFileSize + 1}) {
    SCOPED_TRACE(size);
    std::string source = head + std::string(size - head.size() - tail.size(), 'x') + tail;
    ScratchDirectory dir;
    dir.Write("BIG.PAS", source);
    PipelineRun run = Format(dir, "BIG.PAS", FormatOptions{});
    EXPECT_EQ(run.status, 0);
    // Streamed, the look for region marks and the proof open the source again.
    const int opens = static_cast<int>(std::count(run.log.begin(), run.log.end(), "open BIG.PAS"));
    EXPECT_EQ(opens, size > kLargeFileSize ? 3 : 1);
    const std::string formatted = AfterPasses(source, FormatOptions{}, 1);
    testing::ExpectSameText(dir.Read("BIG.PAS"), formatted, "the formatted text");
    testing::ExpectSameText(dir.Read("BIG.BAK"), source, "the backup");
  }
}

// A second run that changes the text (other options) backs up the first run's text; a run
// that changes nothing writes nothing: the file keeps its inode and time, the backup stays.
TEST(FormatFile, ASecondRunBacksUpTheFirstRunsTextOrLeavesAFormattedFileAlone) {
  for (const auto& [convention, source] :
       {std::pair<const char*, std::string>{"DOS text", kSource},
        std::pair<const char*, std::string>{"Unix text", "begin\nif a then b;\n\nc;\nend."}}) {
    for (const WriteOptions& write : {WriteOptions{}, kStreamed}) {
      SCOPED_TRACE(std::string(convention) + (write.largeFileSize == 0 ? ", as a stream" : ""));
      ScratchDirectory dir;
      dir.Write("T.PAS", source);
      ASSERT_EQ(Format(dir, "T.PAS", FormatOptions{}, {}, write).status, 0);
      const std::string once = dir.Read("T.PAS");
      FormatOptions wider;
      wider.indentStep = 4;
      PipelineRun again = Format(dir, "T.PAS", wider, {}, write);
      ASSERT_EQ(again.status, 0);
      EXPECT_EQ(again.report.outcome, FileOutcome::Formatted);
      const std::string twice = dir.Read("T.PAS");
      EXPECT_NE(twice, once) << "the second run must change the text";
      EXPECT_EQ(dir.Files(), (Files{{"T.BAK", once}, {"T.PAS", twice}}));

      struct stat before;
      ASSERT_EQ(::stat(dir.PathOf("T.PAS").c_str(), &before), 0);
      PipelineRun third = Format(dir, "T.PAS", wider, {}, write);
      ASSERT_EQ(third.status, 0);
      EXPECT_EQ(third.report.outcome, FileOutcome::Unchanged);
      EXPECT_EQ(third.report.sizeBefore, static_cast<std::int64_t>(twice.size()));
      EXPECT_EQ(third.report.size, static_cast<std::int64_t>(twice.size()));
      EXPECT_EQ(dir.Files(), (Files{{"T.BAK", once}, {"T.PAS", twice}}));
      struct stat after;
      ASSERT_EQ(::stat(dir.PathOf("T.PAS").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      // In memory nothing but reads: no temporary file, no link, no rename. A large file's
      // temporary files are compared with it and removed.
      for (const std::string& call : third.log) {
        const bool read = call.starts_with("open ") || call.starts_with("close-input ");
        const bool temporary = call.starts_with("create KEMPT.") ||
                               call.starts_with("close-output KEMPT.") ||
                               call.starts_with("delete KEMPT.");
        EXPECT_TRUE(read || (write.largeFileSize == 0 && temporary)) << call;
      }
    }
  }
}

// Only the same bytes leave a file alone: a text of the same size that formatting changes
// (here only the letter case) is written, in memory and as a stream, whose last output is
// compared with the file byte for byte.
TEST(FormatFile, AFormattedTextOfTheSameSizeIsWritten) {
  for (const WriteOptions& write : {WriteOptions{}, kStreamed}) {
    SCOPED_TRACE(write.largeFileSize == 0 ? "as a stream" : "in memory");
    ScratchDirectory dir;
    dir.Write("T.PAS", "BEGIN END.\n");
    PipelineRun run = Format(dir, "T.PAS", FormatOptions{}, {}, write);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.report.outcome, FileOutcome::Formatted);
    EXPECT_EQ(run.report.sizeBefore, run.report.size);
    EXPECT_EQ(dir.Files(), (Files{{"T.BAK", "BEGIN END.\n"}, {"T.PAS", "Begin End.\n"}}));
  }
}

// The source is replaced by a newly created file, so its permission bits survive only if they are
// carried over on purpose.
TEST(FormatFile, KeepsThePermissionBitsOfTheOriginal) {
  ScratchDirectory dir;
  // Under this mask a file created with 0666 comes out as 0644. The 0666 case can therefore pass
  // only if the bits are set explicitly after creation; with an empty mask a missing step might go
  // unnoticed.
  mode_t oldMask = ::umask(022);
  for (unsigned permissions : {0600u, 0640u, 0666u, 0604u}) {
    // The number is written in decimal, so 0600 gives "P384.PAS". The names differ, which keeps
    // the four rounds apart in the one directory.
    std::string name = "P" + std::to_string(permissions) + ".PAS";
    dir.Write(name, kSource);
    ASSERT_EQ(::chmod(dir.PathOf(name).c_str(), permissions), 0);
    ASSERT_EQ(Format(dir, name, WithLineLength(60)).status, 0);
    struct stat info;
    ASSERT_EQ(::stat(dir.PathOf(name).c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, permissions) << name;
  }
  ::umask(oldMask);
}

// The ids need no accounts behind them, and they differ from each other, so a mix-up of owner and
// group would show. The second round formats the file the first one put in place, this time with
// the wrapping passes, so the ownership has to survive two replacements.
TEST(FormatFile, RunAsRootKeepsTheOwnerAndGroupOfTheOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchDirectory dir;
  dir.Write("OWNED.PAS", kSource);
  ASSERT_EQ(::chown(dir.PathOf("OWNED.PAS").c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(dir.PathOf("OWNED.PAS").c_str(), 0640), 0);
  for (const FormatOptions& options : {FormatOptions{}, WithLineLength(60)}) {
    ASSERT_EQ(Format(dir, "OWNED.PAS", options).status, 0);
    struct stat info;
    ASSERT_EQ(::stat(dir.PathOf("OWNED.PAS").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
}

TEST(FormatFile, TemporaryFilesOfOthersAreLeftAlone) {
  // A stale temporary file, one of another run, a link of that name: none is opened,
  // written through, renamed or removed; the run takes the next free name.
  ScratchDirectory dir;
  dir.Write("victim.txt", "precious");
  // Creating a file through this link would overwrite "precious", so the create has to fail on an
  // existing link instead of following it.
  ASSERT_EQ(::symlink("victim.txt", dir.PathOf("KEMPT.$$$").c_str()), 0);
  dir.Write("KEMPT.001", "stale");
  dir.Write("A.PAS", kSource);
  PipelineRun run = Format(dir, "A.PAS", WithLineLength(60));
  ASSERT_EQ(run.status, 0);
  // Entries 0 and 1 are the open and close of A.PAS. The two refused creates are logged as well,
  // which shows that a taken name is found by trying to create it.
  EXPECT_EQ(run.log[2], "create KEMPT.$$$");
  EXPECT_EQ(run.log[3], "create KEMPT.001");
  EXPECT_EQ(run.log[4], "create KEMPT.002");
  // The failed create must be the only operation that mentions a taken name; a delete during
  // clean-up, for example, would add a line that fails here.
  for (const char* name : {"KEMPT.$$$", "KEMPT.001"}) {
    for (const std::string& line : run.log) {
      if (line.find(name) != std::string::npos) {
        EXPECT_EQ(line, "create " + std::string(name));
      }
    }
  }
  // A link is listed as "name -> target" with an empty text, so this also checks that the link
  // itself is still there.
  EXPECT_EQ(dir.Files(), (Files{{"A.BAK", kSource},
                                {"A.PAS", AfterPasses(kSource, WithLineLength(60), 3)},
                                {"KEMPT.$$$ -> victim.txt", ""},
                                {"KEMPT.001", "stale"},
                                {"victim.txt", "precious"}}));
}

// The source itself occupies a name the run might want for its own output. It must be passed over
// like any other existing file, and the result must still end up under the source's name.
TEST(FormatFile, ASourceNamedLikeATemporaryFileIsFormattedUnderItsName) {
  ScratchDirectory dir;
  for (const char* name : {"KEMPT.$$$", "kempt.$$$", "KEMPT.001"}) {
    SCOPED_TRACE(name);
    dir.Write(name, kSource);
    PipelineRun run = Format(dir, name, WithLineLength(60));
    EXPECT_EQ(run.status, 0);
    // The first six characters include the dot: "kempt.$$$" gives "kempt." and so "kempt.BAK",
    // with the letters of the name kept as they are.
    std::string backup = std::string(name).substr(0, 6) + "BAK";
    // The rounds share one directory, and the listing is compared as a whole. Source and backup
    // are removed after each round, or they would turn up in the next listing.
    EXPECT_EQ(dir.Files(),
              (Files{{backup, kSource}, {name, AfterPasses(kSource, WithLineLength(60), 3)}}));
    ::unlink(dir.PathOf(backup).c_str());
    ::unlink(dir.PathOf(name).c_str());
  }
}

TEST(FormatFile, NamesWithoutOrWithSeveralDotsGetTheirBackup) {
  ScratchDirectory dir;
  dir.Write("README", "x");
  dir.Write("a.b.pas", "y");
  ASSERT_EQ(Format(dir, "README", FormatOptions{}).status, 0);
  ASSERT_EQ(Format(dir, "a.b.pas", FormatOptions{}).status, 0);
  Files files = dir.Files();
  // The number of entries is checked before the lookups because operator[] of a map adds a missing
  // name. Two sources and two backups make four.
  EXPECT_EQ(files.size(), 4u);
  EXPECT_EQ(files["README.BAK"], "x");
  EXPECT_EQ(files["a.b.BAK"], "y");
}

// Links are followed to the end before any name is derived. The backup takes the name and folder
// of the real file, giving lib/real.BAK and not A.BAK, and the rename replaces the real file,
// which leaves each link of a chain intact.
TEST(FormatFile, ASymbolicLinkStaysALinkAndTheFileItPointsToIsFormatted) {
  const std::string formatted = AfterPasses(kSource, WithLineLength(60), 3);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    Files left;
  } cases[] = {
      {"a link to a file in another folder",
       {{"A.PAS", "lib/real.pas"}},
       {{"A.PAS -> lib/real.pas", ""},
        {"lib/", ""},
        {"lib/real.BAK", kSource},
        {"lib/real.pas", formatted}}},
      {"a link to a link",
       {{"A.PAS", "B.PAS"}, {"B.PAS", "lib/real.pas"}},
       {{"A.PAS -> B.PAS", ""},
        {"B.PAS -> lib/real.pas", ""},
        {"lib/", ""},
        {"lib/real.BAK", kSource},
        {"lib/real.pas", formatted}}},
      {"a link beside its file",
       {{"A.PAS", "real.pas"}},
       {{"A.PAS -> real.pas", ""},
        {"lib/", ""},
        {"lib/real.pas", kSource},
        {"real.BAK", kSource},
        {"real.pas", formatted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    dir.MakeDirectory("lib");
    dir.Write("lib/real.pas", kSource);
    // Only the last case has a real.pas beside the link. Its namesake in lib then serves as a
    // bystander that must keep its text.
    if (c.links[0].second == "real.pas") dir.Write("real.pas", kSource);
    for (const auto& [link, target] : c.links) {
      ASSERT_EQ(::symlink(target.c_str(), dir.PathOf(link).c_str()), 0);
    }
    PipelineRun run = Format(dir, "A.PAS", WithLineLength(60));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report.outcome, FileOutcome::Formatted);
    EXPECT_EQ(dir.Files(), c.left);
  }
}

// After the refused link the source is opened again and copied to KEMPT.001, the same name the
// link would have had. From the stat on, the steps are those of a run with links, so the older
// backup is exchanged and deleted as usual.
TEST(FormatFile, WithoutHardLinksTheBackupIsACopy) {
  ScratchDirectory dir;
  dir.Write("TEST.PAS", kSource);
  dir.Write("TEST.BAK", "an older backup");
  // A hard link shares the permission bits of its file, a copy has to be given them. 0604 is
  // unusual enough that a backup created with ordinary permissions would be noticed.
  ASSERT_EQ(::chmod(dir.PathOf("TEST.PAS").c_str(), 0604), 0);
  PipelineRun run = Format(dir, "TEST.PAS", FormatOptions{}, [](FaultInjectingFileSystem& files) {
    files.FailOn(FileOperation::Link, "TEST.PAS", 0, kNotSupported);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "open TEST.PAS", "close-input TEST.PAS", "create KEMPT.$$$",
                         "close-output KEMPT.$$$", "link TEST.PAS KEMPT.001", "open TEST.PAS",
                         "create KEMPT.001", "close-output KEMPT.001", "close-input TEST.PAS",
                         "stat TEST.PAS", "exchange KEMPT.001 TEST.BAK", "delete KEMPT.001",
                         "replace KEMPT.$$$ TEST.PAS"}));
  EXPECT_EQ(dir.Files(), (Files{{"TEST.BAK", kSource}, {"TEST.PAS", AfterPasses(kSource, {}, 1)}}));
  struct stat info;
  ASSERT_EQ(::stat(dir.PathOf("TEST.BAK").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(FormatFile, AFailedStepReturnsItsStatusAndLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  dir.Write("A.PAS", kSource);
  PipelineRun run = Format(dir, "A.PAS", WithLineLength(60), [](FaultInjectingFileSystem& files) {
    files.FailOn(FileOperation::Replace, "KEMPT.$$$", 1, kAccessDenied);
  });
  EXPECT_EQ(run.status, kAccessDenied);
  EXPECT_EQ(run.log.back(), "delete KEMPT.$$$");
  // The backup is in place; the source was never missing.
  EXPECT_EQ(dir.Files(), (Files{{"A.BAK", kSource}, {"A.PAS", kSource}}));
}

// The steps only a large file takes, formatted as a stream: each pass writes its own
// temporary file, the next pass reads it, and the proof reads each pass's input and output
// again. (The command-line tests run the steps every file takes.)
TEST(FormatFile, EveryFailingStepOfAStreamedFileLeavesTheFilesAsTheyWere) {
  using Op = FileOperation;
  // `occurrence` counts from 1 for each pair of operation and name. KEMPT.$$$ is first opened by
  // the proof of pass 1, then by pass 2, so 2 picks the latter. It is closed by the proofs of
  // passes 1 and 2 before pass 2 itself closes it, so that close is number 3. A change in the
  // order of opens or closes moves these numbers.
  struct Case {
    const char* step;
    bool threePasses;
    Op operation;
    const char* name;
    int occurrence;
  } cases[] = {
      {"the proof opens the source", false, Op::Open, "TEST.PAS", 2},
      {"the proof reads the source", false, Op::Read, "TEST.PAS", 2},
      {"the proof opens the output", false, Op::Open, "KEMPT.$$$", 1},
      {"the proof reads the output", false, Op::Read, "KEMPT.$$$", 1},
      {"pass 2 opens the output of pass 1", true, Op::Open, "KEMPT.$$$", 2},
      {"pass 2 creates its output", true, Op::Create, "KEMPT.001", 1},
      {"pass 2 reads", true, Op::Read, "KEMPT.$$$", 2},
      {"pass 2 writes", true, Op::Write, "KEMPT.001", 1},
      {"pass 2 closes its output", true, Op::CloseOutput, "KEMPT.001", 1},
      {"pass 2 closes its input", true, Op::CloseInput, "KEMPT.$$$", 3},
      {"the proof of pass 2 reads its output", true, Op::Read, "KEMPT.001", 1},
      {"pass 3 opens the output of pass 2", true, Op::Open, "KEMPT.001", 3},
      {"pass 3 creates its output", true, Op::Create, "KEMPT.002", 1},
      {"pass 3 writes", true, Op::Write, "KEMPT.002", 1},
      {"removing the output of pass 2", true, Op::Delete, "KEMPT.001", 1},
      {"removing the output of pass 1", true, Op::Delete, "KEMPT.$$$", 1},
      {"the output of pass 3 into place", true, Op::Replace, "KEMPT.002", 1},
  };
  const Status kFailure = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ScratchDirectory dir;
    dir.Write("TEST.PAS", kSource);
    dir.Write("TEST.BAK", kOldBackup);
    // Rows about pass 1 use the default options, which need one pass; the others need a line
    // length short enough to start passes 2 and 3.
    PipelineRun run = Format(
        dir, "TEST.PAS", c.threePasses ? WithLineLength(60) : FormatOptions{},
        [&](FaultInjectingFileSystem& files) {
          files.FailOn(c.operation, c.name, c.occurrence, kFailure);
        },
        kStreamed);
    // The status must come back unchanged, even though deleting the temporary files comes after
    // the failure.
    EXPECT_EQ(run.status, kFailure);
    // Only the last rename leaves the backup made; no step leaves a temporary file.
    const bool backupMade = c.operation == Op::Replace;
    // The two Delete rows must also end without the temporary file whose removal failed.
    EXPECT_EQ(dir.Files(),
              (Files{{"TEST.BAK", backupMade ? kSource : kOldBackup}, {"TEST.PAS", kSource}}));
  }
}

// How a pass's output is corrupted on its way to the proof.
enum class Corrupted {
  InMemory,     // by the engine, for a file formatted in memory
  OnTheStream,  // by the file layer, in the temporary file of a pass of a streamed file
};

// Formats `name` with the output of pass `victim` changed by `change`, in one of the two
// ways; `write` says how the result is written.
PipelineRun FormatCorrupted(const ScratchDirectory& dir, const std::string& name,
                            const FormatOptions& options, Corrupted where, int victim,
                            const testing::CorruptingEngine::Change& change,
                            WriteOptions write = {}) {
  // The file layer and engine used here are not the ones of Format, so a corrupted run has no log
  // and no injected failures.
  CurrentDirectoryScope inside(dir.path());
  PosixFileSystem real;
  PipelineRun run;
  if (where == Corrupted::InMemory) {
    testing::CorruptingEngine engine(victim, change);
    run.status = FormatFile(real, name, options, testing::BuiltinDictionary(), &run.report, write,
                            engine.Runner());
    // Without this check, a pass number that is never reached would leave the text unchanged, and
    // the test would then judge an ordinary run.
    EXPECT_TRUE(engine.changed()) << "the victim pass never ran";
  } else {
    testing::CorruptingFileSystem files(real, victim, change);
    // Only a streamed pass is proved from its temporary file. In memory the proof is over before
    // the output is written, so a change made by the file layer would come too late to be seen.
    // `write` is a copy, so the caller's options keep their own limit.
    write.largeFileSize = 0;
    run.status = FormatFile(files, name, options, testing::BuiltinDictionary(), &run.report, write);
    EXPECT_TRUE(files.changed()) << "the victim pass never ran";
  }
  return run;
}

const char* NameOf(Corrupted where) {
  return where == Corrupted::InMemory ? "in memory" : "on the stream";
}

// The first `from` in the text becomes `to`; a change that finds nothing fails the test.
testing::CorruptingEngine::Change Replace(std::string from, std::string to) {
  // The texts are captured by value because the returned function outlives the parameters.
  return [from, to](std::string text) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no '" << Visible(from) << "' in " << Visible(text);
    // std::string::replace throws when the position is npos, so a text that was not found is
    // reported above and then passed on unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
}

// One corruption: `from` is looked up in the output of the pass, not in the source. The row that
// adds text after the end-of-file mark relies on this, for its source has no such mark and the
// output does.
struct CorruptionCase {
  const char* name;
  std::string source;
  bool compact;  // -k: the engine alone keeps // and += only when it adds no blanks
  std::string from;
  std::string to;
  // Counted from 1. For text added after the mark of a two-line source it is 3, because the mark
  // follows the second line end.
  std::uint32_t line;  // of the first difference in the source
  // The text after the end-of-file mark is copied from the source after the engine is
  // done; only the file layer can change it.
  bool engineWritesIt = true;
};

// Each row is a change an engine fault could make. Without the change the file is formatted;
// with it the pass is refused and the source and the old backup stay as they were.
TEST(FormatFileProof, RefusesEveryChangeOfTheProgramAndLeavesTheFilesAsTheyWere) {
  const std::vector<CorruptionCase> cases = {
      {"a dropped character", "begin\r\n  x:=1;\r\n  y:=22;\r\nend.\r\n", false, "22", "2", 3},
      {"a moved ^", "begin\r\nx:=p^.next;\r\nend.\r\n", false, "p^.", "p.^", 2},
      {"a control character pulled apart", "case c of\r\n^[: x:=1;\r\nend;\r\n", true, "^[", "^ [",
       2},
      {"a split :=", "begin\r\nx:=1;\r\nend.\r\n", false, ":=", ": =", 2},
      {"a blank inside //", "x:=1;\r\ny:=2; // note\r\n", true, "//", "/ /", 2},
      {"a split +=", "x:=1;\r\nx+=1;\r\n", true, "+=", "+ =", 2},
      {"a split **", "x:=y**2;\r\n", true, "**", "* *", 1},
      {"a blank inside a string", "s:='ab';\r\n", false, "'ab'", "'a b'", 1},
      {"letter case inside a string", "s:='ab';\r\n", false, "'ab'", "'AB'", 1},
      {"a string split without +", "s:='abcd';\r\n", false, "'abcd'", "'ab' 'cd'", 1},
      {"glued string parts pulled apart", "s:='ab'#13;\r\n", false, "'ab'#13", "'ab' #13", 1},
      {"a line end lost inside asm", "asm\r\nmov ax,1\r\nmov bx,2\r\nend;\r\n", false, "1\r\n",
       "1 ", 2},
      {"comment text changed", "x:=1;\r\n{ a\r\n  note }\r\n", false, "note", "nate", 3},
      {"a directive re-spaced", "{$I  x}\r\n", false, "{$I  x}", "{$I x}", 1},
      {"a word split by a line end", "begin\r\nwriteln(total);\r\nend.\r\n", false, "otal",
       "o\r\ntal", 2},
      {"the final dot lost", "begin\r\nend.\r\n", false, ".", "", 2},
      {"a note after the program changed", "begin\r\nend.\r\nnotes: x\r\n", false, "notes", "nots",
       3},
      {"text put after the end-of-file mark", "begin\r\nend.\r\n", false, "\x1A", "\x1Ax", 3},
      {"kept text after the mark changed",
       "begin end.\r\n\x1A"
       "tail text",
       false, "tail", "tall", 2, false},
      {"kept text after the mark lost",
       "begin end.\r\n\x1A"
       "tail text",
       false, "tail text", "", 2, false},
  };
  for (const CorruptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormatOptions options;
    options.keepCompact = c.compact;

    // The same source and options without the corruption: if this run were refused too, a refusal
    // further down would say nothing about the change.
    ScratchDirectory control;
    control.Write("TEST.PAS", c.source);
    PipelineRun plain = Format(control, "TEST.PAS", options);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.report.refusal.pass, 0) << "the engine alone must keep this program";

    for (Corrupted where : {Corrupted::InMemory, Corrupted::OnTheStream}) {
      // The engine's output does not contain the text after the mark, so Replace would find
      // nothing there and fail the test.
      if (where == Corrupted::InMemory && !c.engineWritesIt) continue;
      SCOPED_TRACE(NameOf(where));
      ScratchDirectory dir;
      dir.Write("TEST.PAS", c.source);
      dir.Write("TEST.BAK", kOldBackup);
      PipelineRun run = FormatCorrupted(dir, "TEST.PAS", options, where, 1, Replace(c.from, c.to));
      // A refusal is not an error status: FormatFile returns 0 and the report names the pass and
      // the line. A caller that looks at the status alone takes a refused file for a formatted
      // one.
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.report.refusal.pass, 1);
      EXPECT_EQ(run.report.refusal.line, c.line);
      EXPECT_EQ(dir.Files(), (Files{{"TEST.BAK", kOldBackup}, {"TEST.PAS", c.source}}));
    }
  }
}

// A refused wrap (pass 2) or a refused format of the wrapped text (pass 3) leaves the file
// with its one-pass text, in the convention asked for; the backup holds the text from
// before the run.
TEST(FormatFileProof, ALaterPassRefusedLeavesTheOnePassText) {
  FormatOptions options = WithLineLength(40);
  const std::string onePass = AfterPasses(kSource, options, 1);
  const std::string wrapped = AfterPasses(kSource, options, 2);
  ASSERT_NE(wrapped.find("+'"), std::string::npos) << "the source must be wrapped";
  for (bool lf : {false, true}) {
    WriteOptions write;
    write.eol = lf ? EolMode::Lf : EolMode::Crlf;
    const std::string left = lf ? AsUnixText(onePass) : onePass;
    for (Corrupted where : {Corrupted::InMemory, Corrupted::OnTheStream}) {
      // The wrap pass writes "+'" at the start of a continued line, pass 3 spaces it.
      for (int victim : {2, 3}) {
        SCOPED_TRACE(std::string(NameOf(where)) + ", pass " + std::to_string(victim) +
                     (lf ? ", LF" : ""));
        const std::string plus = victim == 2 ? "+'" : "+ '";
        ScratchDirectory dir;
        dir.Write("TEST.PAS", kSource);
        dir.Write("TEST.BAK", kOldBackup);
        PipelineRun run =
            FormatCorrupted(dir, "TEST.PAS", options, where, victim, Replace(plus, "'"), write);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.report.refusal.pass, victim);
        EXPECT_GT(run.report.refusal.line, 1u);
        EXPECT_EQ(run.report.size, static_cast<std::int64_t>(left.size()));
        EXPECT_EQ(dir.Files(), (Files{{"TEST.BAK", kSource}, {"TEST.PAS", left}}));
      }
    }
  }
}

namespace kempt {
namespace {

// The result of one way of formatting, with the directory read into memory so that two runs in
// separate scratch directories can be compared.
struct LeftBehind {
  Status status;
  FileReport report;
  Files files;
};

// Formats a fresh TEST.PAS holding `source`; `refused`, if not 0, is a pass whose output
// loses a blank-free "+" or ":" on its way to the proof.
LeftBehind FormatWay(const std::string& source, const FormatOptions& options,
                     const WriteOptions& write, int refused) {
  ScratchDirectory dir;
  dir.Write("TEST.PAS", source);
  LeftBehind left;
  {
    // The inner block ends the stay in the scratch directory before its files are listed.
    CurrentDirectoryScope inside(dir.path());
    PosixFileSystem real;
    // The engine is the one corrupted whether the file is streamed or not, so both ways meet the
    // very same change and must refuse it alike.
    testing::CorruptingEngine engine(refused, [](std::string text) {
      std::size_t at = text.find_first_of("+:");
      // The output may have neither character, as with an empty source. Erasing at npos would
      // throw, so such a text goes on unchanged, and no check demands that the pass was altered.
      if (at != std::string::npos) text.erase(at, 1);
      return text;
    });
    left.status = FormatFile(real, "TEST.PAS", options, testing::BuiltinDictionary(), &left.report,
                             write, engine.Runner());
  }
  left.files = dir.Files();
  return left;
}

// The two ways a file is formatted, in memory and as a stream, leave the same bytes, sizes
// and refusals, whatever the line ends, a text after the end-of-file mark or a refused pass.
TEST(FormatFile, InMemoryAndAsAStreamLeaveTheSameFiles) {
  const std::string wrapped =
      "begin\r\nif a>0 then writeln('a fairly long string literal that will be wrapped');\r\n"
      "x:=1;\r\nend.\r\n";
  const std::vector<std::pair<const char*, std::string>> sources = {
      {"CR LF", wrapped},
      {"LF only",
       "begin\nif a>0 then writeln('a fairly long string literal that will be "
       "wrapped');\nx:=1;\nend.\n"},
      {"a lone CR", "begin\r\nx:=1;\ry:=2;\r\nend.\r\n"},
      {"kept text after the mark", wrapped + "\x1A" + "notes: a+b\r\n\x1A"},
      {"LF, and a CR only after the mark",
       "begin\nx:=1;  \nend.\n\x1A"
       "notes:  \r\n"},
      {"marks and line ends after the mark", wrapped + "\x1A\r\n\x1A"},
      {"refused: a line comment", "x:=1;\r\ny:=2; // note\r\n"},
      {"empty", ""},
  };
  for (const auto& [what, source] : sources) {
    for (int lineLength : {255, 40}) {
      for (EolMode eol : {EolMode::Crlf, EolMode::Lf, EolMode::Keep}) {
        for (int refused : {0, 1, 2, 3}) {
          if (refused > 1 && lineLength == 255) continue;
          SCOPED_TRACE(std::string(what) + ", line length " + std::to_string(lineLength) +
                       ", eol " + std::to_string(static_cast<int>(eol)) + ", pass refused " +
                       std::to_string(refused));
          WriteOptions write;
          write.eol = eol;
          LeftBehind memory = FormatWay(source, WithLineLength(lineLength), write, refused);
          write.largeFileSize = 0;
          LeftBehind stream = FormatWay(source, WithLineLength(lineLength), write, refused);
          EXPECT_EQ(memory.status, 0);
          EXPECT_EQ(stream.status, 0);
          EXPECT_EQ(memory.report.refusal.pass, stream.report.refusal.pass);
          EXPECT_EQ(memory.report.refusal.line, stream.report.refusal.line);
          // (A file whose first pass is refused reports no size.)
          if (memory.report.refusal.pass != 1) {
            EXPECT_EQ(memory.report.size, stream.report.size);
          }
          EXPECT_EQ(memory.files, stream.files);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kempt

TEST(FormatFile, EachPassReadsTheFileInTheDialectChosenForIt) {
  const std::string tryStatement = "begin\r\ntry\r\nx:=1;\r\nfinally\r\ny;\r\nend;\r\nend.\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool perFile;  // --dialect=auto
    Dialect run;   // the run's own dialect
    Dialect read;  // the one every pass is to be read in
  } cases[] = {
      {"TEST.PAS", "{$mode delphi}\r\nbegin end.\r\n", true, Dialect::bp7, Dialect::delphi},
      {"TEST.PAS", tryStatement, true, Dialect::bp7, Dialect::objfpc},
      {"TEST.PP", tryStatement, true, Dialect::bp7, Dialect::objfpc},
      {"TEST.PP", "begin x:=1; end.\r\n", true, Dialect::bp7, Dialect::fpc},
      {"TEST.PAS", "begin x:=1; end.\r\n", true, Dialect::bp7, Dialect::bp7},
      // A named dialect is every file's, whatever it shows.
      {"TEST.PAS", "{$mode delphi}\r\nbegin end.\r\n", false, Dialect::tp, Dialect::tp},
      {"TEST.PP", tryStatement, false, Dialect::bp7, Dialect::bp7},
  };
  for (const Case& c : cases) {
    for (bool streamed : {false, true}) {
      for (int lineLength : {255, 40}) {
        SCOPED_TRACE(std::string(c.name) + " " + Visible(c.text) + (streamed ? ", streamed" : "") +
                     ", line length " + std::to_string(lineLength));
        ScratchDirectory dir;
        dir.Write(c.name, c.text);
        CurrentDirectoryScope inside(dir.path());
        PosixFileSystem files;
        std::vector<std::string> seen;
        PassRunner runPass = [&seen](int passNumber, FilePasses& passes, ByteSource& source,
                                     ByteSink& sink) -> Status {
          seen.emplace_back(DialectName(passes.dialect()));
          return RunPass(passNumber, passes, source, sink);
        };
        FormatOptions options = WithLineLength(lineLength);
        options.dialect = c.run;
        const WriteOptions write{.largeFileSize = streamed ? 0 : kLargeFileSize,
                                 .dialectPerFile = c.perFile};
        FileReport report;
        EXPECT_EQ(FormatFile(files, c.name, options, testing::BuiltinDictionary(), &report, write,
                             runPass),
                  0);
        const std::string read(DialectName(c.read));
        EXPECT_EQ(seen, std::vector<std::string>(PassCount(options), read));
        options.dialect = c.read;
        EXPECT_EQ(Visible(dir.Read(c.name)),
                  Visible(AfterPasses(c.text, options, PassCount(options))));
      }
    }
  }
}

TEST(FormatFile, AStreamedFileWhoseStartCannotBeReadForItsDialectIsLeftAsItWas) {
  const Status kFailure = 77;
  ScratchDirectory dir;
  dir.Write("TEST.PAS", kSource);
  PipelineRun run = Format(
      dir, "TEST.PAS", FormatOptions{},
      [&](FaultInjectingFileSystem& files) {
        files.FailOn(FileOperation::Open, "TEST.PAS", 2, kFailure);
      },
      WriteOptions{.largeFileSize = 0, .dialectPerFile = true});
  EXPECT_EQ(run.status, kFailure);
  // The start is read before pass 1 makes its output.
  EXPECT_EQ(run.log, (std::vector<std::string>{"open TEST.PAS", "open TEST.PAS"}));
  EXPECT_EQ(dir.Files(), (Files{{"TEST.PAS", kSource}}));
}

}  // namespace
}  // namespace kempt
