// Building the keyword dictionary and looking words up in it.
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keywords/dictionary.h"
#include "keywords/keyword_tables.h"
#include "keywords/next_word.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

// Files in memory for OpenForReading: a name maps to its bytes or to a failed open.
struct FakeFiles {
  // Holds the bytes each name opens to. A name found in neither map counts as a missing file, so a
  // test that wants a plain "not found" sets nothing up.
  std::map<std::string, std::string> contents;
  // Looked up before the contents, so a name entered in both maps fails to open.
  std::map<std::string, std::uint16_t> failures;  // status number of the open
  // Takes every name asked for, in order and before the outcome is known, so failed opens are
  // recorded too. Tests compare the whole vector, which also shows that a file was opened just
  // once.
  std::vector<std::string> opened;

  // The returned function captures this object by pointer and writes to its list of opened names.
  // The object must therefore stay alive, and in place, for as long as the function may be called.
  OpenForReading Opener() {
    return [this](const std::string& name, std::uint16_t* error) -> std::unique_ptr<ByteSource> {
      opened.push_back(name);
      if (auto failure = failures.find(name); failure != failures.end()) {
        *error = failure->second;
        return nullptr;
      }
      auto file = contents.find(name);
      // Status 2 is the number for a missing file. The FailedOpenGivesItsStatusNumber cases with a
      // failure of 0 rely on it coming from here.
      if (file == contents.end()) {
        *error = 2;
        return nullptr;
      }
      return std::make_unique<MemorySource>(file->second);
    };
  }
};

// What the formatter does with one word.
std::string Convert(const KeywordDictionary& dictionary, std::string word) {
  // The key is made from the word before the lookup, because the lookup overwrites the word when
  // it finds a node. An unknown word comes back as it was typed. The parameter is a copy, so the
  // caller's string does not change.
  std::string upper = UpperCase(word);
  LookupKeyword(dictionary, upper, word);
  return word;
}

// Builds a dictionary that is expected to load without an error. Without files, the empty local
// set is used and any open gives status 2, so options that name an own-words file need files
// passed in. The expectation is not fatal: after a failure the caller still gets whatever was
// loaded.
KeywordDictionary Build(const DictionaryOptions& options, FakeFiles* files = nullptr) {
  FakeFiles none;
  KeywordDictionary dictionary;
  std::uint8_t result = BuildDictionary(dictionary, options, (files ? *files : none).Opener());
  EXPECT_EQ(result, 0);
  return dictionary;
}

// Gives all five categories the same mode and leaves the other options at their defaults.
DictionaryOptions AllModes(CaseMode mode) {
  DictionaryOptions options;
  options.functionCase = options.procedureCase = options.reservedCase = options.typeCase =
      options.variableCase = mode;
  return options;
}

std::size_t KeysOfLength(const KeywordDictionary& dictionary, std::size_t length) {
  std::size_t count = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const KeywordNode& node : dictionary.nodes) count += node.length == length;
  return count;
}

// The keys of the tables in load order, and the 19 words of the later dialects.
constexpr std::size_t kBuiltinKeys = 1486 + 19;

