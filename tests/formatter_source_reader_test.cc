// The reader of a pass: every run it takes at once (a word, plain code, the text of a
// string or comment, a run up to a stop, the blanks of an indentation) must leave it as the
// same characters read one at a time would, wherever the source's reads cut the text.
#include "formatter/source_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/line_writer.h"
#include "platform/byte_stream.h"
#include "support/stream_doubles.h"

namespace kempt {
namespace {

struct Look {
  char current;
  char previous;
  bool operator==(const Look&) const = default;
};

/// The reader after each number of reads, reading one character at a time up to the last
/// and then once more.
std::vector<Look> ReadOneByOne(std::string_view text, std::size_t chunk) {
  testing::ChunkedSource source(std::string(text), chunk);
  SourceReader reader;
  reader.BindSource(source);
  std::vector<Look> looks = {{0, 0}};
  do {
    reader.ReadChar();
    looks.push_back({reader.currentChar, reader.previousChar});
  } while (!reader.AtEnd());
  // A run that ends with the text reads once more, as TakeChar would: the 0x1A of the end.
  reader.ReadChar();
  looks.push_back({reader.currentChar, reader.previousChar});
  return looks;
}

std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c == '\x1a') {
      out += "<1A>";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(SourceReader, RunsTakenAtOnceReadAsOneCharacterAtATime) {
  const std::vector<std::string> texts = {
      "program Sample;\r\nbegin\r\n  x := 12 + y1 *  345;\r\nend.",
      "Averyveryverylongidentifierthatgoeson := 1; a b\t\t c   d 9 99 999",
      "s := 'it''s a string'; { a comment * with stars } (* and ) this *) z",
      "   \t  leading blanks and tabs\r\n\t\tMore_Words_With_Underscores 0 00 x0 0x",
      "ends at the mark\x1a and not after it",
      "12345678901234567890 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  };
  for (const std::string& text : texts) {
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u, 8u, 13u, 16u, 17u, 31u, 1000u}) {
      std::vector<Look> expected = ReadOneByOne(text, chunk);
      testing::ChunkedSource source(std::string(text), chunk);
      SourceReader reader;
      reader.BindSource(source);
      reader.ReadChar();
      // The runs go into a writer's piece, as in a pass.
      LineWriter writer(false, 1, true);
      MemorySink sink;
      writer.BindSink(sink);
      PieceText& taken = writer.lineText;
      for (int step = 0; !reader.AtEnd(); ++step) {
        std::size_t before = reader.ReadCount();
        char c = reader.currentChar;
        char previous = reader.previousChar;
        std::string what;
        if (IsIdentifierLetter(c)) {
          what = "TakeWord";
          WordKey word = reader.TakeWord();
          taken += word.View();
        } else if ((c == ' ' || c == '\t') && step % 2 == 0) {
          what = "SkipBlanks";
          std::size_t at = taken.size();
          reader.SkipBlanks();
          // What was passed over is put in as it stood, for the comparison below.
          std::string_view passed = std::string_view(text).substr(at, reader.ReadCount() - before);
          taken += passed;
        } else if (IsPlainCode(c)) {
          what = "TakePlainRun";
          bool noted = false;
          bool more = reader.TakePlainRun(taken, [&noted] { noted = true; });
          // A digit begins a number where it follows no letter or digit.
          bool number = false;
          for (std::size_t i = before - 1; i + 1 < reader.ReadCount(); ++i) {
            char p = i == before - 1 ? previous : text[i - 1];
            number |= IsDigit(text[i]) && DigitStartsNumber(p);
          }
          EXPECT_EQ(noted, number) << Visible(text) << " in reads of " << chunk << " at " << before;
          if (!more) break;
        } else if (step % 3 == 0) {
          what = "TakeRun";
          reader.TakeRun(
              taken, [](char x) { return x == ';' || x == '\''; }, true);
        } else if (!IsQuotedRunStop(c)) {
          what = "TakeQuotedRun";
          reader.TakeQuotedRun(taken);
        } else {
          what = "TakeChar";
          reader.TakeChar(taken);
        }
        std::size_t reads = reader.ReadCount();
        ASSERT_LT(reads, expected.size()) << what;
        Look look{reader.currentChar, reader.previousChar};
        ASSERT_EQ(look, expected[reads])
            << Visible(text) << " in reads of " << chunk << ": " << what << " from " << before;
        ASSERT_EQ(Visible(taken.view()), Visible(std::string_view(text).substr(0, reads - 1)))
            << what << " in reads of " << chunk;
      }
      // The last character is left as the look-ahead, or read past.
      EXPECT_GE(reader.ReadCount() + 2u, expected.size())
          << Visible(text) << " in reads of " << chunk;
    }
  }
}

}  // namespace
}  // namespace kempt
