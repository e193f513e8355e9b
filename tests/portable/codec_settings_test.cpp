/*
 * Checks the built-in settings by length and character range alone, so a failing run reveals no
 * more than a size or a yes or no.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"

namespace {

// Accepts space to tilde. An empty text passes too, so emptiness must be checked apart.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Only sizes and a verdict are printed, never a value.
TEST(Settings, ValuesHaveTheirShapes) {
  namespace S = Vurn::Settings;
  EXPECT_EQ(S::SealMarker().size(), 4u);
  EXPECT_EQ(S::SealIv().size(), 8u);
  const std::pair<std::string, std::size_t> texts[] = {
      {S::EnvelopeKeySuffix(), 7}, {S::DnaPassword(), 11}, {S::ReportKey(), 7},
      {S::HostKey(), 4},           {S::RegistryCacheKey(), 13},
  };
  for (const auto& [value, size] : texts) {
    EXPECT_EQ(value.size(), size);
    EXPECT_TRUE(Printable(value));
  }
  const std::string cacheKey = S::MemoryCacheKey();
  EXPECT_FALSE(cacheKey.empty());
  // An empty string would also give npos, hence the check before it.
  EXPECT_EQ(cacheKey.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
