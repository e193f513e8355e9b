/*
 * Checks a matcher for patterns with "*" and "?" that must cover the whole text. A table gives
 * readable examples, and an exhaustive run over short words compares the matcher with a simple
 * recursive one. Match hands over exact-size heap copies, so these tests also expose reads past
 * either string. A last test bounds the time for patterns with many stars.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/wildcard_match.h"

namespace {

using Support::WildcardMatch;

// Heap copy of exactly the string and its NUL, so that a read past the end
// is a heap overflow the sanitizer build reports.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  // The extra byte is the NUL; without it the matcher would have no end to stop at.
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

bool Match(const std::string& pattern, const std::string& text) {
  // Both copies must live until the matcher returns, so they are held in named variables.
  const auto p = ExactCopy(pattern);
  const auto t = ExactCopy(text);
  return WildcardMatch(p.get(), t.get());
}

// Plain recursive definition of the same language, as a second route.
bool ReferenceMatch(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    // A star either matches nothing and is passed, or takes one character and stays. The check for
    // the end keeps the second route from stepping past the NUL. Trying both routes is costly, so
    // this is only for short words.
    return ReferenceMatch(pattern + 1, text) || (*text != '\0' && ReferenceMatch(pattern, text + 1));
  }
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && ReferenceMatch(pattern + 1, text + 1);
}

struct MatchCase {
  const char* pattern;
  const char* text;
  bool expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a parameter as text
// instead of raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << "'" << c.pattern << "' on '" << c.text << "'";
}

class WildcardMatchCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchCases, Answers) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Match(c.pattern, c.text), c.expected) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WildcardMatchCases,
    ::testing::Values(
        MatchCase{"a*c", "abc", true}, MatchCase{"a?c", "abc", true}, MatchCase{"*", "abc", true},
        MatchCase{"ab", "abc", false}, MatchCase{"abc", "abc", true}, MatchCase{"abcd", "abc", false},
        MatchCase{"", "", true}, MatchCase{"", "a", false}, MatchCase{"a", "", false},
        MatchCase{"*", "", true}, MatchCase{"***", "", true}, MatchCase{"?", "", false},
        MatchCase{"*?", "", false}, MatchCase{"*?", "x", true}, MatchCase{"??", "x", false},
        MatchCase{"A", "a", false}, MatchCase{"a*", "a", true}, MatchCase{"*a", "ba", true},
        MatchCase{"*a", "ab", false}, MatchCase{"*ab", "aab", true}, MatchCase{"*aab", "aaab", true},
        MatchCase{"a*b*c", "axxbyyc", true}, MatchCase{"a*b*c", "axxbyy", false},
        MatchCase{"*abc*d", "ababcXd", true}, MatchCase{"a*a*a", "aaaa", true},
        MatchCase{"a*a*a", "aa", false}, MatchCase{"*.dll", "KERNEL32.dll", true},
        MatchCase{"*.dll", "KERNEL32.DLL", false}, MatchCase{"x?*", "x", false}));

TEST(WildcardMatch, NullNeverMatches) {
  EXPECT_FALSE(WildcardMatch(nullptr, "a"));
  EXPECT_FALSE(WildcardMatch("*", nullptr));
  EXPECT_FALSE(WildcardMatch(nullptr, nullptr));
}

// Every pattern up to four symbols over {a, b, *, ?} against every text up
// to five letters over {a, b}.
TEST(WildcardMatch, AgreesWithRecursiveDefinition) {
  const std::string patternAlphabet = "ab*?";
  const std::string textAlphabet = "ab";
  auto all = [](const std::string& alphabet, std::size_t maxLength) {
    std::vector<std::string> words{""};
    for (std::size_t begin = 0, length = 0; length < maxLength; ++length) {
      // The range from begin to end holds the words of the last length. The end is fixed before
      // the loop because the list grows meanwhile; otherwise the new words would be extended in
      // the same round.
      const std::size_t end = words.size();
      for (std::size_t i = begin; i < end; ++i)
        for (char c : alphabet) words.push_back(words[i] + c);
      begin = end;
    }
    return words;
  };
  const auto patterns = all(patternAlphabet, 4);
  const auto texts = all(textAlphabet, 5);
  // 1 + 4 + 16 + 64 + 256 patterns and 1 + 2 + 4 + 8 + 16 + 32 texts: a wrong count would mean
  // that the generator skipped or repeated words.
  ASSERT_EQ(patterns.size(), 341u);
  ASSERT_EQ(texts.size(), 63u);
  for (const auto& pattern : patterns)
    for (const auto& text : texts)
      ASSERT_EQ(Match(pattern, text), ReferenceMatch(pattern.c_str(), text.c_str()))
          << "pattern '" << pattern << "' text '" << text << "'";
}

// A backtracking matcher that retries every '*' takes exponential time here.
TEST(WildcardMatch, ManyStarsStayCheap) {
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "*a";
  // The text has no "b", so the mismatch shows only after every "*a" has found its place, the
  // worst moment for a matcher that goes back.
  pattern += "*b";
  const std::string text(20000, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Match(pattern, text));
  EXPECT_TRUE(Match(pattern, text + "b"));
  // A run of stars means the same as one star and must not multiply the work.
  EXPECT_FALSE(Match(std::string(5000, '*') + "b", text));
  // The limit is generous, so that a slow or instrumented build passes while exponential growth
  // does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
