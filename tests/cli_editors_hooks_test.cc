// kempt in the tools around it, end to end with the built binary and the real tools: the
// script that formats the lines changed since the last commit, the pre-commit hooks with
// their args, and the editor recipes of the README (editors/), which must never put a
// message into the text. A test is skipped when its tool is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/expect_run.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ExpectSameFiles;
using testing::ExpectSameText;
using testing::ScratchDirectory;
using Files = std::map<std::string, std::string>;

const std::string kSourceDir = KEMPT_SOURCE_DIR;
#ifdef KEMPT_BINARY
const std::string kKempt = KEMPT_BINARY;
#else
const std::string kKempt = "kempt";
#endif

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` with sh in `directory`, its output thrown away; returns its exit status.
int RunShell(const std::string& directory, const std::string& command) {
  int status =
      std::system(("cd '" + directory + "' && { " + command + "; } >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadSourceFile(const std::string& path) {
  std::ifstream in(kSourceDir + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char kGit[] = "git -c user.email=k@example.org -c user.name=k -c init.defaultBranch=main";

const char kCommitted[] = "program p;\nbegin\nx:=1;\ny:=2;\nz:=3;\nend.\n";
const char kEdited[] = "program p;\nbegin\nx:=1;\ny:=22;\nz:=3;\nw:=4;\nend.\n";
const char kEditedDone[] = "program p;\nbegin\nx:=1;\n  Y := 22;\nz:=3;\n  w := 4;\nend.\n";
const char kDosCommitted[] = "begin\r\nq:=1;\r\nr:=1;\r\nend.\r\n";
const char kDosEdited[] = "begin\r\nq:=2;\r\nr:=1;\r\nend.\r\n";
const char kDosEditedDone[] = "begin\r\n  q := 2;\r\nr:=1;\r\nend.\r\n";

// scripts/kempt-changed: in a repository with one commit, only the lines changed since
// then are formatted, in the work tree or, with --cached, as staged.
TEST(KemptChanged, FormatsOnlyTheLinesChangedSinceTheLastCommit) {
  if (!Installed("git") || !Installed("bash")) GTEST_SKIP() << "git or bash is not installed";
  const std::string script = kSourceDir + "/scripts/kempt-changed";
  struct Case {
    const char* name;
    std::string steps;  // run after the edits, before the script
    std::string arguments;
    int exitStatus;
    Files files;
  } cases[] = {
      {"the work tree",
       "",
       "",
       0,
       {{"a.pas", kEditedDone},
        {"b c.PAS", kDosEditedDone},
        {"notes.txt", "x:=1;\n"},
        {"gone.pas", "begin\nx:=1;\n"}}},
      {"its own options",
       "",
       "-d:4",
       0,
       {{"a.pas", "program p;\nbegin\nx:=1;\n    Y := 22;\nz:=3;\n    w := 4;\nend.\n"},
        {"b c.PAS", "begin\r\n    q := 2;\r\nr:=1;\r\nend.\r\n"},
        {"notes.txt", "x:=1;\n"},
        {"gone.pas", "begin\nx:=1;\n"}}},
      {"--check changes nothing",
       "",
       "--check",
       1,
       {{"a.pas", kEdited},
        {"b c.PAS", kDosEdited},
        {"notes.txt", "x:=1;\n"},
        {"gone.pas", "begin\nx:=1;\n"}}},
      {"paths limit the files",
       "",
       "-- a.pas",
       0,
       {{"a.pas", kEditedDone},
        {"b c.PAS", kDosEdited},
        {"notes.txt", "x:=1;\n"},
        {"gone.pas", "begin\nx:=1;\n"}}},
      // Only a.pas is staged; a file added since is new in every line.
      {"--cached takes the staged lines",
       std::string(kGit) + " add a.pas && printf 'x:=1;\\n' > new.pas && " + kGit + " add new.pas",
       "--cached",
       0,
       {{"a.pas", kEditedDone},
        {"b c.PAS", kDosEdited},
        {"notes.txt", "x:=1;\n"},
        {"gone.pas", "begin\nx:=1;\n"},
        {"new.pas", "X := 1;\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("a.pas", kCommitted);
    dir.Write("b c.PAS", kDosCommitted);
    dir.Write("notes.txt", "x:=1;\n");
    dir.Write("gone.pas", "begin\nx:=1;\ny:=2;\n");
    ASSERT_EQ(RunShell(dir.path(), std::string(kGit) + " init -q . && " + kGit + " add . && " +
                                       kGit + " commit -qm start"),
              0);
    dir.Write("a.pas", kEdited);
    dir.Write("b c.PAS", kDosEdited);
    dir.Write("notes.txt", "x:=1;\n");
    dir.Write("gone.pas", "begin\nx:=1;\n");  // a line removed: nothing to format
    if (!c.steps.empty()) {
      ASSERT_EQ(RunShell(dir.path(), c.steps), 0);
    }
    EXPECT_EQ(RunShell(dir.path(), "KEMPT='" + kKempt + "' '" + script + "' " + c.arguments),
              c.exitStatus);
    Files files;
    for (const auto& [path, bytes] : dir.Files()) {
      if (!path.starts_with(".git/") && path != ".git/") files[path] = bytes;
    }
    ExpectSameFiles(files, c.files);
  }
}

// The hooks of .pre-commit-hooks.yaml, taken by pre-commit from a repository of their own (a
// local clone, no network): a hook's args are options, not file names.
TEST(PreCommit, HooksTakeTheirArgs) {
  if (!Installed("pre-commit") || !Installed("git")) GTEST_SKIP() << "pre-commit is not installed";
  ScratchDirectory dir;
  dir.MakeDirectory("hooks");
  dir.MakeDirectory("hooks/scripts");
  dir.MakeDirectory("proj");
  dir.Write("hooks/.pre-commit-hooks.yaml", ReadSourceFile(".pre-commit-hooks.yaml"));
  dir.Write("hooks/scripts/kempt-changed", ReadSourceFile("scripts/kempt-changed"));
  const std::string hooks = dir.PathOf("hooks");
  ASSERT_EQ(RunShell(hooks, "chmod +x scripts/kempt-changed && " + std::string(kGit) +
                                " init -q . && " + kGit + " add . && " + kGit +
                                " commit -qm hooks && " + kGit + " rev-parse HEAD > ../rev"),
            0);
  std::string rev = dir.Read("rev");
  rev.erase(rev.find_last_not_of('\n') + 1);
  const std::string environment = "PRE_COMMIT_HOME='" + dir.PathOf("home") + "' PATH='" +
                                  std::filesystem::path(kKempt).parent_path().string() +
                                  "':\"$PATH\" ";
  struct Case {
    const char* name;
    std::string hooksConfig;
    int exitStatus;
    std::string formatted;  // a.pas afterwards
  } cases[] = {
      {"kempt with args", "      - id: kempt\n        args: [-r:u, -d:4]\n", 1,
       "PROGRAM p;\nBEGIN\n    X := 1;\n    Y := 2;\nEND.\n"},
      {"kempt-check with args", "      - id: kempt-check\n        args: [-r:u]\n", 1,
       "program p;\nbegin\nX := 1;\ny:=2;\nend.\n"},
      {"kempt-changed with args", "      - id: kempt-changed\n        args: [-r:u]\n", 1,
       "program p;\nbegin\nX := 1;\n  Y := 2;\nend.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string proj = dir.PathOf("proj");
    ASSERT_EQ(RunShell(dir.path(), "rm -rf proj && mkdir proj"), 0);
    dir.Write("proj/a.pas", "program p;\nbegin\nX := 1;\ny:=1;\nend.\n");
    ASSERT_EQ(RunShell(proj, std::string(kGit) + " init -q . && " + kGit + " add . && " + kGit +
                                 " commit -qm start"),
              0);
    dir.Write("proj/a.pas", "program p;\nbegin\nX := 1;\ny:=2;\nend.\n");
    dir.Write("proj/.pre-commit-config.yaml", "repos:\n  - repo: " + hooks + "\n    rev: " + rev +
                                                  "\n    hooks:\n" + c.hooksConfig);
    ASSERT_EQ(RunShell(proj, std::string(kGit) + " add ."), 0);
    EXPECT_EQ(RunShell(proj, environment + "pre-commit run"), c.exitStatus);
    ExpectSameText(dir.Read("proj/a.pas"), c.formatted);
  }
}

// What an editor leaves in a file it saved with a recipe: the formatted text for a text kempt
// formats, and the file's own bytes when kempt fails (a text the proof refuses, a bad
// option): never a message.
void ExpectTheRecipeKeepsTheText(const std::string& editor,
                                 const std::string& formatAndSave /* %K: kempt, %O: options */) {
  struct Case {
    const char* name;
    std::string text;
    std::string options;
    std::string saved;
    std::string project = "";  // the .kempt beside the file
  } cases[] = {
      {"a text it formats", "program p;\nbegin\nx:=1;\nend.\n", "",
       "Program p;\nBegin\n  X := 1;\nEnd.\n"},
      {"a DOS text", "program p;\r\nbegin\r\nx:=1;\r\nend.\r\n", "",
       "Program p;\r\nBegin\r\n  X := 1;\r\nEnd.\r\n"},
      {"with options", "program p;\nbegin\nx:=1;\nend.\n", "-r:u",
       "PROGRAM p;\nBEGIN\n  X := 1;\nEND.\n"},
      // The file's name, given with --stdin-filepath, finds the project's options.
      {"the project's options", "program p;\nbegin\nx:=1;\nend.\n", "",
       "PROGRAM p;\nBEGIN\n  X := 1;\nEND.\n", "-r:u\n"},
      {"a text the proof refuses", "program c;\nbegin x:='it\n',s;\nend.\n", "",
       "program c;\nbegin x:='it\n',s;\nend.\n"},
      {"a bad option", "program p;\nbegin\nx:=1;\nend.\n", "-x",
       "program p;\nbegin\nx:=1;\nend.\n"},
      {"a bad option after a good one", "program p;\nbegin\nx:=1;\nend.\n", "-r:u -q",
       "program p;\nbegin\nx:=1;\nend.\n"},
      // The usage text goes to standard error with exit status 0: no text to take.
      {"the usage text", "program p;\nbegin\nx:=1;\nend.\n", "-h",
       "program p;\nbegin\nx:=1;\nend.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(editor + ": " + c.name);
    ScratchDirectory dir;
    dir.Write("a.pas", c.text);
    if (!c.project.empty()) dir.Write(".kempt", c.project);
    std::string command = formatAndSave;
    command.replace(command.find("%K"), 2, kKempt);
    command.replace(command.find("%O"), 2, c.options);
    EXPECT_EQ(RunShell(dir.path(), "timeout 60 " + command + " </dev/null"), 0);
    ExpectSameText(dir.Read("a.pas"), c.saved);
  }
}

TEST(EditorRecipes, VimNeverPutsAMessageInTheText) {
  if (!Installed("vim")) GTEST_SKIP() << "vim is not installed";
  ExpectTheRecipeKeepsTheText(
      "vim",
      "vim -N -u NONE -i NONE -n -es -c \"let g:kempt_command='%K'\" -c \"let "
      "g:kempt_options='%O'\" -c 'source " +
          kSourceDir + "/editors/kempt.vim' -c write -c 'qa!' a.pas");
}

TEST(EditorRecipes, NeovimNeverPutsAMessageInTheText) {
  if (!Installed("nvim")) GTEST_SKIP() << "nvim is not installed";
  ExpectTheRecipeKeepsTheText(
      "nvim",
      "nvim --headless -u NONE -i NONE -n -c \"let g:kempt_command='%K'\" -c \"let "
      "g:kempt_options='%O'\" -c 'source " +
          kSourceDir + "/editors/kempt.vim' -c write -c 'qa!' a.pas");
}

TEST(EditorRecipes, EmacsNeverPutsAMessageInTheText) {
  if (!Installed("emacs")) GTEST_SKIP() << "emacs is not installed";
  ExpectTheRecipeKeepsTheText(
      "emacs", "emacs -Q --batch -l " + kSourceDir +
                   "/editors/kempt.el --eval \"(setq kempt-command \\\"%K\\\" kempt-options "
                   "(split-string \\\"%O\\\"))\" a.pas --eval '(progn (set-buffer-modified-p t) "
                   "(save-buffer))'");
}

// The README shows the recipes that are tested here, as they stand in editors/.
TEST(EditorRecipes, TheReadmeShowsTheTestedRecipes) {
  const std::string readme = ReadSourceFile("README.md");
  for (const char* recipe : {"editors/kempt.vim", "editors/kempt.el"}) {
    SCOPED_TRACE(recipe);
    std::string indented;
    std::istringstream lines(ReadSourceFile(recipe));
    for (std::string line; std::getline(lines, line);) {
      indented += line.empty() ? "\n" : "    " + line + "\n";
    }
    ASSERT_FALSE(indented.empty());
    EXPECT_NE(readme.find(indented), std::string::npos) << "README.md does not show\n" << indented;
  }
}

}  // namespace
}  // namespace kempt