// Checks the loaded tables by their counts and by properties of each node. A word added to or
// removed from the tables changes kBuiltinKeys and possibly the counts by length below.
TEST(KeywordDictionary, BuiltinBuildHoldsEveryKeyOnce) {
  KeywordDictionary dictionary = Build(DictionaryOptions{});
  EXPECT_EQ(dictionary.nodes.size(), kBuiltinKeys);
  // The map holds views instead of copies, so the dictionary must stay unchanged while the map is
  // in use.
  std::map<std::string_view, int> keys;
  std::size_t largest = 0;
  std::size_t largestLength = 0;
  for (std::size_t length = 1; length <= kMaxKeywordLength; ++length) {
    std::size_t count = KeysOfLength(dictionary, length);
    // The strict comparison keeps the first length that reaches the greatest count, so in a tie
    // the shorter length would be reported.
    if (count > largest) {
      largest = count;
      largestLength = length;
    }
  }
  EXPECT_EQ(KeysOfLength(dictionary, 8), 157u);  // with Operator and Property
  EXPECT_EQ(largestLength, 8u);
  EXPECT_EQ(KeysOfLength(dictionary, 1), 3u);  // D, X, Y
  EXPECT_EQ(KeysOfLength(dictionary, 26), 2u);
  for (const KeywordNode& node : dictionary.nodes) {
    // The second member of the result is false when the key was already in the map, which is how a
    // duplicate node shows up.
    EXPECT_TRUE(keys.emplace(node.Key(), 0).second) << node.Key();
    // The written form may differ from the key in letter case alone. Otherwise formatting would
    // replace a word by a different one.
    EXPECT_EQ(UpperCase(node.DisplayForm()), node.Key());
    EXPECT_GE(node.length, 1);
    EXPECT_LE(node.length, kMaxKeywordLength);
  }
}

// A key inserted more than once keeps the spelling of its last insertion as listed,
// whatever the case modes.
TEST(KeywordDictionary, RepeatedKeysEndWithTheirLastSpelling) {
  // Each pair is a word as typed and the spelling expected under every mode. With CaseMode::Lower,
  // for example, "bar" must still give "Bar", because a later insertion replaces the spelling that
  // the mode had produced.
  const std::pair<std::string, std::string> kRepeated[] = {
      {"bar", "Bar"},   {"SEG", "Seg"},     {"cgac", "CGAC"},
      {"ega", "EGA"},   {"mcgac", "MCGAC"}, {"MB_DEFBUTTON", "mb_DefButton"},
      {"segb", "SegB"}, {"TEST", "Test"},   {"WF_cpu", "wf_CPU"},
      {"x", "X"},
  };
  for (CaseMode mode : {CaseMode::Lower, CaseMode::AsListed, CaseMode::Upper}) {
    KeywordDictionary dictionary = Build(AllModes(mode));
    for (const auto& [word, display] : kRepeated) {
      EXPECT_EQ(Convert(dictionary, word), display) << "mode " << static_cast<int>(mode);
    }
  }
  // The same rule with a single category changed: lower-case variables would give "x" if the mode
  // were applied to the last insertion, but the listed "X" is expected.
  DictionaryOptions lowerVariables;
  lowerVariables.variableCase = CaseMode::Lower;
  EXPECT_EQ(Convert(Build(lowerVariables), "x"), "X");
}

struct ConversionCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Each one
  // changes the options it is handed.
  void (*configure)(DictionaryOptions&);
  std::vector<std::pair<std::string, std::string>> words;  // source word, written word
};

