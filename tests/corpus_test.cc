// The corpus checks over the real Free Pascal source tree: the formatter keeps every
// character of every file, and the token stream of every file the Pascal lexer accepts,
// with and without line wrapping. Small tests first prove that the checks themselves see
// what they must.
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "proof/token_proof.h"
#include "support/engine.h"
#include "support/shell_harness.h"
#include "support/stream_doubles.h"
#include "support/token_listing.h"

namespace kempt::testing {
namespace {

// Checks the formatter in three layers. Small tests first run the checking helpers on short texts
// and on a fixture tree whose answers are known. The corpus tests then apply the same helpers to
// the tree that FindCorpus locates, and skip when it holds no Pascal files. Work per file goes
// through ForEachInParallel, where each index writes to its own slot of vectors sized beforehand;
// printing and expectations follow afterwards, in file order. The in-place tests instead run the
// built program on a scratch copy and judge it by its transcript, the files and the backups.
const std::string kFixtureTree = std::string(KEMPT_FIXTURES_DIR) + "/corpus/tree";

TEST(CorpusFiles, FindsPascalSourcesInAnyLetterCaseSorted) {
  // The expected order is by byte value, so capitals come first: "Z_OPEN.pAs" precedes
  // "hello.pas", and "sub/LineComment.Inc" precedes "sub/deeper". units.pas is a directory here:
  // its name matches like a source file's, yet only the file inside it is listed.
  EXPECT_EQ(
      FindPascalFiles(kFixtureTree),
      (std::vector<std::string>{"Z_OPEN.pAs", "hello.pas", "sub/ASM16.PP", "sub/LineComment.Inc",
                                "sub/deeper/open_string.pas", "units.pas/kind.inc"}));
}

TEST(CorpusFiles, FindsNothingWithoutATree) {
  // A root that does not exist and a root that is a plain file both give an empty list, not an
  // error. SKIP_WITHOUT_CORPUS builds on this: a wrong corpus root ends in a skip.
  EXPECT_TRUE(FindPascalFiles(kFixtureTree + "/no such directory").empty());
  EXPECT_TRUE(FindPascalFiles(kFixtureTree + "/hello.pas").empty());
}

TEST(CorpusFiles, EndOfFileMarks) {
  // The literals are split because a \x escape takes every hexadecimal digit that follows;
  // unsplit, the "cd" would become part of the escape. The first helper cuts at the first mark,
  // while the second removes only the run at the end and keeps a mark inside the text.
  EXPECT_EQ(UpToEndOfFileMark("ab\x1A"
                              "cd\x1A"),
            "ab");
  EXPECT_EQ(UpToEndOfFileMark("abc"), "abc");
  EXPECT_EQ(WithoutTrailingEndOfFileMarks("ab\x1A"
                                          "c\x1A\x1A"),
            "ab\x1A"
            "c");
  EXPECT_EQ(WithoutTrailingEndOfFileMarks("\x1A"), "");
}

struct CharacterCase {
  const char* name;
  std::string source;
  std::string formatted;
  std::string change;  // empty: no character changed
};

TEST(CorpusCharacters, SeesEveryLostOrAddedCharacter) {
  const std::vector<CharacterCase> cases = {
      {"re-indented, re-spaced and re-cased", "begin\n\tx:=y\nend.",
       "BEGIN\r\n  X := Y\r\nEnd.\x1A\x1A", ""},
      {"the source ends at its first end mark",
       "x;\x1A"
       "garbage",
       "x;", ""},
      {"only end marks are added", "", "\r\n  \x1A\x1A", ""},
      {"a lost character", "begin\n  x:=y;\nend.", "begin\r\n  x := y\r\nend.",
       "source line 2 ';', output line 3 'e'\n"
       "      source line:   x:=y;\n"
       "      output line: end."},
      {"an added character", "x", "x;",
       "source line 1 <end of text>, output line 1 ';'\n      output line: x;"},
      {"a lost last character", "x;", "x",
       "source line 1 ';', output line 1 <end of text>\n      source line: x;"},
      {"an end mark inside the output", "xy", "x\x1Ay",
       "source line 1 'y', output line 1 '<1A>'\n"
       "      source line: xy\n"
       "      output line: x<1A>y"},
  };
  for (const CharacterCase& c : cases) {
    EXPECT_EQ(FindChangedCharacter(c.source, c.formatted), c.change) << c.name;
  }
}

// The control variant: it changes nothing, so a difference reported for it could only come from
// the check itself.
std::string Identity(std::string_view text) {
  return std::string(text);
}

// Turns every line end into a blank: harmless in code, fatal in an ASM block.
std::string JoinLines(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only the line feed is replaced, one character for one, so the length stays the same and a
    // carriage return before it remains.
    if (c == '\n') c = ' ';
  }
  return out;
}

TEST(CorpusMeaning, ChecksAcceptedFilesAndNamesTheOnesThatDiffer) {
  std::vector<FormatVariant> variants = {{"same", Identity}, {"joined", JoinLines}};
  // Each of the three skipped files stands for another cause of skipping; the other three go
  // through both variants. Only the assembler file may differ when joined, since a line end is a
  // token inside ASM.
  MeaningReport report =
      RunMeaningCheck(kFixtureTree, FindPascalFiles(kFixtureTree), variants, TokenRules{});
  EXPECT_EQ(report.DifferingCount(), 1u);
  // The numbers can be traced by hand: "unit Asm16; interface procedure Clear; implementation
  // procedure Clear; assembler; asm" holds 14 tokens, so token 15 is the line end after "asm" in
  // the source and "xor" in the joined text, which is all one line.
  EXPECT_EQ(report.Summary(false),
            "6 files: 3 checked, 3 skipped\n"
            "  skipped, // in code: 1\n"
            "    sub/LineComment.Inc (line 2: // in code)\n"
            "  skipped, comment not closed: 1\n"
            "    Z_OPEN.pAs (line 1: comment not closed)\n"
            "  skipped, string not closed on its line: 1\n"
            "    sub/deeper/open_string.pas (line 1: string not closed on its line)\n"
            "  same: 0 of 3 checked files differ\n"
            "  joined: 1 of 3 checked files differ\n"
            "    DIFFERS sub/ASM16.PP (joined): token 15: source line 6 <line end>, output line "
            "1 'xor'\n"
            "      source line: asm\n"
            "      output line: unit Asm16; interface procedure Clear; implementation "
            "procedure Clear; assembler; asm   xor ax,ax @@End:   mov es:[di],ax end; end. \n");
}

TEST(CorpusMeaning, ListsEverySkippedFileOnRequest) {
  // The same name four times is counted four times, one more than the short summary shows per
  // cause. The missing file is counted as unreadable and not as skipped, so 5 files make 0
  // checked, 4 skipped and 1 unreadable.
  std::vector<std::string> files(4, "sub/LineComment.Inc");
  files.push_back("missing.pas");
  MeaningReport report = RunMeaningCheck(kFixtureTree, files, {{"same", Identity}}, TokenRules{});
  const std::string skipped = "    sub/LineComment.Inc (line 2: // in code)\n";
  const std::string head =
      "5 files: 0 checked, 4 skipped, 1 unreadable\n"
      "  skipped, // in code: 4\n";
  const std::string tail =
      "  UNREADABLE missing.pas\n"
      "  same: 0 of 0 checked files differ\n";
  EXPECT_EQ(report.Summary(false), head + skipped + skipped + skipped + "    ...\n" + tail);
  EXPECT_EQ(report.Summary(true), head + skipped + skipped + skipped + skipped + tail);
}

FormatVariant Variant(std::string name, FormatOptions options) {
  // The options are captured by value because the function outlives this call; a reference to the
  // parameter would dangle.
  return {std::move(name), [options](std::string_view text) {
            return FormatText(text, options, BuiltinDictionary());
          }};
}

// The whole corpus, or a reason to skip.
struct Corpus {
  std::string root;
  // Paths relative to root; readers put root and "/" in front. An empty list is what makes a test
  // skip.
  std::vector<std::string> files;
};

Corpus FindCorpus() {
  Corpus corpus;
  corpus.root = CorpusRoot();
  if (!corpus.root.empty()) corpus.files = FindPascalFiles(corpus.root);
  return corpus;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  // The steady clock keeps the measured time right when the system time is set during a long run.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ListSkippedFiles() {
  const char* list = std::getenv("KEMPT_CORPUS_LIST_SKIPPED");
  // Unset, empty and "0" mean no; any other value, even "no", turns the full list on.
  return list != nullptr && *list != '\0' && std::string(list) != "0";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must return
// void. Used in a helper it leaves only the helper, so a test must not go on to use the corpus
// after such a call.
#define SKIP_WITHOUT_CORPUS(corpus)                                                   \
  if ((corpus).files.empty()) {                                                       \
    GTEST_SKIP() << "no Pascal source tree found (install the Debian package "        \
                    "fpc-source-3.2.2 or configure with -DKEMPT_CORPUS_DIR=<tree>); " \
                    "looked in '"                                                     \
                 << KEMPT_CORPUS_DIR << "'";                                          \
  }

TEST(Corpus, EveryFileKeepsEveryCharacter) {
  Corpus corpus = FindCorpus();
  SKIP_WITHOUT_CORPUS(corpus);
  auto start = std::chrono::steady_clock::now();
  const KeywordDictionary& dictionary = BuiltinDictionary();
  std::vector<std::string> changes(corpus.files.size());
  // char and not bool: vector<bool> packs several flags into one byte, and parallel writes to
  // neighbouring files would then race.
  std::vector<char> unreadable(corpus.files.size(), 0);
  ForEachInParallel(corpus.files.size(), [&](std::size_t i) {
    std::string bytes;
    if (!ReadFileBytes(corpus.root + "/" + corpus.files[i], &bytes)) {
      // Only noted here; the failure is raised after the parallel loop. The file's change text
      // stays empty, so it is not counted as changed.
      unreadable[i] = 1;
      return;
    }
    changes[i] = FindChangedCharacter(bytes, FormatText(bytes, FormatOptions{}, dictionary));
  });
  std::size_t changed = 0;
  for (std::size_t i = 0; i < corpus.files.size(); ++i) {
    // A non-fatal failure, so the loop still reports all remaining files.
    if (unreadable[i]) ADD_FAILURE() << "cannot read " << corpus.files[i];
    if (changes[i].empty()) continue;
    ++changed;
    std::printf("  CHANGED %s: %s\n", corpus.files[i].c_str(), changes[i].c_str());
  }
  std::printf("Character check over %zu files of %s: %zu changed (%.1f s)\n", corpus.files.size(),
              corpus.root.c_str(), changed, SecondsSince(start));
  EXPECT_EQ(changed, 0u) << "files whose characters the formatter changed are listed above";
}

// The canonical stream of `text` as the lexer gives it when each read brings `readSize` bytes.
std::string CanonicalStream(const std::string& text, std::size_t readSize,
                            const TokenRules& rules) {
  testing::ChunkedSource source(text, readSize);
  PascalLexer lexer(source, rules);
  std::string canonical;
  // An empty chunk marks the end of the stream. The chunks are joined before comparing, so it does
  // not matter where one read size or another happens to split them.
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    canonical += chunk;
  }
  return canonical;
}

// The same for the text read where it is in memory.
std::string CanonicalStreamInMemory(const std::string& text, const TokenRules& rules) {
  // The string_view selects reading from memory; the text must stay alive while the lexer reads
  // it.
  PascalLexer lexer(std::string_view(text), rules);
  std::string canonical;
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    canonical += chunk;
  }
  return canonical;
}

