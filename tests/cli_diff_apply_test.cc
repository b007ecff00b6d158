// The output of --diff applies: fed to git apply or to patch -p1 in the folder where kempt
// ran, it leaves the files that kempt writes in place. End to end with the built binary and
// the real tools; a test is skipped when its tool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/expect_run.h"
#include "support/shell_harness.h"

namespace kempt {
namespace {

using testing::ExpectRun;
using testing::ExpectSameFiles;
using testing::RunKempt;
using testing::ScratchDirectory;
using Files = std::map<std::string, std::string>;

// Folders, names with blanks (one at the start of a name), a name beyond ASCII, CR LF and LF
// line ends, a text that ends in its 0x1A bytes, and one file formatted already.
const Files kTree = {
    {"top.pas", "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n"},
    {"sub dir/my prog.pas",
     "unit u;\r\ninterface\r\nprocedure p;\r\nimplementation\r\n"
     "procedure p;begin if x>1 then y:=2 end;\r\nend.\r\n\x1a"},
    {"sub dir/deeper/ a b .pas", "begin\nx:=1;\nend.\n"},
    {"Beginners/arr_max.pas",
     "program arr_max;\r\nvar a:array[1..10] of integer;i,m:integer;\r\nbegin\r\nm:=0;\r\n"
     "for i:=1 to 10 do\r\nbegin\r\nreadln(a[i]);\r\nif a[i]>m then m:=a[i];\r\nend;\r\n"
     "writeln('the largest of the ten numbers read is ',m);\r\nend.\r\n"},
    {"\xC3\x9c"
     "bung.pas",
     "begin write('x') end."},
    {"lib/done.inc", "Begin\r\nEnd.\r\n\x1a\x1a"},
};

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A scratch folder holding kTree in its folder "proj"; for git, optionally inside a
// repository whose top is the scratch folder, so that "proj" is a folder within it.
struct Project {
  explicit Project(bool inRepository) {
    dir.MakeDirectory("proj");
    for (const auto& [path, bytes] : kTree) {
      for (std::size_t slash = path.find('/'); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        if (!std::filesystem::exists(dir.PathOf("proj/" + path.substr(0, slash)))) {
          dir.MakeDirectory("proj/" + path.substr(0, slash));
        }
      }
      dir.Write("proj/" + path, bytes);
    }
    if (inRepository) {
      EXPECT_EQ(std::system(("git init -q '" + dir.path() + "'").c_str()), 0);
    }
  }
  // The files below "proj", by their paths within it (no folders).
  Files Tree() const {
    Files tree;
    for (const auto& [path, bytes] : dir.Files()) {
      if (path.starts_with("proj/") && !path.ends_with('/')) tree[path.substr(5)] = bytes;
    }
    return tree;
  }
  ScratchDirectory dir;
};

// For each way of naming the sources: the diff of a run in "proj" is shown with nothing
// else and changes nothing, and `apply`, run in "proj" of a copy with the diff on its
// standard input, leaves there what kempt writes in place with the same options.
void ExpectTheDiffApplies(const std::string& apply, bool inRepository) {
  const std::vector<std::vector<std::string>> sourceLists = {
      {"."},
      {"./"},
      {"top.pas", "sub dir", "./Beginners/arr_max.pas",
       ".//\xC3\x9c"
       "bung.pas"},
      {"--eol=lf", "-r:u", "-s:40", "."},
  };
  for (const std::vector<std::string>& arguments : sourceLists) {
    std::string shown;
    for (const std::string& argument : arguments) shown += "[" + argument + "] ";
    SCOPED_TRACE(apply + " " + shown);

    Project original(inRepository);
    std::vector<std::string> diff = {"--diff"};
    diff.insert(diff.end(), arguments.begin(), arguments.end());
    testing::ProgramResult result = RunKempt(original.dir.PathOf("proj"), diff);
    EXPECT_EQ(result.exitStatus, 1) << "some file would change";
    EXPECT_EQ(result.errors, "");
    ExpectSameFiles(original.Tree(), kTree, "the diff changes nothing");

    Project inPlace(false);
    std::vector<std::string> rewrite = {"--no-backup", "--quiet"};
    rewrite.insert(rewrite.end(), arguments.begin(), arguments.end());
    ExpectRun(RunKempt(inPlace.dir.PathOf("proj"), rewrite), inPlace.dir, {});
    ASSERT_NE(inPlace.Tree(), kTree) << "the run in place changes files";

    Project patched(inRepository);
    patched.dir.Write("the.diff", result.output);
    const std::string command =
        "cd '" + patched.dir.PathOf("proj") + "' && " + apply + " < ../the.diff";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    ExpectSameFiles(patched.Tree(), inPlace.Tree(), "applied");
  }
}

TEST(CliDiffApply, GitApplyTakesTheDiffFromTheFolderKemptRanIn) {
  if (!Installed("git")) GTEST_SKIP() << "git is not installed";
  ExpectTheDiffApplies("git apply", /*inRepository=*/false);
  ExpectTheDiffApplies("git apply", /*inRepository=*/true);
}

TEST(CliDiffApply, PatchTakesTheDiffWithOneFolderStripped) {
  if (!Installed("patch")) GTEST_SKIP() << "patch is not installed";
  ExpectTheDiffApplies("patch -p1 -s", /*inRepository=*/false);
}

}  // namespace
}  // namespace kempt