TEST(KeywordDictionary, CaseModesPerCategory) {
  // Words that match no key must come back as typed. That covers "createscalablefontresourcex" and
  // "screensaverconfiguredialogs", which have 27 letters, one more than the longest key, and
  // "Bar3D", which is looked up whole although its table entry is split at the digit.
  const ConversionCase cases[] = {
      {"as listed",
       [](DictionaryOptions&) {},
       {{"writeln", "WriteLn"},
        {"bar", "Bar"},
        {"d", "D"},
        {"dos", "DOS"},
        {"CALL", "Call"},
        {"getrop", "GetROP"},
        {"wf_", "wf_"},
        {"begin", "Begin"},
        {"SHL", "ShL"},
        {"xor", "XOr"},
        {"longint", "LongInt"},
        {"maxint", "MaxInt"},
        {"y", "Y"},
        {"ystart", "Ystart"},
        {"createscalablefontresource", "CreateScalableFontResource"},
        {"createscalablefontresourcex", "createscalablefontresourcex"},
        {"screensaverconfiguredialogs", "screensaverconfiguredialogs"},
        {"notaword", "notaword"},
        {"Bar3D", "Bar3D"}}},
      {"procedures lower",
       [](DictionaryOptions& o) { o.procedureCase = CaseMode::Lower; },
       // Bar is inserted again by Bar3D, exactly as written there.
       {{"WriteLn", "writeln"}, {"D", "d"}, {"BAR", "Bar"}, {"dos", "dos"}, {"sqrt", "Sqrt"}}},
      {"functions upper",
       [](DictionaryOptions& o) { o.functionCase = CaseMode::Upper; },
       // Seg comes back as listed from Seg0040 among the variables.
       {{"sqrt", "SQRT"}, {"GetRop", "GETROP"}, {"seg", "Seg"}, {"writeln", "WriteLn"}}},
      {"reserved upper",
       [](DictionaryOptions& o) { o.reservedCase = CaseMode::Upper; },
       {{"begin", "BEGIN"}, {"Shl", "SHL"}, {"integer", "Integer"}}},
      {"reserved lower",
       [](DictionaryOptions& o) { o.reservedCase = CaseMode::Lower; },
       {{"XOR", "xor"}, {"Implementation", "implementation"}}},
      {"types lower",
       [](DictionaryOptions& o) { o.typeCase = CaseMode::Lower; },
       {{"Integer", "integer"}, {"HWND", "hwnd"}, {"pchar", "pchar"}}},
      {"variables upper",
       [](DictionaryOptions& o) { o.variableCase = CaseMode::Upper; },
       {{"maxint", "MAXINT"},
        {"test", "Test"},
        {"x", "X"},
        {"y", "Y"},
        {"mb_defbutton", "mb_DefButton"},
        {"segA", "SEGA"},
        {"ibm", "IBM"},
        {"pc", "PC"}}},
      {"variables lower",
       [](DictionaryOptions& o) { o.variableCase = CaseMode::Lower; },
       {{"MaxInt", "maxint"},
        {"Y", "y"},
        {"X", "X"},
        {"ATT", "att"},
        {"egablack", "egablack"},
        {"ega", "EGA"},
        {"wf_", "wf_"},
        {"wf_cpu", "wf_CPU"}}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh options for every case keep the mode set by one row from carrying over into the next.
    DictionaryOptions options;
    c.configure(options);
    KeywordDictionary dictionary = Build(options);
    for (const auto& [word, written] : c.words) {
      EXPECT_EQ(Convert(dictionary, word), written) << word;
    }
  }
}

struct OwnWordsCase {
  const char* label;
  // The bytes of the own-words file, with line ends and Ctrl-Z exactly as they would be read.
  std::string file;
  bool convertKeywords;
  std::vector<std::pair<std::string, std::string>> words;  // source word, written word
};

TEST(KeywordDictionary, OwnWordsFile) {
  // The literal with the Ctrl-Z is written in two pieces because a hex escape takes in every hex
  // digit that follows it, and the A of "After" is one. In the case of long words, 29 letters are
  // cut to a key of 26, while looking up all 29 finds nothing.
  const OwnWordsCase cases[] = {
      {"overrides a category's case",
       "WRITELN\r\n",
       true,
       {{"writeln", "WRITELN"}, {"Write", "write"}}},
      {"adds new words",
       "MyUnit, my_Proc\r\nfile_NAME",
       true,
       {{"myunit", "MyUnit"},
        {"MY_PROC", "my_Proc"},
        {"File_Name", "file_NAME"},
        {"file", "File"}}},
      {"digits separate",
       "Int64 Word32x\r\n",
       true,
       {{"int", "Int"}, {"WORD", "Word"}, {"x", "x"}, {"int64", "int64"}}},
      {"words before a remark count",
       "Alpha, Beta # Gamma Delta\r\n#Epsilon\r\nZeta#Eta",
       true,
       {{"alpha", "Alpha"},
        {"beta", "Beta"},
        {"gamma", "gamma"},
        {"delta", "delta"},
        {"epsilon", "epsilon"},
        {"zeta", "Zeta"},
        {"eta", "eta"}}},
      {"last occurrence decides", "Foo\r\nFOO\r\nfOo\r\n", true, {{"foo", "fOo"}}},
      {"CR LF and lone CR lines",
       "One\r\nTwo\rThree\r\n\r\nFour",
       true,
       {{"one", "One"}, {"two", "Two"}, {"three", "Three"}, {"four", "Four"}}},
      {"LF lines after a remark line, as an editor on Linux saves them",
       "# my words\nMyUnit\nmy_Proc # a remark\nWRITELN\n",
       true,
       {{"myunit", "MyUnit"}, {"MY_PROC", "my_Proc"}, {"writeln", "WRITELN"}, {"a", "a"}}},
      {"mixed line ends, a remark ending at each",
       "One#Nota\nTwo#Notb\r\nThree#Notc\rFour",
       true,
       {{"one", "One"},
        {"two", "Two"},
        {"three", "Three"},
        {"four", "Four"},
        {"nota", "nota"},
        {"notb", "notb"},
        {"notc", "notc"}}},
      {"Ctrl-Z ends the file",
       "Before\r\n\x1A"
       "After\r\n",
       true,
       {{"before", "Before"}, {"after", "after"}}},
      {"long words are cut to 26",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabc\r\n",
       true,
       {{"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"abcdefghijklmnopqrstuvwxyzabc", "abcdefghijklmnopqrstuvwxyzabc"}}},
      {"without conversion only own words",
       "Sqrt\r\n",
       false,
       {{"sqrt", "Sqrt"}, {"writeln", "writeln"}}},
      {"empty file", "", true, {{"writeln", "writeln"}, {"sqrt", "Sqrt"}}},
  };
  for (const OwnWordsCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakeFiles files;
    files.contents["WORDS.TXT"] = c.file;
    DictionaryOptions options;
    options.convertKeywords = c.convertKeywords;
    // Lower-case procedures make the source of a spelling visible: "writeln" is the table's form
    // under this mode, and "WRITELN" can then only come from the own-words file. Sqrt is a
    // function and keeps its listed form.
    options.procedureCase = CaseMode::Lower;
    options.ownWordsFile = "WORDS.TXT";
    KeywordDictionary dictionary = Build(options, &files);
    EXPECT_EQ(files.opened, std::vector<std::string>{"WORDS.TXT"});
    for (const auto& [word, written] : c.words) {
      EXPECT_EQ(Convert(dictionary, word), written) << word;
    }
  }
}

// Counts nodes to show that an own word already in the tables adds none. WriteLn is known and
// NewWord is not, so the full build grows by 1. Without the tables both words are new, which gives
// 2.
TEST(KeywordDictionary, OwnWordsKeepTheirKeysCountable) {
  FakeFiles files;
  files.contents["w"] = "WriteLn NewWord\r\n";
  DictionaryOptions options;
  options.ownWordsFile = "w";
  EXPECT_EQ(Build(options, &files).nodes.size(), kBuiltinKeys + 1);
  options.convertKeywords = false;
  EXPECT_EQ(Build(options, &files).nodes.size(), 2u);
}

// The words of the later dialects are known only in the dialects their entries name, never
// in Borland Pascal, and none of them is a word of the tables it knows; a word of the
// own-words file is known everywhere.
TEST(KeywordDictionary, DialectWordsAreKnownOnlyInTheirDialects) {
  KeywordDictionary builtin = Build(DictionaryOptions{});
  std::map<std::string, DialectSet> known;
  // The keys are copied into strings here, so the map does not depend on the nodes. It gives the
  // dialects of a word directly by its upper-case key.
  for (const KeywordNode& node : builtin.nodes) known[std::string(node.Key())] = node.dialects;
  std::size_t dialectWords = 0;
  for (std::string_view entry : DialectWords().entries) {
    // Each call takes one word off the front of the entry, which is a copy made by the loop. The
    // first word is the keyword, and the words after it are the names of its dialects, so this
    // call must come before the inner loop.
    std::string_view word = NextWord(entry, SplitMode::ForKeywords);
    DialectSet named = 0;
    for (std::string_view name = NextWord(entry, SplitMode::ForKeywords); !name.empty();
         name = NextWord(entry, SplitMode::ForKeywords)) {
      // A fatal check, because the next line dereferences the optional, which must not be done
      // when the name is unknown.
      ASSERT_TRUE(DialectNamed(name).has_value()) << word << ": " << name;
      named |= DialectBit(*DialectNamed(name));
    }
    // Indexing the map adds a missing word with an empty set, so a keyword that was not loaded
    // shows up as a mismatch with the dialects its entry names.
    EXPECT_EQ(known[UpperCase(word)], named) << word;
    EXPECT_FALSE(InDialectSet(named, Dialect::bp7)) << word;
    ++dialectWords;
  }
  EXPECT_EQ(dialectWords, 19u);
  std::size_t everywhere = 0;
  for (const auto& [key, dialects] : known) everywhere += dialects == kEveryDialect;
  // All keys other than the 19 dialect words must be known in every dialect, which makes 1505 - 19
  // = 1486 of them.
  EXPECT_EQ(everywhere, known.size() - dialectWords);

  FakeFiles files;
  // TRY is already a key of the full build, as the unchanged node count below shows. The own word
  // must take over that node, giving it the spelling from the file and widening its dialects to
  // all of them.
  files.contents["w"] = "TRY\r\n";
  DictionaryOptions options;
  options.ownWordsFile = "w";
  KeywordDictionary own = Build(options, &files);
  EXPECT_EQ(own.nodes.size(), kBuiltinKeys);
  for (const KeywordNode& node : own.nodes) {
    if (node.Key() == "TRY") {
      EXPECT_EQ(node.DisplayForm(), "TRY");
      EXPECT_EQ(node.dialects, kEveryDialect);
    }
  }
}

// The status of a failed open must come back as the result of the build, whether or not the tables
// are loaded first.
TEST(KeywordDictionary, FailedOpenGivesItsStatusNumber) {
  struct FailureCase {
    const char* label;
    bool convertKeywords;
    std::uint16_t failure;  // 0: the file is simply missing
    std::uint8_t result;
  };
  const FailureCase cases[] = {
      {"missing file", true, 0, 2},
      {"missing directory", true, 3, 3},
      {"access denied", true, 5, 5},
      {"missing file without conversion", false, 0, 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakeFiles files;
    // With a failure of 0 no entry is made, and since the contents are empty too, the opener
    // itself answers with status 2.
    if (c.failure != 0) files.failures["C:\\NO\\WORDS.TXT"] = c.failure;
    DictionaryOptions options;
    options.convertKeywords = c.convertKeywords;
    options.ownWordsFile = "C:\\NO\\WORDS.TXT";
    KeywordDictionary dictionary;
    EXPECT_EQ(BuildDictionary(dictionary, options, files.Opener()), c.result);
    // The file is opened by its name exactly as given.
    EXPECT_EQ(files.opened, std::vector<std::string>{"C:\\NO\\WORDS.TXT"});
    // The tables loaded before the open stay loaded.
    EXPECT_EQ(dictionary.nodes.size(), c.convertKeywords ? kBuiltinKeys : 0u);
  }
}

// A read that fails partway is treated differently from a failed open: the result is still 0. Both
// words must be there, including "Second", whose line has no end.
TEST(KeywordDictionary, ReadFailureKeepsTheWordsSoFar) {
  DictionaryOptions options;
  options.convertKeywords = false;
  options.ownWordsFile = "W";
  KeywordDictionary dictionary;
  // Always succeeds in opening, so the error number is left untouched and any trouble comes from
  // reading the source.
  OpenForReading open = [](const std::string&, std::uint16_t*) {
    return std::make_unique<testing::FailingSource>("First\r\nSecond");
  };
  EXPECT_EQ(BuildDictionary(dictionary, options, open), 0);
  EXPECT_EQ(Convert(dictionary, "first"), "First");
  EXPECT_EQ(Convert(dictionary, "second"), "Second");
  EXPECT_EQ(dictionary.nodes.size(), 2u);
}

// With conversion off and no own-words file named, the build must succeed without opening
// anything. Lookups in the empty dictionary then leave words as they are.
TEST(KeywordDictionary, NothingToLoad) {
  DictionaryOptions options;
  options.convertKeywords = false;
  FakeFiles files;
  KeywordDictionary dictionary;
  EXPECT_EQ(BuildDictionary(dictionary, options, files.Opener()), 0);
  EXPECT_TRUE(files.opened.empty());
  EXPECT_TRUE(dictionary.nodes.empty());
  EXPECT_EQ(Convert(dictionary, "writeln"), "writeln");
  // An untouched dictionary answers too.
  EXPECT_EQ(Convert(KeywordDictionary{}, "begin"), "begin");
}

TEST(KeywordDictionary, InsertAndLookupOfSingleWords) {
  KeywordDictionary dictionary;
  // A key must have 1 to 26 bytes. The empty word and the one of 27 letters are dropped silently,
  // without being cut; shortening long own words happens before insertion.
  InsertKeyword(dictionary, "", CaseMode::AsListed);
  InsertKeyword(dictionary, std::string(27, 'q'), CaseMode::AsListed);
  EXPECT_TRUE(dictionary.nodes.empty());

  InsertKeyword(dictionary, "MixedCase", CaseMode::Lower);
  // The first insertion applies the mode, so the lookup gives the lower-case form and not the
  // spelling passed in.
  EXPECT_EQ(Convert(dictionary, "MIXEDCASE"), "mixedcase");
  // Again: the spelling is taken as passed, the case mode is not applied.
  InsertKeyword(dictionary, "MixedCase", CaseMode::Upper);
  EXPECT_EQ(Convert(dictionary, "mixedcase"), "MixedCase");
  // The second insertion changed the existing node instead of adding another.
  EXPECT_EQ(dictionary.nodes.size(), 1u);

  // Only a-z and A-Z fold; other bytes must match exactly.
  InsertKeyword(dictionary, "\xE4x_1", CaseMode::Upper);
  // The letter x was raised by CaseMode::Upper, while the byte 0xE4 stayed as it was. In Latin-1,
  // 0xC4 is the capital of 0xE4, and the next check makes sure that the two are not taken for the
  // same letter.
  EXPECT_EQ(Visible(Convert(dictionary, "\xE4X_1")), Visible("\xE4X_1"));
  EXPECT_EQ(Visible(Convert(dictionary, "\xC4x_1")), Visible("\xC4x_1"));

  // Keys outside 1 to 26 bytes leave the word alone.
  std::string word = "anything";
  LookupKeyword(dictionary, "", word);
  EXPECT_EQ(word, "anything");
}

// Checks that converting a word needs no new memory, by comparing the addresses of both buffers
// before and after.
TEST(KeywordDictionary, LookupReusesTheWordsStorage) {
  KeywordDictionary dictionary = Build(DictionaryOptions{});
  // At 26 letters this is as long as a key can be, and its written form has the same length, so
  // the replacement fits in the storage the word already has.
  std::string word = "createscalablefontresource";
  const char* storage = word.data();
  std::string upper;
  // Reserved before the address is taken, since growing the buffer later would move it and make
  // the comparison below fail.
  upper.reserve(255);
  const char* upperStorage = upper.data();
  UpperCaseInto(word, upper);
  LookupKeyword(dictionary, upper, word);
  EXPECT_EQ(word, "CreateScalableFontResource");
  EXPECT_EQ(word.data(), storage);
  EXPECT_EQ(upper.data(), upperStorage);
}

// The plain model of the dictionary: 26 lists by key length, the newest node first, a
// repeated key only taking the new spelling.
struct BucketModel {
  // Indexed directly by key length, from 1 to 26, which leaves element 0 unused. Each pair is the
  // upper-case key and the written form.
  std::vector<std::pair<std::string, std::string>> buckets[kMaxKeywordLength + 1];

  void Insert(std::string_view word, CaseMode mode) {
    if (word.empty() || word.size() > kMaxKeywordLength) return;
    std::string key = UpperCase(word);
    auto& bucket = buckets[word.size()];
    for (auto& node : bucket) {
      // A known key takes the word exactly as passed and ignores the mode, which is applied
      // further down for new keys alone.
      if (node.first == key) {
        node.second = std::string(word);
        return;
      }
    }
    std::string display = mode == CaseMode::Upper   ? UpperCase(word)
                          : mode == CaseMode::Lower ? LowerCase(word)
                                                    : std::string(word);
    // Keys are unique within a bucket, so the order of the nodes affects how long a search takes
    // but not what it finds.
    bucket.insert(bucket.begin(), {key, display});
  }

  void Lookup(std::string_view upperKey, std::string& word) const {
    if (upperKey.empty() || upperKey.size() > kMaxKeywordLength) return;
    for (const auto& node : buckets[upperKey.size()]) {
      if (node.first == upperKey) {
        word = node.second;
        return;
      }
    }
  }
};

// Runs the same insertions through the real dictionary and the simple model, then compares their
// answers for thousands of words. The model must be filled in the order the build uses, tables,
// dialect words, own words, because the last insertion of a key decides its spelling.
TEST(KeywordDictionary, AgreesWithTheBucketWalk) {
  // The fixed seed and the plain remainders below give the same words on every platform; the
  // standard's distributions may differ between libraries.
  std::mt19937 random(20240601);
  auto randomWord = [&random](std::size_t length) {
    static const char kLetters[] = "abcdefgABCDEFG_";
    std::string word;
    // The literal has 7 small letters, 7 capitals and an underscore, so 15 leaves out its
    // terminating zero. So few letters make repeated short words in different case likely.
    for (std::size_t i = 0; i < length; ++i) word += kLetters[random() % 15];
    return word;
  };
  std::string ownWords;
  std::vector<std::string> probes;
  for (int i = 0; i < 6000; ++i) {
    // Lengths run from 1 to 30, so some words exceed 26 and exercise the cutting of long own
    // words.
    std::string word = randomWord(1 + random() % 30);
    // A line ends after word 0 and then after every seventh word. The last index, 5999, is 7 *
    // 857, so the text ends with a complete CR LF.
    ownWords += word + (i % 7 == 0 ? "\r\n" : " ");
    probes.push_back(word);
    // A second random word that need not be in the file, so that misses are compared as well as
    // hits.
    probes.push_back(randomWord(1 + random() % 30));
  }
  // Indexed by table below, so the order must be that of TablesInLoadOrder, and the five
  // assignments to the options must follow it too. Neighbouring entries differ, so a mode applied
  // to the next table would show.
  const CaseMode modes[] = {CaseMode::Upper, CaseMode::Lower, CaseMode::AsListed, CaseMode::Lower,
                            CaseMode::Upper};
  DictionaryOptions options;
  options.procedureCase = modes[0];
  options.functionCase = modes[1];
  options.reservedCase = modes[2];
  options.typeCase = modes[3];
  options.variableCase = modes[4];
  options.ownWordsFile = "OWN";
  FakeFiles files;
  files.contents["OWN"] = ownWords;
  KeywordDictionary dictionary = Build(options, &files);

  BucketModel model;
  auto tables = TablesInLoadOrder();
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::string_view entry : tables[t]->entries) {
      // The whole entry is probed before the loop takes it apart. An entry such as Bar3D holds
      // several words and is not itself a key.
      probes.emplace_back(entry);
      for (std::string_view word = NextWord(entry, SplitMode::ForKeywords); !word.empty();
           word = NextWord(entry, SplitMode::ForKeywords)) {
        model.Insert(word, modes[t]);
        probes.emplace_back(LowerCase(word));
      }
    }
  }
  for (std::string_view entry : DialectWords().entries) {
    // Only the first word of an entry is a keyword; the dialect names after it must not enter the
    // model. These words follow the mode for reserved words.
    std::string_view word = NextWord(entry, SplitMode::ForKeywords);
    model.Insert(word, options.reservedCase);
    probes.emplace_back(LowerCase(word));
  }
  std::string_view line = ownWords;
  while (!line.empty()) {
    std::size_t end = line.find('\r');
    // Lines are limited to 255 bytes, but none here gets that long: seven words of 30 letters and
    // six blanks make 216.
    std::string_view rest = line.substr(0, std::min<std::size_t>(end, 255));
    // Skips the CR and the LF after it, which always come as a pair in this text.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 2);
    for (std::string_view word = NextWord(rest, SplitMode::ForKeywords); !word.empty();
         word = NextWord(rest, SplitMode::ForKeywords)) {
      // Cut to 26 bytes before insertion, because the model would ignore a longer word altogether.
      model.Insert(word.substr(0, 26), CaseMode::AsListed);
    }
  }

  std::size_t modelKeys = 0;
  for (const auto& bucket : model.buckets) modelKeys += bucket.size();
  EXPECT_EQ(dictionary.nodes.size(), modelKeys);
  std::size_t differences = 0;
  for (const std::string& probe : probes) {
    std::string expected = probe;
    model.Lookup(UpperCase(probe), expected);
    // Counts each difference but reports only the first nine, so a general failure does not flood
    // the output.
    if (Convert(dictionary, probe) != expected && ++differences < 10) {
      ADD_FAILURE() << probe << " gives " << Convert(dictionary, probe) << ", not " << expected;
    }
  }
  EXPECT_EQ(differences, 0u);
}

// The formatter finds a word in any case by hashing and comparing it in chunks of 8 bytes,
// the last one filled up with zeros; every length up to the longest key, and a change at any
// one position, must be told apart.
TEST(KeywordDictionary, FindWordTellsEveryLengthAndPositionApart) {
  // These are 27 characters, one more than a key may have, so each length from 1 to 26 gives a
  // proper prefix. The underscore adds a character without letter case.
  const std::string letters = "Ab_CdEfGhIjKlMnOpQrStUvWxYz";
  KeywordDictionary dictionary;
  for (std::size_t length = 1; length <= kMaxKeywordLength; ++length) {
    InsertKeyword(dictionary, letters.substr(0, length), CaseMode::AsListed);
  }
  for (std::size_t length = 1; length <= kMaxKeywordLength; ++length) {
    std::string word = LowerCase(letters.substr(0, length));
    SCOPED_TRACE(word);
    // The two hashes must agree, because one is taken from the word as typed and the other from
    // its upper-case key.
    EXPECT_EQ(WordHash(word), KeyHash(UpperCase(word)));
    const KeywordNode* node = FindWord(dictionary, MakeWordKey(word));
    ASSERT_NE(node, nullptr);
    // All keys here start alike, so the written form shows that the node of exactly this length
    // was found.
    EXPECT_EQ(node->DisplayForm(), letters.substr(0, length));
    // Comparing in chunks of 8 reads up to 7 bytes past the end of the key: a key of 9 bytes is
    // read as 16. The added zeros cover that.
    std::string key = UpperCase(word) + std::string(8, '\0');  // as a node holds it
    EXPECT_TRUE(SamePaddedKey(MakeWordKey(word), key.data()));
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = word;
      // The replacement always differs from the letter it replaces, even where that is a q. The
      // changed word cannot match another key either, since each length has just one.
      changed[at] = changed[at] == 'q' ? 'w' : 'q';
      // Equal hashes are rare, so the comparison is asked directly as well.
      EXPECT_FALSE(SamePaddedKey(MakeWordKey(changed), key.data())) << Visible(changed);
      EXPECT_EQ(FindWord(dictionary, MakeWordKey(changed)), nullptr) << Visible(changed);
    }
  }
  // At 28 characters this is longer than any key and must be turned down, although it begins with
  // the longest one.
  std::string longer = letters + "a";
  EXPECT_EQ(FindWord(dictionary, MakeWordKey(longer)), nullptr);
}

}  // namespace
}  // namespace kempt
