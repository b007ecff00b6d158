// libFuzzer target over the formatting engine. The first four bytes of an input choose the
// options, the rest is the source text. Beyond "no crash, no sanitizer report" it checks
// what a user relies on when a file is rewritten in place:
//  - a formatting pass loses and adds no character: once blanks, tabs, CR, LF and the
//    trailing 0x1A bytes are removed and letters folded to one case, its output is the
//    source up to its first 0x1A;
//  - the three passes of a short line length add nothing but the "'+'" that continues a
//    split literal;
//  - the engine gives the same bytes however its input arrives (one block, or small chunks
//    that split every run the reader takes at once);
//  - a formatted text is a fixed point: for a source the proof accepts, formatting the
//    output again with the same options gives the same bytes, at every option set with
//    neither a line length (-s) nor a comment column (-y), where docs/STABILITY.md lists
//    causes still known to break it (KEMPT_FUZZ_FIXED_POINT in the environment: 0 turns
//    the check off, "s" adds the sets with a line length, "all" checks every set);
//  - the program stays the same: for a source with no string left open at its line end
//    (which the passes read on into the next line, and the proof refuses), the proof finds
//    the tokens of the source in the output of one pass, and in that of three with the
//    allowances of line wrapping, both read in the dialect the options name (Borland
//    Pascal, or objfpc, where comments nest); the forms of other dialects ("//" comments,
//    "+=", "**", "&name") are read in every dialect. A text with a '^' in it is
//    not held to this: the proof reads a caret as the compiler does, by where it stands in
//    the declarations and by the conditional branches before it, which the rules do not
//    follow, so on such text (valid or not) a refusal is the expected, safe answer. What
//    the rules do with carets is judged by the compiler instead (scripts/caret-judge).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "proof/pascal_lexer.h"
#include "proof/token_proof.h"

