/*
 * Gives tests a scratch directory, a way to run the program in a child process, and the texts to
 * expect from it. The run functions all go through RunCaptured, which forks, points the three
 * standard streams at temporary files and reads two of them back after the child has ended. The
 * helpers at the end build expected output and replace measured times, so that reports can be
 * compared as plain strings.
 */
#include "support/shell_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/engine.h"

namespace kempt::testing {
namespace {

namespace fs = std::filesystem;

// Reads from the descriptor's current offset to the end of the file; a read interrupted by a
// signal is repeated.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

// Starts a child with standard input, output and error on files, runs `child` in it and
// collects output and error once it has ended.
ProgramResult RunCaptured(const std::string& directory, const std::function<void()>& child,
                          std::string_view input = "") {
  // Text still buffered at the fork would be copied into the child and written a second time, into
  // the captured output.
  std::fflush(stdout);
  std::fflush(stderr);
  // Files instead of pipes: the child can write any amount without a reader, so the parent may
  // wait for its end first and read afterwards.
  FILE* inFile = std::tmpfile();
  FILE* outFile = std::tmpfile();
  FILE* errFile = std::tmpfile();
  if (inFile == nullptr || outFile == nullptr || errFile == nullptr) {
    throw std::runtime_error("tmpfile failed");
  }
  if (std::fwrite(input.data(), 1, input.size(), inFile) != input.size() ||
      std::fflush(inFile) != 0) {
    throw std::runtime_error("cannot write the standard input of a child");
  }
  // The child inherits the file offset along with the descriptor, so it must stand at the start
  // for the input to be read.
  std::rewind(inFile);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(::fileno(inFile), 0);
    ::dup2(::fileno(outFile), 1);
    ::dup2(::fileno(errFile), 2);
    // Statuses 97 to 99 mark failures of the harness: 97 the exec failed, 98 the directory could
    // not be entered, 99 the body returned instead of ending the process.
    if (::chdir(directory.c_str()) != 0) ::_exit(98);
    child();
    // _exit does not flush stdio buffers, so what the body printed has to be written out here.
    std::fflush(stdout);
    ::_exit(99);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // Parent and child share each file's offset, which the child's writes have moved to the end;
  // without the seeks nothing would be read.
  ProgramResult result;
  ::lseek(::fileno(outFile), 0, SEEK_SET);
  ::lseek(::fileno(errFile), 0, SEEK_SET);
  result.output = ReadAll(::fileno(outFile));
  result.errors = ReadAll(::fileno(errFile));
  std::fclose(inFile);
  std::fclose(outFile);
  std::fclose(errFile);
  // A child ended by a signal has no exit status and is reported as -1.
  result.exitStatus = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

}  // namespace

const char* const kBannerText =
    "KEMPT Version 1.01\n"
    "Borland Pascal 7.0 beautifier\n"
    "(c) the KEMPT developers\n";

ScratchDirectory::ScratchDirectory() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string.
  std::string templ = (fs::temp_directory_path() / "kempt-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Directories a test made unreadable must be opened up again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory only when incremented, so permissions added now take effect
    // before its contents are listed. Links are passed over because changing permissions would
    // follow them to their targets.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + std::string(name));
}

void ScratchDirectory::MakeDirectory(std::string_view name) const {
  fs::create_directories(PathOf(name));
}

std::string ScratchDirectory::Read(std::string_view name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Names are relative to the scratch directory. A directory "SUB" is listed as "SUB/" and a link as
// "A -> B", both with empty contents, so a test sees them beside the ordinary files.
std::map<std::string, std::string> ScratchDirectory::Files() const {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = it->path().lexically_relative(path_).string();
    // Must come before the directory test, which follows links and would list a link to a
    // directory as a directory.
    if (it->is_symlink()) {
      files[relative + " -> " + fs::read_symlink(it->path()).string()] = "";
    } else if (it->is_directory()) {
      files[relative + "/"] = "";
    } else {
      files[relative] = Read(relative);
    }
  }
  return files;
}

// The current directory belongs to the whole process, so the change affects all its threads until
// the destructor restores the saved path.
CurrentDirectoryScope::CurrentDirectoryScope(const std::string& directory)
    : saved_(fs::current_path().string()) {
  fs::current_path(directory);
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

// Replaces the calling process and does not return, so it belongs in a child. A failed exec, or a
// build without the binary, ends the process with status 97.
void ExecKempt(const std::vector<std::string>& arguments) {
#ifdef KEMPT_BINARY
  std::vector<char*> argv;
  std::string program = KEMPT_BINARY;
  argv.push_back(program.data());
  // execv takes pointers to non-const characters, so argv points into these copies, which must
  // stay alive and unchanged until the call.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
#else
  (void)arguments;
#endif
  ::_exit(97);
}

ProgramResult RunKempt(const std::string& directory, const std::vector<std::string>& arguments) {
#ifdef KEMPT_BINARY
  return RunCaptured(directory, [&arguments] { ExecKempt(arguments); });
#else
  (void)directory;
  (void)arguments;
  throw std::runtime_error("the kempt binary was not built");
#endif
}

ProgramResult RunKemptWithInput(const std::string& directory,
                                const std::vector<std::string>& arguments, std::string_view input) {
#ifdef KEMPT_BINARY
  return RunCaptured(
      directory, [&arguments] { ExecKempt(arguments); }, input);
#else
  (void)directory;
  (void)arguments;
  (void)input;
  throw std::runtime_error("the kempt binary was not built");
#endif
}

ProgramResult RunInChild(const std::string& directory, const std::function<void()>& body) {
  return RunCaptured(directory, body);
}

// Puts back what follows the first 0x1A of the source. If only blanks, line ends and further 0x1A
// bytes follow, the formatted text is returned as it is. Otherwise its trailing 0x1A bytes are cut
// first, so the mark is not doubled: source "a", 0x1A, "b" and formatted "A", 0x1A give "A", 0x1A,
// "b".
std::string WithKeptTail(std::string_view source, std::string_view formatted) {
  std::size_t mark = source.find('\x1A');
  if (mark == std::string_view::npos || source.find_first_not_of(std::string_view("\x1A \t\r\n", 5),
                                                                 mark) == std::string_view::npos) {
    return std::string(formatted);
  }
  std::size_t end = formatted.find_last_not_of('\x1A');
  std::string text(formatted.substr(0, end == std::string_view::npos ? 0 : end + 1));
  return text + std::string(source.substr(mark));
}

// Each pass reads the previous pass's result with the kept tail attached; with `passes` below 1
// the text comes back unchanged.
std::string AfterPasses(std::string text, const FormatOptions& options, int passes) {
  for (int pass = 1; pass <= passes; ++pass) {
    MemorySource source(text);
    MemorySink sink;
    if (RunPass(pass, source, sink, options, BuiltinDictionary()) != 0) {
      throw std::runtime_error("a pass in memory failed");
    }
    text = WithKeptTail(text, sink.text());
  }
  return text;
}

std::string BadOption(std::string_view argument) {
  return "\nBad option!\n  " + std::string(argument) + "\nKEMPT -h for help\n";
}

std::string NotAllowedInOptionFile(std::string_view subject) {
  return "\nNot allowed option in the config file!\n  " + std::string(subject) +
         "\nKEMPT -h for help\n";
}

std::string Transcript(std::string_view afterBanner) {
  return std::string(kBannerText) + "\n" + std::string(afterBanner);
}

std::string FileReport(std::string_view name, std::string_view before, std::string_view after) {
  return std::string(name) + "\n  (from " + std::to_string(before.size()) + " Bytes to " +
         std::to_string(after.size()) + " Bytes in <S> seconds)\n";
}

std::string FileReport(std::string_view name, std::string_view before) {
  return FileReport(name, before, Formatted(before));
}

// Turns " Bytes in 0.3 seconds)" into the " Bytes in <S> seconds)" that FileReport writes. Only
// times with exactly one decimal match, so any other number format stays visible as a difference.
std::string NormaliseSeconds(std::string_view output) {
  static const std::regex kSeconds(" Bytes in -?[0-9]+\\.[0-9] seconds\\)");
  return std::regex_replace(std::string(output), kSeconds, " Bytes in <S> seconds)");
}

}  // namespace kempt::testing
