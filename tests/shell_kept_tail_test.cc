#include "shell/kept_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "support/shell_harness.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ChunkedSource;
using testing::ScratchDirectory;
using testing::Visible;

// A pass as the engine runs one: reads its input up to the first 0x1A (or to its end),
// then writes `writes` one after the other. What it read and what it writes are unrelated,
// so that every byte of the result shows where it came from.
Status FakePass(ByteSource& source, ByteSink& sink, const std::vector<std::string>& writes) {
  Status status = 0;
  char byte = 0;
  while (source.Read(&byte, 1, &status) == 1 && byte != '\x1a') {
  }
  if (status != 0) return status;
  for (const std::string& piece : writes) {
    if (!sink.Write(piece.data(), piece.size(), &status)) return status;
  }
  return 0;
}

struct TailCase {
  const char* what;
  std::string input;
  std::vector<std::string> writes;  // the pass's output, write by write
  std::string file;                 // what ends up in the output
};

std::vector<TailCase> TailCases() {
  const std::string longTail = "\x1a" + std::string(40000, ' ') + "x";
  return {
      {"no mark: the output as written",
       "begin end.",
       {"BEGIN\r\n", "END.\r\n"},
       "BEGIN\r\nEND.\r\n"},
      {"no mark, the pass ends with marks", "a", {"A\r\n\x1a\x1a"}, "A\r\n\x1a\x1a"},
      {"only marks after the mark: the pass's marks", "a\x1a\x1a", {"A\r\n\x1a"}, "A\r\n\x1a"},
      {"blanks, tabs and line ends after the mark are no text",
       "a\x1a \t\r\n\x1a\r\n",
       {"A\r\n", "\x1a"},
       "A\r\n\x1a"},
      {"a text after the mark replaces the pass's marks",
       "a\r\n\x1anote\r\n",
       {"A\r\n\x1a\x1a"},
       "A\r\n\x1anote\r\n"},
      {"marks written one at a time are held just the same",
       "a\x1anote",
       {"A", "\x1a", "\x1a"},
       "A\x1anote"},
      {"marks with text written after them were not the end",
       "a\x1anote",
       {"A\x1a", "B\x1a"},
       "A\x1a"
       "B\x1anote"},
      {"no mark at the end of the output: the kept text follows it",
       "a\x1anote",
       {"A\r\n"},
       "A\r\n\x1anote"},
      {"the kept text from the first mark on, later marks included",
       "a\x1a\x1a\r\nnote\x1a",
       {"A\x1a"},
       "A\x1a\x1a\r\nnote\x1a"},
      {"a text far behind the mark, beyond what the pass read",
       "a" + longTail,
       {"A\x1a"},
       "A" + longTail},
      {"a mark at the very start", "\x1anote", {"\x1a"}, "\x1anote"},
      {"an empty input", "", {}, ""},
  };
}

TEST(KeptTail, WritesTheKeptTextInPlaceOfTheFinalMarks) {
  ScratchDirectory dir;
  PosixFileSystem files;
  for (const TailCase& c : TailCases()) {
    SCOPED_TRACE(c.what);
    const std::string inputName = dir.PathOf("input");
    dir.Write("input", c.input);
    // Every read size, so that the mark and the kept text fall on every edge of a read.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1 << 20}}) {
      SCOPED_TRACE("reads of " + std::to_string(chunk));
      {
        ChunkedSource input(c.input, chunk);
        MemorySink output;
        KeptTail tail(input, output);
        ASSERT_EQ(FakePass(tail.source(), tail.sink(), c.writes), 0);
        ASSERT_EQ(tail.Finish(c.input), 0);
        EXPECT_EQ(Visible(output.text()), Visible(c.file)) << "input in memory";
      }
      {
        ChunkedSource input(c.input, chunk);
        MemorySink output;
        KeptTail tail(input, output);
        ASSERT_EQ(FakePass(tail.source(), tail.sink(), c.writes), 0);
        ASSERT_EQ(tail.Finish(files, inputName), 0);
        EXPECT_EQ(Visible(output.text()), Visible(c.file)) << "input read again from its file";
      }
    }
  }
}

TEST(KeptTail, AFailedReadOrWriteIsReturned) {
  ScratchDirectory dir;
  PosixFileSystem files;
  {
    // The read that fails comes after the pass stopped reading: Finish meets it.
    ChunkedSource input("a\x1anote", 1 << 20, kDiskReadError);
    MemorySink output;
    KeptTail tail(input, output);
    ASSERT_EQ(FakePass(tail.source(), tail.sink(), {"A\x1a"}), 0);
    EXPECT_EQ(tail.Finish("a\x1anote"), kDiskReadError);
  }
  {
    // The held marks are written by Finish, into a sink that fails.
    MemorySource input("a\x1a");
    testing::FailingSink output(kDiskWriteError);
    KeptTail tail(input, output);
    ASSERT_EQ(FakePass(tail.source(), tail.sink(), {"\x1a"}), 0);
    EXPECT_EQ(tail.Finish("a\x1a"), kDiskWriteError);
  }
  {
    // The kept text is read again from a file that is not there.
    MemorySource input("a\x1anote");
    MemorySink output;
    KeptTail tail(input, output);
    ASSERT_EQ(FakePass(tail.source(), tail.sink(), {"A\x1a"}), 0);
    EXPECT_EQ(tail.Finish(files, dir.PathOf("missing")), kFileNotFound);
  }
}

}  // namespace
}  // namespace kempt
