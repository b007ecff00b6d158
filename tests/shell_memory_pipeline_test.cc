#include "shell/memory_pipeline.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_file_system.h"
#include "shell/file_pipeline.h"
#include "support/engine.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::CurrentDirectoryScope;
using testing::ScratchDirectory;
using testing::Visible;

struct Source {
  const char* what;
  std::string text;
};

const Source kSources[] = {
    {"to be wrapped",
     "program demo;\r\nvar total:integer;\r\nbegin\r\nif total>0 then writeln('a fairly long "
     "string literal that will have to be wrapped',total*2,' and more text after it')\r\nelse "
     "total:=1;\r\nend.\r\n"},
    {"LF line ends", "program demo;\nbegin\nif a>0 then b:=1;\nend.\n"},
    {"a note after the mark",
     "begin\r\nx:=1\r\nend.\r\n\x1a"
     "a note\r\n"},
    {"marks and line ends after the mark", "begin\r\nx:=1\r\nend.\r\n\x1a\x1a\r\n"},
    {"refused by the proof", "program p4; x:='it\r\n',s;\r\nbegin\r\nend.\r\n"},
    {"empty", ""},
};

// --check, --diff and the filter show what the run in place writes: for every source,
// option and line end, the text FormatInMemory makes is the file a run in place leaves,
// whether that run formats the file in memory or as a stream.
TEST(FormatInMemory, GivesWhatTheRunInPlaceWrites) {
  for (const Source& source : kSources) {
    for (int lineLength : {255, 60}) {
      for (bool compact : {false, true}) {
        for (EolMode eol : {EolMode::Crlf, EolMode::Lf, EolMode::Keep}) {
          SCOPED_TRACE(std::string(source.what) + ", line length " + std::to_string(lineLength) +
                       (compact ? ", -k" : "") + ", eol " + std::to_string(static_cast<int>(eol)));
          FormatOptions options;
          options.lineLength = static_cast<std::uint8_t>(lineLength);
          options.keepCompact = compact;
          std::string formatted;
          Refusal refusal;
          ASSERT_EQ(FormatInMemory(source.text, options, testing::BuiltinDictionary(), eol,
                                   &formatted, &refusal),
                    0);
          for (std::int64_t largeFileSize : {kLargeFileSize, std::int64_t{0}}) {
            SCOPED_TRACE(largeFileSize == 0 ? "as a stream" : "in memory");
            ScratchDirectory dir;
            dir.Write("TEST.PAS", source.text);
            CurrentDirectoryScope inside(dir.path());
            PosixFileSystem files;
            FileReport report;
            WriteOptions write;
            write.eol = eol;
            write.largeFileSize = largeFileSize;
            ASSERT_EQ(FormatFile(files, "TEST.PAS", options, testing::BuiltinDictionary(), &report,
                                 write),
                      0);
            EXPECT_EQ(Visible(formatted), Visible(dir.Read("TEST.PAS")));
            EXPECT_EQ(refusal.pass, report.refusal.pass);
            EXPECT_EQ(refusal.line, report.refusal.line);
          }
        }
      }
    }
  }
}

TEST(FormatInMemory, ATextRefusedByTheProofComesBackAsItWas) {
  const std::string source = "program p4; x:='it\r\n',s;\r\nbegin\r\nend.\r\n";
  for (EolMode eol : {EolMode::Crlf, EolMode::Lf}) {
    std::string formatted;
    Refusal refusal;
    ASSERT_EQ(FormatInMemory(source, FormatOptions{}, testing::BuiltinDictionary(), eol, &formatted,
                             &refusal),
              0);
    EXPECT_EQ(Visible(formatted), Visible(source)) << "not even the line ends change";
    EXPECT_EQ(refusal.pass, 1);
    EXPECT_EQ(refusal.line, 2u);
  }
}

TEST(FormatInMemory, KeepWritesLfOnlyForASourceWithoutCr) {
  struct Case {
    std::string source;
    std::string formatted;
  } cases[] = {
      {"begin\nx:=1\nend.\n", "begin\n  x := 1\nend.\n"},
      {"begin\r\nx:=1\r\nend.\r\n", "begin\r\n  x := 1\r\nend.\r\n\x1a\x1a"},
  };
  for (const Case& c : cases) {
    std::string formatted;
    Refusal refusal;
    ASSERT_EQ(FormatInMemory(c.source, testing::PlainOptions(), testing::EmptyDictionary(),
                             EolMode::Keep, &formatted, &refusal),
              0);
    EXPECT_EQ(Visible(formatted), Visible(c.formatted)) << Visible(c.source);
  }
}

}  // namespace
}  // namespace kempt