namespace {

using kempt::CaseMode;
using kempt::FormatOptions;
using kempt::KeywordDictionary;

constexpr std::size_t kOptionBytes = 4;
constexpr char kEndOfText = 0x1A;

// Dictionaries for the case modes a run can ask for; built once, read-only afterwards.
struct Dictionaries {
  KeywordDictionary none;
  KeywordDictionary modes[4];
};

const Dictionaries& TheDictionaries() {
  static const Dictionaries built = [] {
    Dictionaries d;
    const CaseMode byChoice[4][5] = {
        {CaseMode::AsListed, CaseMode::AsListed, CaseMode::AsListed, CaseMode::AsListed,
         CaseMode::AsListed},
        {CaseMode::Upper, CaseMode::Upper, CaseMode::Upper, CaseMode::Upper, CaseMode::Upper},
        {CaseMode::Lower, CaseMode::Lower, CaseMode::Lower, CaseMode::Lower, CaseMode::Lower},
        {CaseMode::Upper, CaseMode::Lower, CaseMode::AsListed, CaseMode::Lower, CaseMode::Upper},
    };
    auto noFile = [](const std::string&, std::uint16_t* error) {
      *error = 2;
      return std::unique_ptr<kempt::ByteSource>();
    };
    for (int i = 0; i < 4; ++i) {
      kempt::DictionaryOptions options;
      options.functionCase = byChoice[i][0];
      options.procedureCase = byChoice[i][1];
      options.reservedCase = byChoice[i][2];
      options.typeCase = byChoice[i][3];
      options.variableCase = byChoice[i][4];
      kempt::BuildDictionary(d.modes[i], options, noFile);
    }
    kempt::DictionaryOptions off;
    off.convertKeywords = false;
    kempt::BuildDictionary(d.none, off, noFile);
    return d;
  }();
  return built;
}

// Gives its text in chunks of a fixed small size, so that the reader's buffer boundaries
// fall everywhere.
class ChunkedSource : public kempt::ByteSource {
 public:
  ChunkedSource(std::string_view text, std::size_t chunk) : text_(text), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t capacity, std::uint16_t*) override {
    std::size_t count = std::min({capacity, chunk_, text_.size() - position_});
    std::copy_n(text_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }

 private:
  std::string_view text_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

struct Choice {
  FormatOptions options;
  int caseModes = 0;      // which of the dictionaries' case modes
  std::size_t chunk = 1;  // chunk size of the second reading
};

// Byte 0: flags (bit 7: the objfpc dialect); byte 1: indent step; byte 2: line length;
// byte 3: comment column and chunk size. Every value the command line can give is
// reachable, and only those.
Choice DecodeChoice(const std::uint8_t* bytes) {
  Choice choice;
  FormatOptions& o = choice.options;
  std::uint8_t flags = bytes[0];
  o.convertKeywords = (flags & 0x01) == 0;
  o.structureBlocks = (flags & 0x02) == 0;
  o.keepCompact = (flags & 0x04) != 0;
  o.commentColumnSet = (flags & 0x08) != 0;
  bool wraps = (flags & 0x10) != 0;
  choice.caseModes = (flags >> 5) & 0x03;
  o.dialect = (flags & 0x80) != 0 ? kempt::Dialect::objfpc : kempt::Dialect::bp7;
  o.indentStep = static_cast<std::uint8_t>(bytes[1] % 11);
  if (o.indentStep == 0) o.structureBlocks = false;  // -d:0
  o.lineLength = wraps ? static_cast<std::uint8_t>(40 + bytes[2] % 215) : 255;
  // -y may not lie beyond the line length.
  o.commentColumn = static_cast<std::uint16_t>(1 + bytes[3] % o.lineLength);
  choice.chunk = 1 + (bytes[3] >> 4) % 8;
  return choice;
}

std::string_view UpToEndOfText(std::string_view text) {
  std::size_t mark = text.find(kEndOfText);
  return mark == std::string_view::npos ? text : text.substr(0, mark);
}

std::string_view WithoutTrailingEndOfText(std::string_view text) {
  while (!text.empty() && text.back() == kEndOfText) text.remove_suffix(1);
  return text;
}

// The characters of a text that formatting must keep: no blanks, tabs or line ends, and
// letters in one case.
std::string Normalised(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    kept += c;
  }
  return kept;
}

// Whether `wrapped` is `source` with nothing added but copies of "'+'". Which of the
// quotes and pluses of `wrapped` are the added ones can be ambiguous, so every way of
// reading it is followed (the set of source positions reachable at each position of
// `wrapped` stays tiny in practice).
bool OnlyContinuationsAdded(std::string_view source, std::string_view wrapped) {
  if (wrapped.size() < source.size() || (wrapped.size() - source.size()) % 3 != 0) return false;
  // reachable[j % 4] holds the source positions that can stand against wrapped position j;
  // a step goes from j to j + 1 (a kept character) or j + 3 (an added "'+'").
  std::vector<std::size_t> reachable[4];
  reachable[0].push_back(0);
  auto add = [&reachable](std::size_t at, std::size_t position) {
    std::vector<std::size_t>& there = reachable[at % 4];
    if (std::find(there.begin(), there.end(), position) == there.end()) {
      there.push_back(position);
    }
  };
  for (std::size_t j = 0; j < wrapped.size(); ++j) {
    std::vector<std::size_t>& here = reachable[j % 4];
    for (std::size_t i : here) {
      if (i < source.size() && source[i] == wrapped[j]) add(j + 1, i + 1);
      if (wrapped.substr(j, 3) == "'+'") add(j + 3, i);
    }
    here.clear();
  }
  const std::vector<std::size_t>& last = reachable[wrapped.size() % 4];
  return std::find(last.begin(), last.end(), source.size()) != last.end();
}

std::string OnePass(std::string_view text, const FormatOptions& options,
                    const KeywordDictionary& dictionary, std::size_t chunk) {
  kempt::MemorySink sink;
  if (chunk == 0) {
    kempt::MemorySource source(text);
    kempt::RunPass(1, source, sink, options, dictionary);
  } else {
    ChunkedSource source(text, chunk);
    kempt::RunPass(1, source, sink, options, dictionary);
  }
  return sink.TakeText();
}

[[noreturn]] void Fail(const char* what, std::string_view expected, std::string_view actual);

// Whether the proof reads `text` in `dialect` with no string left open at its line end: a
// token of that kind never appears in the canonical stream otherwise (content bytes that
// low are escaped).
bool ClosesItsStrings(std::string_view text, kempt::Dialect dialect) {
  kempt::MemorySource source(text);
  kempt::PascalLexer lexer(source, kempt::TokenRules{.dialect = dialect});
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    if (chunk.find(static_cast<char>(kempt::kUnclosedToken)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The source line at which the proof finds `after` to differ from `before`; 0 when it
// finds the same program.
std::uint32_t ChangedLine(std::string_view before, std::string_view after, bool wrapAllowances,
                          kempt::Dialect dialect) {
  kempt::MemorySource beforeSource(before);
  kempt::MemorySource afterSource(after);
  kempt::ProofResult proof = kempt::ProveSameProgram(
      beforeSource, afterSource,
      kempt::TokenRules{.wrapAllowances = wrapAllowances, .dialect = dialect});
  return proof.same ? 0 : std::max<std::uint32_t>(proof.line, 1);
}

[[noreturn]] void FailProof(const char* what, std::uint32_t line, std::string_view source,
                            std::string_view output) {
  std::fprintf(stderr, "%s at source line %u\n", what, line);
  Fail("", source, output);
}

[[noreturn]] void Fail(const char* what, std::string_view expected, std::string_view actual) {
  // Written with fwrite: a NUL in the text must not end it.
  std::fprintf(stderr, "%s\n--- expected (%zu bytes):\n", what, expected.size());
  std::fwrite(expected.data(), 1, expected.size(), stderr);
  std::fprintf(stderr, "\n--- actual (%zu bytes):\n", actual.size());
  std::fwrite(actual.data(), 1, actual.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The option sets at which the fixed point is checked, from KEMPT_FUZZ_FIXED_POINT: "0"
// none, "s" also those with a line length, "all" every set; by default those with
// neither a line length nor a comment column.
enum class FixedPointSets { None, OnePass, LineLengths, All };

FixedPointSets FixedPointSetsAsked() {
  const char* asked = std::getenv("KEMPT_FUZZ_FIXED_POINT");
  std::string_view value = asked == nullptr ? "" : asked;
  if (value == "0") return FixedPointSets::None;
  if (value == "s") return FixedPointSets::LineLengths;
  if (value == "all") return FixedPointSets::All;
  return FixedPointSets::OnePass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  Choice choice = DecodeChoice(data);
  std::string_view source(reinterpret_cast<const char*>(data) + kOptionBytes, size - kOptionBytes);
  const Dictionaries& dictionaries = TheDictionaries();
  const KeywordDictionary& dictionary =
      choice.options.convertKeywords ? dictionaries.modes[choice.caseModes] : dictionaries.none;

  std::string once = OnePass(source, choice.options, dictionary, 0);
  std::string expected = Normalised(UpToEndOfText(source));
  std::string kept = Normalised(WithoutTrailingEndOfText(once));
  if (kept != expected) Fail("a formatting pass lost or added a character", expected, kept);

  std::string_view text = UpToEndOfText(source);
  const kempt::Dialect dialect = choice.options.dialect;
  bool provable = text.find('^') == std::string_view::npos && ClosesItsStrings(text, dialect);
  if (provable) {
    if (std::uint32_t line = ChangedLine(text, once, false, dialect)) {
      FailProof("a formatting pass changed the program", line, text, once);
    }
  }

  std::string chunked = OnePass(source, choice.options, dictionary, choice.chunk);
  if (chunked != once) Fail("the output depends on how the input is read", once, chunked);

  std::string written = once;
  if (kempt::PassCount(choice.options) == 3) {
    std::string wrapped = kempt::FormatText(source, choice.options, dictionary);
    written = wrapped;
    std::string wrappedKept = Normalised(WithoutTrailingEndOfText(wrapped));
    if (!OnlyContinuationsAdded(expected, wrappedKept)) {
      Fail("the three passes changed more than the continuation of literals", expected,
           wrappedKept);
    }
    if (provable) {
      if (std::uint32_t line = ChangedLine(text, wrapped, true, dialect)) {
        FailProof("the three passes changed the program", line, text, wrapped);
      }
    }
  }

  // With a comment column (-y) or a line length (-s) the fixed point does not hold yet for
  // every text (docs/STABILITY.md); KEMPT_FUZZ_FIXED_POINT asks for those sets too.
  static const FixedPointSets checked = FixedPointSetsAsked();
  bool wraps = kempt::PassCount(choice.options) == 3;
  bool fixedPointChecked = choice.options.commentColumnSet ? checked == FixedPointSets::All
                           : wraps                         ? checked >= FixedPointSets::LineLengths
                                                           : checked >= FixedPointSets::OnePass;
  if (provable && fixedPointChecked) {
    std::string again = kempt::FormatText(written, choice.options, dictionary);
    if (again != written) Fail("formatting the output again changed it", written, again);
  }
  return 0;
}
