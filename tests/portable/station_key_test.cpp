// The station key from a fake facade, so that every expected value is worked
// out by hand. The mixing constant is a setting: where a value would show it,
// only the comparison is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "settings/settings.h"
#include "options/station_key.h"
#include "portable/fake_hardware.h"
#include "settings/built_in_seal.h"

namespace {

// The key of hardware with keys of its own, as a call has them.
std::string StationKey(Vurn::Hardware::IVurnHardware& hardware, std::int32_t flags) {
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  return Vurn::Options::StationKey(hardware, keys, flags);
}

// The shared fake facade, built from a computer name and a volume serial.
struct StationHardware : FakeHardware {
  StationHardware(std::string computerName, std::string serial) {
    name = std::move(computerName);
    volume = std::move(serial);
  }
};

std::uint32_t HexValue(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

bool IsStationKeyShaped(const std::string& key) {
  return key.size() == 8 && key.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(StationKey, NoNameAndSerialZeroGiveTheComplementOfTheMixingConstant) {
  StationHardware hardware("", "0");
  const std::string key = StationKey(hardware, 0);
  EXPECT_TRUE(key == Vurn::Codec::FormatHex32(~Vurn::Settings::StationMixingConstant())) << "(value withheld)";
  EXPECT_EQ(hardware.Asked("name"), 1);
  EXPECT_EQ(hardware.Asked("volume"), 1);
}

// key = checksum(name) ^ serial ^ constant, so against the key of ("", "0"),
// whose checksum is 0xFFFFFFFF, every key differs by ~(checksum(name) ^ serial)
// whatever the constant is.
TEST(StationKey, NameEntersByItsChecksumAndTheSerialAsANumber) {
  StationHardware reference("", "0");
  const std::uint32_t base = HexValue(StationKey(reference, 0));
  struct Case {
    const char* name;
    const char* serial;
    std::uint32_t serialValue;
  };
  for (Case c : {Case{"WS-SIM-0042", "2712847316", 0xA1B2C3D4u}, Case{"ws-sim-0042", "2712847316", 0xA1B2C3D4u},
                 Case{"OFFICE", "0", 0}, Case{"OFFICE", "", 0}, Case{"OFFICE", "0x1F", 31},
                 Case{"OFFICE", "12abc", 12}, Case{"OFFICE", "4294967296", 0xFFFFFFFFu},
                 Case{"", "4294967295", 0xFFFFFFFFu}}) {
    StationHardware hardware(c.name, c.serial);
    const std::string key = StationKey(hardware, 0);
    EXPECT_TRUE(IsStationKeyShaped(key)) << key;
    EXPECT_EQ(HexValue(key) ^ base, ~(Vurn::Codec::Crc32OfString(c.name, 0xFFFFFFFFu) ^ c.serialValue))
        << c.name << " / " << c.serial;
  }
}

TEST(StationKey, OnlyRepeatedFlagsWithBit4ReuseTheKeptKey) {
  StationHardware alpha("ALPHA", "1");
  const std::string alphaKey = StationKey(alpha, 0);
  const auto asked = [&] { return alpha.Asked("name"); };
  EXPECT_EQ(asked(), 1);

  EXPECT_EQ(StationKey(alpha, 0x04), alphaKey);  // kept flags were 0: computed
  EXPECT_EQ(asked(), 2);
  alpha.name = "BETA";
  EXPECT_EQ(StationKey(alpha, 0x04), alphaKey);  // reused: the rename goes unseen
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(alpha.Asked("volume"), 2);

  StationHardware other("GAMMA", "7");
  EXPECT_EQ(StationKey(other, 0x04), alphaKey);  // the kept key is the process's, not the facade's
  EXPECT_EQ(other.Asked("name"), 0);

  const std::string betaKey = StationKey(alpha, 0x0C);  // bit 4 set, other flags: computed
  EXPECT_EQ(asked(), 3);
  EXPECT_NE(betaKey, alphaKey);
  EXPECT_EQ(StationKey(alpha, 0x0C), betaKey);
  EXPECT_EQ(asked(), 3);

  for (std::int32_t flags : {0, 0, 0x03, 0x03, -5, -5}) StationKey(alpha, flags);  // no bit 4: always computed
  EXPECT_EQ(asked(), 9);
  EXPECT_EQ(StationKey(alpha, -1), betaKey);  // -1 has bit 4 but differs from -5: computed
  EXPECT_EQ(asked(), 10);
  EXPECT_EQ(StationKey(alpha, -1), betaKey);
  EXPECT_EQ(asked(), 10);
}

}  // namespace
