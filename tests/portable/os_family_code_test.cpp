// Every row of the Windows family-code table, with the boundaries of its
// "any" and "any other" cells.
#include <gtest/gtest.h>

#include "system/os/os_family_code.h"

namespace {

// Checks OsFamilyFromVersion row by row: each table entry pairs a platform id and version numbers
// with the code expected for them. gtest turns every entry into a test of its own through one
// parameterised body, so a new case needs only a new row. The rows are grouped by platform id, 1,
// 2 and the rest, because the id decides how the version numbers are read. The release text takes
// no part in the check; it only labels a failure.
struct FamilyCase {
  std::uint32_t platform, major, minor, build;
  int code;
  const char* release;
};

// An empty fixture that only carries the row type. Its name ties the test body to the three
// instantiations, so a rename has to reach all of them.
class OsFamilyTable : public testing::TestWithParam<FamilyCase> {};

TEST_P(OsFamilyTable, MapsTheVersionNumbers) {
  const FamilyCase c = GetParam();
  // The label and the dotted numbers name the failing row, which gtest would otherwise show by
  // index and raw bytes.
  EXPECT_EQ(Vurn::System::OsFamilyFromVersion(c.platform, c.major, c.minor, c.build), c.code)
      << c.release << ": " << c.platform << "." << c.major << "." << c.minor << "." << c.build;
}

// Windows 9x reports its version in the build number's high 16 bits too.
constexpr std::uint32_t Build9x(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  // The parts are not masked, so minor must stay below 256 and build below 65536. Build9x(4, 10,
  // 2222) is 67108864 + 655360 + 2222 = 67766446, the number written out in the Windows 98 SE row.
  return (major << 24) | (minor << 16) | build;
}

INSTANTIATE_TEST_SUITE_P(
    Windows9x, OsFamilyTable,
    testing::Values(FamilyCase{1, 4, 0, 950, 1, "Windows 95"},
                    FamilyCase{1, 4, 0, Build9x(4, 0, 950), 1, "Windows 95, version in the high bits"},
                    FamilyCase{1, 4, 0, 951, 2, "Windows 95 build 951"},
                    FamilyCase{1, 4, 0, 1111, 4, "Windows 95 OSR2"},
                    FamilyCase{1, 4, 0, Build9x(4, 0, 1111), 4, "Windows 95 OSR2, version in the high bits"},
                    FamilyCase{1, 4, 0, 949, 63, "4.0, other build"},
                    FamilyCase{1, 4, 0, 1212, 63, "4.0, other build (OSR2.5)"},
                    FamilyCase{1, 4, 0, 0, 63, "4.0, build 0"},
                    FamilyCase{1, 4, 10, 1998, 8, "Windows 98"},
                    FamilyCase{1, 4, 10, Build9x(4, 10, 1998), 8, "Windows 98, version in the high bits"},
                    FamilyCase{1, 4, 10, 2222, 16, "Windows 98 SE"},
                    FamilyCase{1, 4, 10, 67766446, 16, "Windows 98 SE as it reports itself"},
                    FamilyCase{1, 4, 10, 2000, 63, "4.10, other build"},
                    FamilyCase{1, 4, 10, 0x08AE0000u, 63, "4.10, 2222 only in the high bits"},
                    FamilyCase{1, 4, 90, 3000, 32, "Windows Me"},
                    FamilyCase{1, 4, 90, 0, 32, "4.90, any build"},
                    FamilyCase{1, 4, 90, Build9x(4, 90, 3000), 32, "Windows Me, version in the high bits"},
                    FamilyCase{1, 4, 1, 950, 63, "4.1"},
                    FamilyCase{1, 4, 9, 1998, 63, "4.9"},
                    FamilyCase{1, 4, 11, 2222, 63, "4.11"},
                    FamilyCase{1, 4, 89, 3000, 63, "4.89"},
                    FamilyCase{1, 4, 91, 3000, 63, "4.91"},
                    FamilyCase{1, 3, 0, 950, 0, "9x, major 3"},
                    FamilyCase{1, 5, 0, 950, 0, "9x, major 5"},
                    FamilyCase{1, 0, 0, 0, 0, "9x, major 0"}));

// Below major 3 the result is 8128, the sum of the NT codes 64 to 4096. Major 5 and majors from 8
// up go by the minor: 0 gives 256, 1 gives 512, anything else 1024, so 10.0 shares its code with
// 5.0. Major 6 has codes only for minors 0 and 1, while 7 gives 4096 for any minor.
INSTANTIATE_TEST_SUITE_P(
    WindowsNt, OsFamilyTable,
    testing::Values(FamilyCase{2, 3, 51, 1057, 64, "Windows NT 3.51"},
                    FamilyCase{2, 3, 10, 528, 64, "Windows NT 3.1"},
                    FamilyCase{2, 4, 0, 1381, 128, "Windows NT 4.0"},
                    FamilyCase{2, 4, 90, 3000, 128, "NT 4.x, any minor"},
                    FamilyCase{2, 0, 0, 0, 8128, "NT 0.x"},
                    FamilyCase{2, 1, 5, 0, 8128, "NT 1.x"},
                    FamilyCase{2, 2, 0, 0, 8128, "NT 2.x"},
                    FamilyCase{2, 5, 0, 2195, 256, "Windows 2000"},
                    FamilyCase{2, 5, 1, 2600, 512, "Windows XP"},
                    FamilyCase{2, 5, 2, 3790, 1024, "Windows Server 2003 / XP x64"},
                    FamilyCase{2, 5, 3, 0, 1024, "5.3"},
                    FamilyCase{2, 6, 0, 6002, 2048, "Windows Vista / Server 2008"},
                    FamilyCase{2, 6, 1, 7601, 4096, "Windows 7 / Server 2008 R2"},
                    FamilyCase{2, 6, 2, 9200, 0, "6.2: Windows 8 and later without a manifest"},
                    FamilyCase{2, 6, 3, 9600, 0, "Windows 8.1"},
                    FamilyCase{2, 6, 4, 0, 0, "6.4"},
                    FamilyCase{2, 7, 0, 0, 4096, "7.0"},
                    FamilyCase{2, 7, 5, 0, 4096, "7.x, any minor"},
                    FamilyCase{2, 8, 0, 0, 256, "8.0"},
                    FamilyCase{2, 8, 1, 0, 512, "8.1"},
                    FamilyCase{2, 9, 2, 0, 1024, "9.2"},
                    FamilyCase{2, 10, 0, 19045, 256, "Windows 10 to a host that declares it"},
                    FamilyCase{2, 10, 0, 22631, 256, "Windows 11 to a host that declares it"},
                    FamilyCase{2, 10, 1, 0, 512, "10.1"},
                    FamilyCase{2, 10, 7, 0, 1024, "10.7"},
                    FamilyCase{2, 0xFFFFFFFFu, 0, 0, 256, "largest major"},
                    FamilyCase{2, 5, 0xFFFFFFFFu, 0, 1024, "largest minor"},
                    FamilyCase{2, 5, 1, 0xFFFFFFFFu, 512, "NT ignores the build"}));

// The platform id outweighs the version numbers: 6.1.7601 gives 4096 under platform 2 but 0 here,
// and 4.0.950 gives 1 under platform 1 but 0 under platform 0.
INSTANTIATE_TEST_SUITE_P(
    OtherPlatforms, OsFamilyTable,
    testing::Values(FamilyCase{0, 3, 10, 0, 0, "Win32s"},
                    FamilyCase{0, 4, 0, 950, 0, "platform 0 with 9x numbers"},
                    FamilyCase{3, 5, 1, 2600, 0, "Windows CE"},
                    FamilyCase{0xFFFFFFFFu, 6, 1, 7601, 0, "largest platform id"}));

}  // namespace
