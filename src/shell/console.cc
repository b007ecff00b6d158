#include "shell/console.h"

#include <cstdio>

namespace kempt {

void WriteConsole(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void WriteConsoleLine(std::string_view line) {
  WriteConsole(line);
  std::fputc('\n', stdout);
}

}  // namespace kempt
