// DOS file names on a POSIX host: drive letters, backslashes and wildcard patterns.
#pragma once

#include <string>
#include <string_view>

namespace kempt {

/// The host path for a DOS path. There is only one file system, so a leading drive letter
/// and colon is dropped ("C:\WORK" is "/WORK", "C:TEST.PAS" is "TEST.PAS", "C:" is "");
/// every backslash becomes '/'.
std::string HostPath(std::string_view dosPath);

/// True when `name` matches the wildcard `pattern`, ignoring ASCII letter case: '*' matches
/// any run of characters, dots included, '?' exactly one character. A pattern that ends in
/// a lone '.' also matches a name without a dot ("README." finds README).
bool MatchesPattern(std::string_view pattern, std::string_view name);

/// ASCII-only upper case; every other byte is kept.
std::string UpperCaseName(std::string_view name);

/// True when the two names differ at most in the case of ASCII letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kempt
