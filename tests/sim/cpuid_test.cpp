// The CPUID text against stations whose processor answers chosen leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "hardware/cpuid/cpuid.h"
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/station.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Hardware::CCpuid;
using Vurn::Hardware::ReadCpuIdText;

// An Intel desktop: vendor "GenuineIntel", brand "Intel(R) Core(TM) i5-3470 CPU @ 3.20GHz".
std::shared_ptr<Sim::Station> IntelStation() {
  auto station = Sim::MakeDefaultStation();
  auto& leaves = station->cpu.leaves;
  leaves.clear();
  leaves[0x00000000u] = {0x0000000Du, 0x756E6547u, 0x6C65746Eu, 0x49656E69u};
  leaves[0x00000001u] = {0x000306A9u, 0x02100800u, 0x7FBAE3FFu, 0xBFEBFBFFu};
  leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
  leaves[0x80000002u] = {0x65746E49u, 0x2952286Cu, 0x726F4320u, 0x4D542865u};
  leaves[0x80000003u] = {0x35692029u, 0x3734332Du, 0x50432030u, 0x20402055u};
  leaves[0x80000004u] = {0x30322E33u, 0x007A4847u, 0, 0};
  return station;
}

TEST(CpuIdText, RendersTheSixLeavesWithMarkersAsSignedDecimals) {
  StationTest scope(IntelStation());
  // Register values converted to signed decimal by hand; leaf 1 EDX is not
  // part of the text.
  EXPECT_EQ(ReadCpuIdText(),
            "13|1970169159|1818588270|1231384169|9|"
            "198313|34605056|2142954495|9|"
            "1702129225|693250156|1919894304|1297360997|9|"
            "896081961|926167853|1346576432|541073493|9|"
            "808594995|8013895|0|0|9|"
            "0|");
  EXPECT_EQ(scope.station().calls.Count("CPUID"), 6);
}

TEST(CpuIdText, PrintsValuesWithTheTopBitSetAsNegativeNumbers) {
  auto station = IntelStation();
  station->cpu.leaves[0x00000001u] = {0xFFFFFFFFu, 0x80000000u, 0x80000001u, 0x12345678u};
  StationTest scope(station);
  const std::string text = ReadCpuIdText();
  EXPECT_NE(text.find("|9|-1|-2147483648|-2147483647|9|"), std::string::npos) << text;
}

struct ExtendedCase {
  std::uint32_t highest;
  const char* brandGroup;  // indices 9..13 of the text
  int cpuidCalls;
};

class CpuIdHighestExtendedLeaf : public testing::TestWithParam<ExtendedCase> {};

// Leaf 0x80000002 is read only when the highest extended leaf lies above
// 0x80000003; otherwise leaf 0x80000000's own registers stand in its place.
TEST_P(CpuIdHighestExtendedLeaf, DecidesWhatFillsTheFirstBrandGroup) {
  const ExtendedCase c = GetParam();
  auto station = IntelStation();
  station->cpu.leaves[0x80000000u] = {c.highest, 11, 22, 33};
  station->cpu.leaves[0x80000002u] = {101, 102, 103, 104};
  StationTest scope(station);
  const std::string text = ReadCpuIdText();
  const std::string prefix = "13|1970169159|1818588270|1231384169|9|198313|34605056|2142954495|9|";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  EXPECT_EQ(text.substr(prefix.size()).rfind(c.brandGroup, 0), 0u) << text;
  // Leaves 0x80000003 and 0x80000004 are read whatever the processor offers.
  EXPECT_NE(text.find("|896081961|926167853|1346576432|541073493|9|808594995|8013895|0|0|9|0|"), std::string::npos);
  EXPECT_EQ(scope.station().calls.Count("CPUID"), c.cpuidCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuIdHighestExtendedLeaf,
                         testing::Values(ExtendedCase{0x80000004u, "101|102|103|104|9|", 6},
                                         ExtendedCase{0xFFFFFFFFu, "101|102|103|104|9|", 6},
                                         ExtendedCase{0x80000003u, "-2147483645|11|22|33|9|", 5},
                                         ExtendedCase{0x80000000u, "-2147483648|11|22|33|9|", 5},
                                         // Processors without extended leaves answer small numbers.
                                         ExtendedCase{0x00000001u, "1|11|22|33|9|", 5}));

TEST(CpuIdText, HasTwentyFiveNumbersAndEndsWithTheUnwrittenZero) {
  StationTest scope(IntelStation());
  const std::string text = ReadCpuIdText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 25);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 3), "|0|");
}

TEST(CpuIdReader, ReadsEachGroupIntoItsIndicesOnly) {
  auto station = IntelStation();
  station->cpu.SetVendor("AuthenticAMD");
  StationTest scope(station);

  CCpuid reader;
  reader.ReadVendor();
  // "Auth" in EBX, "enti" in EDX, "cAMD" in ECX; stored EAX, EBX, ECX, EDX.
  EXPECT_EQ(reader.Value(0), 0x0000000Du);
  EXPECT_EQ(reader.Value(1), 0x68747541u);
  EXPECT_EQ(reader.Value(2), 0x444D4163u);
  EXPECT_EQ(reader.Value(3), 0x69746E65u);
  EXPECT_EQ(reader.Value(4), 9u);
  for (int i = 5; i < CCpuid::kValueCount; ++i) EXPECT_EQ(reader.Value(i), 0u) << i;

  reader.ReadSignature();
  EXPECT_EQ(reader.Value(5), 0x000306A9u);
  EXPECT_EQ(reader.Value(7), 0x7FBAE3FFu);
  EXPECT_EQ(reader.Value(8), 9u);
  EXPECT_EQ(reader.Value(9), 0u);
}

TEST(CpuIdText, IsTheSameOnEveryReadAndKeepsNothing) {
  StationTest t(IntelStation());
  const std::string a = ReadCpuIdText();
  const std::string b = ReadCpuIdText();
  auto other = IntelStation();
  other->cpu.leaves[0x00000000u][0] = 0x16;
  std::string c;
  {
    // No reset between the stations: nothing the first one said may be kept.
    Sim::ScopedStation scope(other);
    c = ReadCpuIdText();
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(c.rfind("22|", 0), 0u) << c;
}

}  // namespace
