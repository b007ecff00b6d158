// Which arguments are sources, end to end with the built binary: only "-" starts an option,
// so a name may begin with any other byte; the drive forms keep their meaning.
#include <gtest/gtest.h>

#include <filesystem>

#include "formatter/format.h"
#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::RunKempt;
using testing::ScratchDirectory;
using testing::Transcript;
using Files = std::map<std::string, std::string>;

const char kProgram[] = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
using testing::BadOption;

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "] ";
  return shown;
}

// A file whose name begins with any byte but '-' is formatted like any other: named as it
// is, without its extension, through a wildcard, or after a drive.
TEST(CliSources, ANameMayBeginWithAnyByteButTheMinus) {
  std::vector<std::string> names = {"Übung.pas", "#1.pas",    "(a).pas",   "@x.pas",  "~t.pas",
                                    " lead.pas", "\x80x.pas", "\xFFx.pas", "ab:c.pas"};
  for (char first : std::string_view("\"#$%&'()+,:;<=>@^`{|}~")) {
    names.push_back(std::string(1, first) + "n.pas");
  }
  for (const std::string& name : names) {
    const std::string stem = name.substr(0, name.size() - 4);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{name},
                                                      {stem},
                                                      {"C:" + name},
                                                      {"sub/../" + name},
                                                      {"-k", "--quiet", name, "-w"},
                                                      {stem.substr(0, 1) + "*.pas"}}) {
      SCOPED_TRACE(Shown(arguments));
      ScratchDirectory dir;
      dir.Write(name, kProgram);
      dir.MakeDirectory("sub");
      const bool quiet = arguments.size() > 1;
      FormatOptions options{.convertKeywords = !quiet, .keepCompact = quiet};
      const std::string formatted = testing::AfterPasses(kProgram, options, PassCount(options));
      const std::string backup = std::filesystem::path(name).replace_extension(".BAK").string();
      ExpectRun(RunKempt(dir.path(), arguments), dir,
                {.output = quiet ? "" : Transcript(testing::FileReport(name, kProgram, formatted)),
                 .files = Files{{name, formatted}, {backup, kProgram}, {"sub/", ""}}});
    }
  }
}

// Such a name that matches no file is a missing file, not a refused option; arguments that
// begin with '-' are still options, and the empty argument is still refused.
TEST(CliSources, OnlyTheMinusStartsAnOption) {
  struct Case {
    std::vector<std::string> arguments;
    std::string afterBanner;
    int exitStatus;
  } cases[] = {
      {{"~missing.pas"}, "\nFile not found\n  ~missing.pas\n", 1},
      // the whole selection comes first
      {{"a.pas", "+b.pas"}, "\nFile not found\n  +b.pas\n", 1},
      {{"#nodir/x.pas"}, "\nPath not found\n  #nodir/x.pas\n", 1},
      {{"~P", "-x"}, BadOption("-x"), 2},  // a source, then a refused option
      {{"-~", "a.pas"}, BadOption("-~"), 2},
      {{"-Übung.pas"}, BadOption("-Übung.pas"), 2},
      {{""}, BadOption("\"\""), 2},  // the empty argument, in quotes to be seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    ScratchDirectory dir;
    dir.Write("a.pas", kProgram);
    ExpectRun(RunKempt(dir.path(), c.arguments), dir,
              {.output = Transcript(c.afterBanner.substr(1)),
               .exitStatus = c.exitStatus,
               .files = Files{{"a.pas", kProgram}}});
  }
}

}  // namespace
}  // namespace kempt
