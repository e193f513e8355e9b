// Version strings of files on simulated stations: present, absent, in a later
// translation, under a missing version.dll, and out of malformed blocks whose
// lengths cannot be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/files/station_files.h"
#include "platform/sim/files/version_block.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"
#include "station_fixture.h"
#include "system/processes/file_version_string.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::System::GetFileVersionString;

constexpr const char* kApp = "C:\\Program Files\\App\\app.exe";

class FileVersion : public StationFixture {
 protected:
  // Stores the file under its lower-case path, reusing an entry that is already there and
  // replacing its translations and strings. A raw block set earlier is not cleared. The reference
  // is to the station's own entry, so a test can change the file through it between two reads.
  Sim::FileEntry& AddFile(const std::string& path, std::vector<std::pair<std::uint16_t, std::uint16_t>> translations,
                          std::map<std::string, std::string> strings) {
    Sim::FileEntry& file = station().files.entries[Sim::Lower(path)];
    file.hasVersion = true;
    file.version.translations = std::move(translations);
    file.version.strings = std::move(strings);
    return file;
  }
  std::string Version(const char* name = "ProductVersion") { return GetFileVersionString(kApp, name); }
};

// The translations are tried in their listed order, and the first that has a non-empty value for
// the name decides.
TEST_F(FileVersion, ValueOfTheFirstTranslationThatHasOne) {
  const std::string name24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
  const std::string name25 = name24 + "Y";
  // A translation pair becomes the table name in eight hex digits: 0x0409 and 0x04B0 give
  // 040904b0. The list alone says which tables are tried, so a value in an unlisted table is not
  // found. The prefix up to the name has 25 characters; with a name of 24 the path has 49, and one
  // character more gives nothing.
  const struct {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    std::map<std::string, std::string> strings;
    std::string name;
    std::string expected;
  } cases[] = {
      {"one translation", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\ProductVersion", "1.2.3.4"}},
       "ProductVersion", "1.2.3.4"},
      {"name in another case", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904B0\\productversion", "1.2"}},
       "ProductVersion", "1.2"},
      {"name not present", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\ProductVersion", "1.2"}},
       "FileVersion", ""},
      {"first value empty",
       {{0x0409, 0x04B0}, {0x0416, 0x04E4}},
       {{"\\StringFileInfo\\040904b0\\ProductVersion", ""}, {"\\StringFileInfo\\041604e4\\ProductVersion", "2.0"}},
       "ProductVersion", "2.0"},
      {"first value only its NUL",
       {{0x0409, 0x04B0}, {0x0416, 0x04E4}},
       {{"\\StringFileInfo\\040904b0\\ProductVersion", std::string(1, '\0')},
        {"\\StringFileInfo\\041604e4\\ProductVersion", "2.1"}},
       "ProductVersion", "2.1"},
      {"first translation without a table",
       {{0x0409, 0x04B0}, {0x0000, 0x04B0}},
       {{"\\StringFileInfo\\000004b0\\ProductVersion", "3.0"}},
       "ProductVersion", "3.0"},
      {"a table no translation lists", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\041604e4\\ProductVersion", "4.0"}},
       "ProductVersion", ""},
      {"no translations", {}, {{"\\StringFileInfo\\040904b0\\ProductVersion", "5.0"}}, "ProductVersion", ""},
      {"name of 24 characters", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\" + name24, "6.0"}}, name24, "6.0"},
      {"name of 25 characters", {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\" + name25, "7.0"}}, name25, ""},
  };
  for (const auto& c : cases) {
    // Each case overwrites the file of the one before, so no strings are left over.
    AddFile(kApp, c.translations, c.strings);
    EXPECT_EQ(Version(c.name.c_str()), c.expected) << c.what;
  }
}

TEST_F(FileVersion, NothingWithoutAFileOrAResource) {
  EXPECT_EQ(Version(), "");  // no such file
  // The counts run on through the whole test. The file's attributes are asked first, and a missing
  // file ends the call before the version functions are reached.
  EXPECT_EQ(Calls("GetFileAttributesA"), 1);
  EXPECT_EQ(Calls("GetFileVersionInfoSizeA"), 0);
  station().files.entries[Sim::Lower(kApp)] = Sim::FileEntry();
  EXPECT_EQ(Version(), "");  // a file without a version resource
  // Still zero after both reads: without a size there is no block to fetch.
  EXPECT_EQ(Calls("GetFileVersionInfoA"), 0);
  Sim::FileEntry folder;
  folder.directory = true;
  station().files.entries["c:\\program files\\app"] = folder;
  EXPECT_EQ(GetFileVersionString("C:\\Program Files\\App", "ProductVersion"), "");
  // A file with a good version is in place before the null arguments are tried, so the empty
  // results come from the arguments. The last check reaches the same file through forward slashes
  // and another case.
  AddFile(kApp, {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\ProductVersion", "1.0"}});
  EXPECT_EQ(GetFileVersionString(nullptr, "ProductVersion"), "");
  EXPECT_EQ(GetFileVersionString(kApp, nullptr), "");
  EXPECT_EQ(GetFileVersionString("c:/program files/app/APP.EXE", "ProductVersion"), "1.0");
}

TEST_F(FileVersion, NothingWithoutVersionDllOrOneOfItsFunctions) {
  AddFile(kApp, {{0x0409, 0x04B0}}, {{"\\StringFileInfo\\040904b0\\ProductVersion", "1.0"}});
  // Shows that the file answers while everything is present; without this the empty results below
  // would prove nothing.
  ASSERT_EQ(Version(), "1.0");
  station().libraries.missingLibraries = {"version.dll"};
  EXPECT_EQ(Version(), "");
  // With the library still missing, each function case would pass for the wrong reason.
  station().libraries.missingLibraries.clear();
  for (const char* function : {"VerQueryValueA", "GetFileVersionInfoSizeA", "GetFileVersionInfoA"}) {
    // Assigning replaces the set, so exactly one function is missing in each round.
    station().libraries.missingFunctions = {std::string("version.dll!") + function};
    EXPECT_EQ(Version(), "") << function;
  }
}

// --- blocks whose lengths lie ----------------------------------------------

std::vector<std::uint8_t> GoodBlock() {
  Sim::VersionResource resource;
  // The first translation has only a FileVersion and the second only a ProductVersion. A
  // ProductVersion is therefore found only if the reader gets past the first entry of the list.
  resource.translations = {{0x0409, 0x04B0}, {0x0416, 0x04E4}};
  resource.strings = {{"\\StringFileInfo\\040904b0\\FileVersion", "9.9"},
                      {"\\StringFileInfo\\041604e4\\ProductVersion", "1.2.3"}};
  return Sim::VersionBlockOf(resource);
}

// Sets the wValueLength of the node whose key is `key`.
void SetValueLength(std::vector<std::uint8_t>& block, const std::string& key, std::uint16_t length) {
  // The closing NUL is part of the search, so a longer key that merely begins with this text does
  // not match.
  const std::string needle = key + '\0';
  auto at = std::search(block.begin(), block.end(), needle.begin(), needle.end());
  // A failed assertion leaves only this helper; the calling test goes on with the block unchanged.
  ASSERT_NE(at, block.end()) << key;
  // Three 16-bit fields stand before the key: the node's length, the value's length and the type.
  // The value's length is the second, at offset 2, low byte first.
  const std::size_t header = static_cast<std::size_t>(at - block.begin()) - 6;
  block[header + 2] = static_cast<std::uint8_t>(length & 0xFF);
  block[header + 3] = static_cast<std::uint8_t>(length >> 8);
}

TEST_F(FileVersion, LengthsOfTheBlockBoundWhatIsRead) {
  // No translations or strings are given here, so what is read can come only from the raw block.
  Sim::FileEntry& file = AddFile(kApp, {}, {});
  file.version.block = GoodBlock();
  ASSERT_EQ(Version(), "1.2.3");  // from the second translation

  file.version.block = GoodBlock();
  SetValueLength(file.version.block, "ProductVersion", 3);
  EXPECT_EQ(Version(), "1.2");  // no NUL within the length: the length holds

  file.version.block = GoodBlock();
  // A translation takes 4 bytes, so 6 bytes hold one and a half. The half is ignored, and the
  // whole one is the translation that has only a FileVersion.
  SetValueLength(file.version.block, "Translation", 6);
  EXPECT_EQ(Version(), "");  // one whole translation, which has no ProductVersion

  file.version.block = GoodBlock();
  SetValueLength(file.version.block, "Translation", 3);
  EXPECT_EQ(Version(), "");  // not even one translation
  // FileVersion belongs to the first translation, so its absence shows that three bytes are not
  // taken as a translation either.
  EXPECT_EQ(Version("FileVersion"), "");
}

TEST_F(FileVersion, EveryTruncationOfABlockGivesTheValueOrNothing) {
  const std::vector<std::uint8_t> good = GoodBlock();
  Sim::FileEntry& file = AddFile(kApp, {}, {});
  int found = 0;
  for (std::size_t n = 0; n <= good.size(); ++n) {
    // The block ends after n bytes, and its root says so.
    file.version.block.assign(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    // The root's length is in the first two bytes, which a shorter block does not have. Keeping it
    // equal to n makes the block agree with its size, so the cut falls inside the nodes below the
    // root.
    if (n >= 2) {
      file.version.block[0] = static_cast<std::uint8_t>(n & 0xFF);
      file.version.block[1] = static_cast<std::uint8_t>(n >> 8);
    }
    const std::string value = Version();
    EXPECT_TRUE(value.empty() || value == "1.2.3") << n << ": " << value;
    // An empty value is allowed at each length, so without this count the loop would also pass if
    // nothing were ever read.
    if (!value.empty()) ++found;
  }
  EXPECT_GE(found, 1);  // the whole block at least
}

}  // namespace
