/*
 * Works on a copy of the run's options, so one file's dialect never reaches another.
 */
#include "shell/file_dialect.h"

namespace kempt {

FormatOptions OptionsForFile(const FormatOptions& run, bool perFile, std::string_view text,
                             std::string_view name) {
  FormatOptions options = run;
  if (perFile) options.dialect = ChooseDialect(text, name);
  return options;
}

}  // namespace kempt
