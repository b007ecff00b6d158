// All console text goes to standard output, lines ended with LF; failures to write it are
// not checked, as nothing could report them.
#pragma once

#include <string_view>

namespace kempt {

void WriteConsole(std::string_view text);
void WriteConsoleLine(std::string_view line);

}  // namespace kempt
