#include "shell/file_pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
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

const char kSource[] =
    "program demo;\r\n"
    "var total:integer;\r\n"
    "begin\r\n"
    "if total>0 then writeln('a fairly long string literal that will have to be wrapped',"
    "total*2,' and more text after it')\r\n"
    "else total:=1;\r\n"
    "end.\r\n";

FormatOptions WithLineLength(int lineLength) {
  FormatOptions options;
  options.lineLength = static_cast<std::uint8_t>(lineLength);
  return options;
}

struct PipelineRun {
  Status status;
  std::string temporaryLeft;
  std::vector<std::string> log;
};

PipelineRun Format(const ScratchDirectory& dir, const std::string& name,
                   const FormatOptions& options) {
  CurrentDirectoryScope inside(dir.path());
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  PipelineRun run;
  run.status = FormatFile(files, name, options, testing::BuiltinDictionary(), &run.temporaryLeft);
  run.log = files.log();
  return run;
}

TEST(BackupNameFor, ReplacesTheExtensionAfterTheLastDot) {
  struct Case {
    const char* source;
    const char* backup;
  } cases[] = {
      {"TEST.PAS", "TEST.BAK"}, {"test.pas", "test.BAK"}, {"README", "README.BAK"},
      {"X.PP", "X.BAK"},        {"a.b.pas", "a.b.BAK"},   {".pas", ".BAK"},
      {"X.", "X.BAK"},          {"X.PASCAL", "X.BAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupNameFor(c.source), c.backup) << c.source;
}

TEST(TemporaryNameFor, AvoidsTheSourceItself) {
  EXPECT_EQ(TemporaryNameFor("TEST.PAS"), "KEMPT.$$$");
  EXPECT_EQ(TemporaryNameFor("KEMPT.$$1"), "KEMPT.$$$");
  EXPECT_EQ(TemporaryNameFor("KEMPT.$$$"), "KEMPT.$$1");
  EXPECT_EQ(TemporaryNameFor("kempt.$$$"), "KEMPT.$$1");
}

TEST(FormatFile, OnePassKeepsTheOldTextAsBackup) {
  ScratchDirectory dir;
  dir.Write("TEST.PAS", kSource);
  PipelineRun run = Format(dir, "TEST.PAS", FormatOptions{});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.temporaryLeft, "");
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "open TEST.PAS", "delete KEMPT.$$$", "create KEMPT.$$$",
                         "close-output KEMPT.$$$", "close-input TEST.PAS", "delete TEST.BAK",
                         "rename TEST.PAS TEST.BAK", "rename KEMPT.$$$ TEST.PAS"}));
  std::string formatted = AfterPasses(kSource, FormatOptions{}, 1);
  EXPECT_NE(formatted, kSource);
  EXPECT_EQ(dir.Files(), (Files{{"TEST.BAK", kSource}, {"TEST.PAS", formatted}}));
}

TEST(FormatFile, ShortLinesTakeThreePassesEachReadingThePreviousOutput) {
  ScratchDirectory dir;
  dir.Write("wrap.pas", kSource);
  FormatOptions options = WithLineLength(40);
  PipelineRun run = Format(dir, "wrap.pas", options);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> expected = {"open wrap.pas",
                                       "delete KEMPT.$$$",
                                       "create KEMPT.$$$",
                                       "close-output KEMPT.$$$",
                                       "close-input wrap.pas",
                                       "delete wrap.BAK",
                                       "rename wrap.pas wrap.BAK",
                                       "rename KEMPT.$$$ wrap.pas"};
  for (int pass = 2; pass <= 3; ++pass) {
    expected.insert(expected.end(), {"open wrap.pas", "delete KEMPT.$$$", "create KEMPT.$$$",
                                     "close-output KEMPT.$$$", "close-input wrap.pas",
                                     "delete wrap.pas", "rename KEMPT.$$$ wrap.pas"});
  }
  EXPECT_EQ(run.log, expected);
  std::string final = AfterPasses(kSource, options, 3);
  EXPECT_NE(final, AfterPasses(kSource, options, 1)) << "the wrapping must show";
  EXPECT_EQ(Visible(dir.Read("wrap.pas")), Visible(final));
  EXPECT_EQ(dir.Files(), (Files{{"wrap.BAK", kSource}, {"wrap.pas", final}}));
}

