/*
 * Translates DOS paths to host form and compares names and wildcard patterns by folding ASCII
 * letters to upper case. The functions keep no state and work on views or copies, so the caller's
 * text is never changed.
 */
#include "platform/dos_names.h"

#include <cstddef>

#include "platform/ascii_case.h"

namespace kempt {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Iterative wildcard match with one backtracking point per '*': linear in practice and
// never exponential, whatever the number of stars.
bool MatchWildcards(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, since a name may itself hold a '*', which would
    // otherwise use up the star as an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // Lets the last star swallow one more character and retries. "*.PAS" on "A.B.PAS" resumes at
      // 1, 2 and then 3, where ".PAS" fits.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string HostPath(std::string_view dosPath) {
  if (dosPath.size() >= 2 && IsLetter(dosPath[0]) && dosPath[1] == ':') dosPath.remove_prefix(2);
  std::string path(dosPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (MatchWildcards(pattern, name)) return true;
  // "README." fails against "README" above, then matches with its dot dropped; "README.." gets no
  // second try.
  bool endsInLoneDot = !pattern.empty() && pattern.back() == '.' &&
                       (pattern.size() == 1 || pattern[pattern.size() - 2] != '.');
  return endsInLoneDot && name.find('.') == std::string_view::npos &&
         MatchWildcards(pattern.substr(0, pattern.size() - 1), name);
}

std::string UpperCaseName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace kempt