// Read in large blocks, nearly every token starts and ends inside the lexer's block; read a
// few bytes at a time, words, numbers, comments and strings are cut at every block edge and
// read on in their states, and each token's lookahead comes from a refill; a text in memory is
// read in windows that end before a line feed. All must give the same stream for every real text
// and for what formatting makes of it.
TEST(Corpus, TheLexerGivesOneStreamWhateverTheReadSize) {
  Corpus corpus = FindCorpus();
  SKIP_WITHOUT_CORPUS(corpus);
  std::vector<std::string> problems(corpus.files.size());
  ForEachInParallel(corpus.files.size(), [&](std::size_t i) {
    std::string source;
    if (!ReadFileBytes(corpus.root + "/" + corpus.files[i], &source)) {
      problems[i] = "cannot read";
      return;
    }
    const std::string formatted = FormatText(source, FormatOptions{}, BuiltinDictionary());
    // The list type is spelled out because &source and &formatted have different pointer types,
    // from which a plain braced list could not be deduced. Each text is compared only with itself,
    // so files that the meaning check skips can take part too.
    for (const std::string* text : std::initializer_list<const std::string*>{&source, &formatted}) {
      for (const TokenRules& rules : {TokenRules{}, TokenRules{.wrapAllowances = true}}) {
        // Blocks of 1,048,576 bytes give the reference stream, against which the 3-byte reads and
        // the reading from memory are held.
        const std::string inBlocks = CanonicalStream(*text, 1 << 20, rules);
        if (inBlocks != CanonicalStream(*text, 3, rules) ||
            inBlocks != CanonicalStreamInMemory(*text, rules)) {
          problems[i] = text == &source ? "source" : "formatted";
          if (rules.wrapAllowances) problems[i] += " with the wrap allowances";
          // Stops at the first difference, so a file is listed once, with the text and the rules
          // that showed it.
          return;
        }
      }
    }
  });
  std::size_t differing = 0;
  for (std::size_t i = 0; i < corpus.files.size(); ++i) {
    if (problems[i].empty()) continue;
    ++differing;
    std::printf("  STREAMS DIFFER %s: %s\n", corpus.files[i].c_str(), problems[i].c_str());
  }
  EXPECT_EQ(differing, 0u) << "files whose canonical stream depends on the read size are listed "
                              "above";
}

