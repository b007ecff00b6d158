/*
 * Routes text to standard output or standard error, holding the banner back until the first
 * console write. Two variables carry this state between calls, so the stream for messages must be
 * chosen before the first message.
 */
#include "shell/console.h"

#include <cstdio>
#include <string>

namespace kempt {
namespace {

std::string pendingBanner;
bool messagesToStandardError = false;

void WriteTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void SetBanner(std::string_view banner) {
  pendingBanner = banner;
}

void LeaveOffBanner() {
  pendingBanner.clear();
}

void WritePendingBanner() {
  if (pendingBanner.empty()) return;
  std::string banner;
  // The swap empties pendingBanner, so later calls write no second banner.
  banner.swap(pendingBanner);
  WriteTo(stdout, banner);
}

void WriteConsole(std::string_view text) {
  WritePendingBanner();
  WriteTo(stdout, text);
}

void WriteConsoleLine(std::string_view line) {
  WriteConsole(line);
  std::fputc('\n', stdout);
}

bool ReadStandardInput(std::string* text) {
  char buffer[64 * 1024];
  // A short count reads on; 0 means end of input or an error, which ferror tells apart.
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, stdin))
    text->append(buffer, count);
  return std::ferror(stdin) == 0;
}

void KeepStandardOutputForTheResult() {
  LeaveOffBanner();
  messagesToStandardError = true;
}

void WriteNote(std::string_view text) {
  // Pushes out buffered output first, so that it precedes the note on a shared terminal.
  std::fflush(stdout);
  WriteTo(stderr, text);
}

void WriteMessage(std::string_view text) {
  if (messagesToStandardError) {
    std::fflush(stdout);
    WriteTo(stderr, text);
  } else {
    WriteConsole(text);
  }
}

}  // namespace kempt
