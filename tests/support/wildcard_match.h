// The pattern match of the option list's Contains and Select.
#pragma once

namespace Support {

// Matches text against a pattern in which '*' stands for any run of
// characters (also none) and '?' for any single character; every other
// character stands for itself, case-sensitively. Both strings are read only
// up to their terminating NUL. A null pattern or text never matches.
bool WildcardMatch(const char* pattern, const char* text);

}  // namespace Support