TEST(FormatFile, SecondRunBacksUpTheTextOfTheFirst) {
  ScratchDirectory dir;
  const std::string messy = "begin if a then b; end.";
  dir.Write("T.PAS", messy);
  ASSERT_EQ(Format(dir, "T.PAS", FormatOptions{}).status, 0);
  std::string once = dir.Read("T.PAS");
  ASSERT_EQ(Format(dir, "T.PAS", FormatOptions{}).status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"T.BAK", once}, {"T.PAS", AfterPasses(once, {}, 1)}}));
}

TEST(FormatFile, KeepsThePermissionBitsOfTheOriginal) {
  ScratchDirectory dir;
  mode_t oldMask = ::umask(022);
  for (unsigned permissions : {0600u, 0640u, 0666u, 0604u}) {
    std::string name = "P" + std::to_string(permissions) + ".PAS";
    dir.Write(name, kSource);
    ASSERT_EQ(::chmod(dir.PathOf(name).c_str(), permissions), 0);
    ASSERT_EQ(Format(dir, name, WithLineLength(60)).status, 0);
    struct stat info;
    ASSERT_EQ(::stat(dir.PathOf(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, permissions) << name;
  }
  ::umask(oldMask);
}

TEST(FormatFile, NeverWritesThroughAnExistingTemporaryLink) {
  ScratchDirectory dir;
  dir.Write("victim.txt", "precious");
  ASSERT_EQ(::symlink("victim.txt", dir.PathOf("KEMPT.$$$").c_str()), 0);
  dir.Write("A.PAS", kSource);
  ASSERT_EQ(Format(dir, "A.PAS", FormatOptions{}).status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"A.BAK", kSource},
                                {"A.PAS", AfterPasses(kSource, {}, 1)},
                                {"victim.txt", "precious"}}));
}

TEST(FormatFile, ReplacesAStaleTemporaryFile) {
  ScratchDirectory dir;
  dir.Write("KEMPT.$$$", std::string(100000, 'x'));
  dir.Write("A.PAS", kSource);
  ASSERT_EQ(Format(dir, "A.PAS", FormatOptions{}).status, 0);
  EXPECT_EQ(dir.Files(), (Files{{"A.BAK", kSource}, {"A.PAS", AfterPasses(kSource, {}, 1)}}));
}

TEST(FormatFile, ASourceNamedLikeTheTemporaryFileUsesAnotherName) {
  ScratchDirectory dir;
  for (const char* name : {"KEMPT.$$$", "kempt.$$$"}) {
    dir.Write(name, kSource);
    PipelineRun run = Format(dir, name, WithLineLength(60));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log[2], "create KEMPT.$$1");
    EXPECT_EQ(dir.Files(), (Files{{std::string(name).substr(0, 6) + "BAK", kSource},
                                  {name, AfterPasses(kSource, WithLineLength(60), 3)}}));
    ::unlink(dir.PathOf(std::string(name).substr(0, 6) + "BAK").c_str());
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
  EXPECT_EQ(files.size(), 4u);
  EXPECT_EQ(files["README.BAK"], "x");
  EXPECT_EQ(files["a.b.BAK"], "y");
}

TEST(FormatFile, AFailedStepReturnsItsStatusAndNamesTheTemporaryLeft) {
  ScratchDirectory dir;
  dir.Write("A.PAS", kSource);
  CurrentDirectoryScope inside(dir.path());
  PosixFileSystem real;
  FaultInjectingFileSystem files(real);
  files.FailOn(FileOperation::Rename, "KEMPT.$$$", 1, 5);
  std::string left;
  EXPECT_EQ(FormatFile(files, "A.PAS", FormatOptions{}, testing::BuiltinDictionary(), &left), 5);
  EXPECT_EQ(left, "KEMPT.$$$");
  EXPECT_EQ(dir.Files(), (Files{{"A.BAK", kSource}, {"KEMPT.$$$", AfterPasses(kSource, {}, 1)}}));

  files.FailOn(FileOperation::Open, "B.PAS", 1, 2);
  EXPECT_EQ(FormatFile(files, "B.PAS", FormatOptions{}, testing::BuiltinDictionary(), &left), 2);
  EXPECT_EQ(left, "");
}

}  // namespace
}  // namespace kempt
