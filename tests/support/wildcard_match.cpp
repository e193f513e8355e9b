#include "support/wildcard_match.h"

namespace Support {

// Backtracks only to the most recent '*', so the cost stays bounded by
// pattern length times text length whatever the pattern holds: patterns come
// from stored option values and must not be able to stall the caller.
bool WildcardMatch(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return false;

  // Literal prefix up to the first '*'. A pattern that ends here fails on the
  // next text character, because its NUL differs from it.
  while (*text != '\0' && *pattern != '*') {
    if (*pattern != *text && *pattern != '?') return false;
    ++pattern;
    ++text;
  }

  // Once this loop runs, the pattern sits on a '*', so the restart point is
  // set before any mismatch can need it.
  const char* restartPattern = nullptr;
  const char* restartText = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      ++pattern;
      if (*pattern == '\0') return true;
      restartPattern = pattern;
      restartText = text + 1;
    } else if (*pattern == *text || *pattern == '?') {
      ++pattern;
      ++text;
    } else {
      pattern = restartPattern;
      text = restartText++;
    }
  }

  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace Support
