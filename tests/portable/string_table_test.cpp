/*
 * Checks the compressed string table built into the settings, first as a raw blob and then through
 * CStringTable and StringTableEntry. ExpectedEntries puts the envelope key suffix in front of
 * kFixedEntries, so a position in its result is also a table index, and the blob test and the
 * entry test both compare against it. The remaining tests use indices past the end and blobs that
 * are malformed, cut short or made on the spot, where a lookup that cannot be served gives an
 * empty string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/string_table.h"
#include "settings/string_table_index.h"
#include "codec_test_support.h"

namespace {

using Vurn::Settings::CStringTable;
using Vurn::Settings::StringTableEntry;

// Entries 1 to 59 as the server and every caller number them.
const char* const kFixedEntries[] = {
    "VURN18", "VURN11", "Sig_", "VURN10", "vurnserver.dll", "vurnserver.so",
    "vurnserver.dylib", "GetSessionSignature", "Java heap space",
    "java/lang/OutOfMemoryError", "Can't load library: ", "java/lang/UnsatisfiedLinkError",
    "GetPin", "VURN_ERROR_INVALID_PARAM", "VURN_ERROR_INVALID_SCRIPT",
    "java/lang/IllegalArgumentException", "GetSeed", "ValidateTime", "ValidateSession",
    "GetPluginEventString", "GetEventField", "GetVurnId", "Compare", "ProductVersion",
    "iexplore", "firefox", "firefox-bin", "navigator", "netscape-bin", "opera", "chrome",
    "safari", "VURN01", "VURN02", "VURN04", "VURN05", "VURN17", "VURN06", "VURN07", "1.0.7.0",
    "VURN16", "VURN14", "VURN19", "VURN12", "VURN13", "VURN21", "VURN20", "VURN22", "VURN15",
    "VURN: ", "VURN", "termsrv.dll",
    "SYSTEM\\\\CurrentControlSet\\\\Control\\\\Terminal Server\\\\Licensing Core",
    "EnableConcurrentSessions", "System\\\\CurrentControlSet\\\\Services\\\\vncdrv\\\\DEVICE0",
    "Attach.ToDesktop", "WinVNC_Win32_Instance_Mutex", "AWHOST32_INSESSION", "DwMirror",
};
// A comma lost between two literals would join them into one entry and shift every later index;
// the count catches that at compile time.
static_assert(sizeof kFixedEntries / sizeof kFixedEntries[0] == 59, "59 fixed entries");

std::vector<std::string> ExpectedEntries() {
  std::vector<std::string> entries = {Vurn::Settings::EnvelopeKeySuffix()};
  for (const char* entry : kFixedEntries) entries.push_back(entry);
  return entries;
}

// The blob read a second way: libcrypto's base64 and zlib's streaming inflate.
TEST(StringTableBlob, InflatesToTheEntriesOneALine) {
  const std::string stream = CodecTest::ReferenceBase64Decode(Vurn::Settings::StringTableBlob());
  // Stops the test here if decoding failed, because the next two lines index the stream directly.
  ASSERT_GE(stream.size(), 2u);
  // 0x78 0xDA is the zlib header for a 32 KB window and the highest compression level.
  EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0xDA);
  const std::string text = CodecTest::ReferenceInflate(stream);
  // The 828 bytes include a newline after each of the 60 entries, the last one too.
  EXPECT_EQ(text.size(), 828u);
  std::string expected;
  for (const auto& entry : ExpectedEntries()) expected += entry + "\n";
  EXPECT_TRUE(text == expected);  // entry 0 is secret: never printed
  EXPECT_EQ(std::string(Vurn::Settings::StringTableBlob()).find_first_of("\r\n "),
            std::string::npos);
}

TEST(CStringTable, EveryEntry) {
  const CStringTable table(Vurn::Settings::StringTableBlob());
  const std::vector<std::string> expected = ExpectedEntries();
  // An assertion that ends the test, since the loop below indexes expected up to 59.
  ASSERT_EQ(expected.size(), 60u);
  for (std::uint32_t i = 1; i < 60; ++i) {
    EXPECT_EQ(table.Get(i), expected[i]) << i;
    EXPECT_EQ(StringTableEntry(i), expected[i]) << i;
  }
  EXPECT_EQ(table.Get(0).size(), 7u);
  // Compared as a bool because EXPECT_EQ would print both strings when they differ.
  EXPECT_TRUE(table.Get(0) == Vurn::Settings::EnvelopeKeySuffix());
  EXPECT_TRUE(StringTableEntry(0) == Vurn::Settings::EnvelopeKeySuffix());
}

TEST(CStringTable, NamedEntries) {
  EXPECT_EQ(StringTableEntry(1), "VURN18");
  EXPECT_EQ(StringTableEntry(2), "VURN11");
  EXPECT_EQ(StringTableEntry(59), "DwMirror");
  EXPECT_EQ(StringTableEntry(11), "Can't load library: ");  // trailing space kept
  // The literal stands for two backslashes in a row: the table stores them doubled. The next check
  // makes sure that a single one does not occur after SYSTEM.
  EXPECT_NE(StringTableEntry(53).find("SYSTEM\\\\CurrentControlSet"), std::string::npos);
  EXPECT_EQ(StringTableEntry(53).find("SYSTEM\\C"), std::string::npos);
}

// The named indices that callers look entries up by.
TEST(CStringTable, NamedIndicesGiveTheirEntries) {
  namespace T = Vurn::Settings::Table;
  // Pairing each constant with its text ties the index header to the blob: if an entry moves in
  // only one of them, the lookup returns a different string.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {T::kExtraTextPair, "VURN18"},         {T::kDnaPasswordPair, "VURN11"},           {T::kRunTimePair, "VURN10"},
      {T::kProductVersion, "ProductVersion"}, {T::kIexplore, "iexplore"}, {T::kFirefox, "firefox"},
      {T::kFirefoxBin, "firefox-bin"}, {T::kNavigator, "navigator"},    {T::kNetscapeBin, "netscape-bin"},
      {T::kOpera, "opera"},           {T::kChrome, "chrome"},           {T::kSafari, "safari"},
      {T::kStationKeyPair, "VURN01"},         {T::kNetworkKeyPair, "VURN02"},           {T::kDiskSerialPair, "VURN04"},
      {T::kBurnedInMacsPair, "VURN05"},         {T::kOptionModePair, "VURN17"},           {T::kCpuidPair, "VURN06"},
      {T::kWindowsFolderTimePair, "VURN07"},         {T::kDateQueryAddressPair, "VURN16"},           {T::kCallModePair, "VURN14"},
      {T::kLibraryVersionPair, "VURN19"},         {T::kEnvironmentPair, "VURN12"},           {T::kBrowserFileNamePair, "VURN13"},
      {T::kBrowserCodePair, "VURN21"},         {T::kBrowserVersionPair, "VURN20"},           {T::kWindowsVersionPair, "VURN22"},
      {T::kRequestFieldsPair, "VURN15"},
  };
  for (const auto& [index, text] : cases) EXPECT_EQ(StringTableEntry(index), text) << index;
  EXPECT_TRUE(StringTableEntry(T::kEnvelopeKeySuffix) == Vurn::Settings::EnvelopeKeySuffix());
}

TEST(CStringTable, IndexPastTheEnd) {
  // 60 is the first index after the last entry, and 4294967295 is the largest the type holds,
  // where adding one would wrap to 0.
  for (std::uint32_t index : {60u, 61u, 1000u, 4294967295u}) EXPECT_EQ(StringTableEntry(index), "") << index;
}

TEST(CStringTable, BadBlobs) {
  const std::string blob = Vurn::Settings::StringTableBlob();
  EXPECT_EQ(CStringTable(nullptr).Get(1), "");
  EXPECT_EQ(CStringTable("").Get(0), "");
  EXPECT_EQ(CStringTable("%%%%").Get(0), "");
  // One extra character spoils the whole blob, although everything before it is a complete table.
  EXPECT_EQ(CStringTable((blob + "Q").c_str()).Get(1), "") << "incomplete group";
  // Lines that are empty take no index; a table of one's own works alike.
  const std::string own = CodecTest::ReferenceBase64Encode(CodecTest::ReferenceDeflate("a\n\nb\n", 9));
  // If the empty line counted, "b" would have index 2; it has 1, and 2 is already past the end.
  EXPECT_EQ(CStringTable(own.c_str()).Get(1), "b");
  EXPECT_EQ(CStringTable(own.c_str()).Get(2), "");
}

TEST(CStringTable, EveryTruncationOfTheBlob) {
  const std::string blob = Vurn::Settings::StringTableBlob();
  // Stops one short of the full blob. A cut at a multiple of four is still whole base64 but holds
  // an unfinished stream. Entry 1 lies near the start of the text, so it would show up if a partly
  // inflated table were kept.
  for (std::size_t cut = 0; cut < blob.size(); ++cut)
    EXPECT_EQ(CStringTable(blob.substr(0, cut).c_str()).Get(1), "") << cut;
}

// A table inflates into twice its compressed size: text that compresses
// better than that does not fit, and gives nothing rather than a part.
TEST(CStringTable, TextLongerThanTwiceItsStreamGivesNothing) {
  std::string text;
  // 200 lines of 5 bytes make 1000 bytes of text, but the repetition compresses to far less than
  // the 500 bytes needed to hold it. By the same rule the 828 bytes of the built-in table need a
  // stream of at least 414.
  for (int i = 0; i < 200; ++i) text += "VURN\n";
  const std::string blob = CodecTest::ReferenceBase64Encode(CodecTest::ReferenceDeflate(text, 9));
  EXPECT_EQ(CStringTable(blob.c_str()).Get(0), "");
}

}  // namespace