void RunCorpusMeaningCheck(const char* title, const std::vector<FormatVariant>& variants,
                           const TokenRules& rules) {
  Corpus corpus = FindCorpus();
  SKIP_WITHOUT_CORPUS(corpus);
  auto start = std::chrono::steady_clock::now();
  MeaningReport report = RunMeaningCheck(corpus.root, corpus.files, variants, rules);
  // The summary is printed before the expectations because their messages point back to it.
  std::printf("%s over %s (%.1f s): %s", title, corpus.root.c_str(), SecondsSince(start),
              report.Summary(ListSkippedFiles()).c_str());
  EXPECT_TRUE(report.unreadable.empty());
  // Without this, a run in which every file was skipped would pass with nothing checked.
  EXPECT_GT(report.checked, 0u);
  EXPECT_EQ(report.DifferingCount(), 0u) << "differing files are listed above";
}

TEST(Corpus, FormattingKeepsTheTokenStream) {
  FormatOptions compact;
  compact.keepCompact = true;
  FormatOptions flat;
  flat.indentStep = 0;
  flat.structureBlocks = false;
  FormatOptions commentColumn;
  commentColumn.commentColumnSet = true;
  commentColumn.commentColumn = 20;
  // None of these variants sets a line length, so the token streams are compared without the wrap
  // allowances.
  RunCorpusMeaningCheck("Meaning check",
                        {Variant("default", FormatOptions{}), Variant("-k", compact),
                         Variant("-d:0", flat), Variant("-y:20", commentColumn)},
                        TokenRules{});
}

