/*
 * Checks that three built-in settings have lengths of 4, 8 and 11.
 */
#include <gtest/gtest.h>
#include "codec/settings.h"
TEST(Smoke, SettingsHaveTheirLengths) {
  EXPECT_EQ(Vurn::Settings::SealMarker().size(), 4u);
  EXPECT_EQ(Vurn::Settings::SealIv().size(), 8u);
  EXPECT_EQ(Vurn::Settings::DnaPassword().size(), 11u);
}