TEST(CorpusWrap, WrappingKeepsTheTokenStream) {
  std::vector<FormatVariant> variants;
  for (std::uint8_t length : {40, 60, 80}) {
    FormatOptions options;
    options.lineLength = length;
    // to_string takes the 8-bit length as an int, so the name reads "-s:40" and does not hold a
    // character with that code.
    variants.push_back(Variant("-s:" + std::to_string(length), options));
  }
  // The comment column adds blanks in front of braces in every pass, also where wrapping
  // cut a piece inside a string.
  FormatOptions commentColumn;
  commentColumn.lineLength = 40;
  commentColumn.commentColumnSet = true;
  commentColumn.commentColumn = 20;
  variants.push_back(Variant("-s:40 -y:20", commentColumn));
  RunCorpusMeaningCheck("Wrap meaning check", variants, TokenRules{.wrapAllowances = true});
}

// ---- In place, with the built program ----

// What a refused file's first difference is, as a cause to count: the tokens of other
// dialects by name, everything else by the kind and text of the token.
std::string CauseOf(std::string_view before, std::string_view after, const TokenRules& rules) {
  MemorySource a(before);
  MemorySource b(after);
  ProofResult proof = ProveSameProgram(a, b, rules);
  // The program refused the file, but repeating the comparison in memory finds nothing; counting
  // this as a cause of its own keeps such a disagreement visible.
  if (proof.same) return "no difference in memory";
  Token token;
  // The offset is looked up in the text before formatting, so the cause names the token of that
  // text, not what replaced it.
  if (!TokenAtOffset(before, rules, proof.offset, &token)) return "the end of the text";
  // Must come before the general comment test below, which would otherwise take these in.
  if (token.kind == TokenKind::Comment && token.text.rfind("//", 0) == 0) return "// comment";
  if (token.kind == TokenKind::Word && token.text[0] == '&') return "&name";
  if (token.kind == TokenKind::Symbol) return "symbol " + token.text;
  if (token.kind == TokenKind::String) return "string constant";
  if (token.kind == TokenKind::Comment) return "comment";
  if (token.kind == TokenKind::AfterProgram) return "text after the program";
  return "token " + DescribeToken(token);
}

// `text` without the blanks and tabs that end its lines before its first 0x1A, and without
// the line ends in front of that point.
std::string WithoutBlanksAtLineEnds(const std::string& text) {
  const std::size_t mark = std::min(text.find('\x1a'), text.size());
  std::string trimmed;
  trimmed.reserve(text.size());
  std::size_t blanks = 0;  // the blanks and tabs last copied
  for (std::size_t i = 0; i < mark; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') trimmed.resize(trimmed.size() - blanks);
    blanks = c == ' ' || c == '\t' ? blanks + 1 : 0;
    trimmed += c;
  }
  trimmed.resize(trimmed.size() - blanks);
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  return trimmed + text.substr(mark);
}

// Formats a flat copy of the whole corpus in place with the built program and checks every
// file: either it keeps its program (by the proof, against the original) or it was left as
// it was, byte for byte and without a backup. Prints how many were left, by cause.
void RunCorpusInPlace(const std::vector<std::string>& options, const FormatOptions& format) {
  Corpus corpus = FindCorpus();
  SKIP_WITHOUT_CORPUS(corpus);
  auto start = std::chrono::steady_clock::now();
  ScratchDirectory dir;
  std::vector<std::string> originals(corpus.files.size());
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < corpus.files.size(); ++i) {
    ASSERT_TRUE(ReadFileBytes(corpus.root + "/" + corpus.files[i], &originals[i]));
    char name[32];
    std::snprintf(name, sizeof name, "F%05zu.PAS", i);
    dir.Write(name, originals[i]);
    indexOf[name] = i;
  }
  std::vector<std::string> arguments = options;
  arguments.push_back("*.PAS");
  ProgramResult result = RunKempt(dir.path(), arguments);
  EXPECT_EQ(result.errors, "");

  // The transcript: the banner and an empty line, then a name and a report line per file.
  std::vector<int> refusedPass(corpus.files.size(), -1);
  std::istringstream lines(result.output);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    if (indexOf.count(line) != 0) {
      current = line;
    } else if (!current.empty()) {
      refusedPass[indexOf[current]] = line.rfind("  (left as it was:", 0) == 0 ? 1
                                      : line.rfind("  (not wrapped:", 0) == 0  ? 2
                                                                               : 0;
      current.clear();
    }
  }
  const bool wraps = PassCount(format) > 1;
  std::vector<std::string> problems(corpus.files.size());
  std::vector<std::string> causes(corpus.files.size());
  ForEachInParallel(corpus.files.size(), [&](std::size_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%05zu.PAS", i);
    std::string after;
    std::string backup;
    bool hasBackup = ReadFileBytes(dir.path() + "/" + std::string(name, 6) + ".BAK", &backup);
    if (refusedPass[i] < 0 || !ReadFileBytes(dir.PathOf(name), &after)) {
      problems[i] = "not reported or gone";
      return;
    }
    // The run reads each file in the dialect its text and name show.
    FormatOptions fileFormat = format;
    fileFormat.dialect = ChooseDialect(originals[i], name);
    const TokenRules strict{.dialect = fileFormat.dialect};
    const TokenRules wrapping{.wrapAllowances = true, .dialect = fileFormat.dialect};
    if (refusedPass[i] == 1) {
      if (after != originals[i] || hasBackup) problems[i] = "left as it was, but changed";
      causes[i] = CauseOf(originals[i], AfterPasses(originals[i], fileFormat, 1), strict);
      return;
    }
    // A source without CR comes out as Unix text, whose lines end in no blank and which ends
    // in one line end: a comment that ended a line with blanks has lost them, one never
    // closed the empty lines at its end. Compared without them on both sides.
    const bool unixText = originals[i].find('\r') == std::string::npos;
    const std::string before = unixText ? WithoutBlanksAtLineEnds(originals[i]) : originals[i];
    const std::string written = unixText ? WithoutBlanksAtLineEnds(after) : after;
    MemorySource a(before);
    MemorySource b(written);
    if (!ProveSameProgram(a, b, wraps ? wrapping : strict).same) {
      problems[i] = "its program changed";
    }
    // A file that comes out as it went in is not written, and gets no backup.
    if (after == originals[i]) {
      if (hasBackup) problems[i] += " (a backup of a file left as it was)";
    } else if (!hasBackup || backup != originals[i]) {
      problems[i] += " (no backup of the original)";
    }
    if (refusedPass[i] == 2) {
      std::string onePass = AfterPasses(originals[i], fileFormat, 1);
      if (after != onePass) problems[i] += " (not the one-pass text)";
      std::string wrapped = AfterPasses(originals[i], fileFormat, 2);
      MemorySource w1(onePass);
      MemorySource w2(wrapped);
      bool wrapKept = ProveSameProgram(w1, w2, wrapping).same;
      causes[i] =
          wrapKept ? "pass 3: " + CauseOf(wrapped, AfterPasses(originals[i], fileFormat, 3), strict)
                   : "pass 2: " + CauseOf(onePass, wrapped, wrapping);
    }
  });
  std::map<std::string, std::vector<std::string>> byCause;
  std::size_t left = 0;
  for (std::size_t i = 0; i < corpus.files.size(); ++i) {
    EXPECT_EQ(problems[i], "") << corpus.files[i];
    if (refusedPass[i] > 0) {
      ++left;
      byCause[causes[i]].push_back(corpus.files[i]);
    }
  }
  std::printf(
      "In place (%s) over %zu files of %s (%.1f s): exit status %d, %zu left as they "
      "were or not wrapped\n",
      options.empty() ? "default" : options[0].c_str(), corpus.files.size(), corpus.root.c_str(),
      SecondsSince(start), result.exitStatus, left);
  for (const auto& [cause, files] : byCause) {
    std::printf("  %s: %zu\n", cause.c_str(), files.size());
    for (std::size_t k = 0; k < files.size() && k < 3; ++k) {
      std::printf("    %s\n", files[k].c_str());
    }
  }
  EXPECT_EQ(result.exitStatus, left == 0 ? 0 : 1);
}

TEST(CorpusInPlace, EveryFileKeepsItsProgramOrIsLeftAsItWas) {
  RunCorpusInPlace({}, FormatOptions{});
}

TEST(CorpusInPlace, EveryWrappedFileKeepsItsProgramOrItsOnePassText) {
  FormatOptions format;
  // Must match the "-s:80" below: the program gets the argument, while the passes repeated in
  // memory use this value.
  format.lineLength = 80;
  RunCorpusInPlace({"-s:80"}, format);
}

}  // namespace
}  // namespace kempt::testing
