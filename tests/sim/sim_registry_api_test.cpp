// The simulated registry beyond the contract cases it shares with the real one
// (tests/contract/registry_contract_test.cpp): what it stores, seen in the
// station; keys that refuse changes; where Wine answers otherwise than
// Windows; the calls counted; and the registry section of a profile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Sim::Hive;
using Sim::RegistryValue;

// Checks the simulated registry from both sides: some tests put data straight into the station's
// RegistryState and read it back through the Reg calls, others write through the calls and look
// into the state. The tests on this fixture start from a fresh default station with two values
// under Software\Test, and must close the keys they open because the fixture base counts open
// handles at the end. The profile tests need no installed station: they build one from JSON or
// from the defaults and inspect its registry directly.
class SimRegistryApi : public StationFixture {
 protected:
  SimRegistryApi() {
    // Seeding goes through the state and not through the API, so it opens no handle and adds
    // nothing to the call counts that a later test compares exactly.
    registry().SetValue(Hive::CurrentUser, "Software\\Test", "Text", RegistryValue::Text("abc"));
    registry().SetValue(Hive::CurrentUser, "Software\\Test", "Bare", RegistryValue::Text("xyz", false));
  }

  Sim::RegistryState& registry() { return station().registry; }

  // Opens a key under HKEY_CURRENT_USER and checks the status against the expected one. On success
  // the caller owns the handle and must close it; on an expected refusal the result is null.
  HKEY Open(const char* path, REGSAM access, LSTATUS expected = ERROR_SUCCESS) {
    // Starts as a non-null dummy, so the null check after a refusal proves that the call itself
    // cleared the handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key), expected) << path;
    if (expected != ERROR_SUCCESS) {
      EXPECT_EQ(key, nullptr);
    }
    return key;
  }
};

// Windows checks the rights of the handle a key is made under (Wine lets a
// reading handle make one), and answers ERROR_NOACCESS for data it cannot
// read (Wine faults on it).
TEST_F(SimRegistryApi, WhatWineDoesNotCheck) {
  // A handle with KEY_QUERY_VALUE alone lacks KEY_CREATE_SUB_KEY, so the creation below must fail
  // whatever rights are asked for the child.
  HKEY reader = Open("Software\\Test", KEY_QUERY_VALUE);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyExA(reader, "Child", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &child,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
  HKEY writer = Open("Software\\Test", KEY_SET_VALUE);
  EXPECT_EQ(RegSetValueExA(writer, "Bad", 0, REG_SZ, nullptr, 2), ERROR_NOACCESS);
  EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
  // The refused write must leave nothing behind, not even an empty value of that name.
  EXPECT_EQ(registry().FindValue(Hive::CurrentUser, "Software\\Test", "Bad"), nullptr);
}

TEST_F(SimRegistryApi, WhatIsStoredKeepsItsFirstSpellingAndTheKeyItsKind) {
  HKEY key = Open("Software\\Test", KEY_SET_VALUE);
  // Differs from the seeded "Bare" only in case, so it must replace that value instead of adding a
  // second one.
  ASSERT_EQ(RegSetValueExA(key, "bare", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("hi"), 2), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  const Sim::RegistryKeyData& stored = *registry().FindKey(Hive::CurrentUser, "Software\\Test");
  // The map compares names exactly, so these two counts show which spelling is held; a lookup that
  // ignores case could not tell.
  EXPECT_EQ(stored.values.count("Bare"), 1u);  // the first spelling stays
  EXPECT_EQ(stored.values.count("bare"), 0u);

  // Neither A nor B exists yet, and the path ends in a backslash: the missing level is made on the
  // way, and the key is later found without the trailing backslash.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A\\B\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(registry().FindKey(Hive::LocalMachine, "software\\a"), nullptr);
  // Must be an ASSERT, since the next line dereferences the same lookup.
  ASSERT_NE(registry().FindKey(Hive::CurrentUser, "software\\a\\b"), nullptr);
  EXPECT_FALSE(registry().FindKey(Hive::CurrentUser, "software\\a\\b")->isVolatile);
  // The key exists under another spelling, so this call merely opens it; the volatile option
  // counts only when a key is made.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\a\\b", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_FALSE(registry().FindKey(Hive::CurrentUser, "software\\a\\b")->isVolatile);  // kept as made
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(SimRegistryApi, AnUnwritableKeyRefusesChangesButStillReads) {
  registry().Key(Hive::CurrentUser, "Software\\Test").writable = false;
  HKEY key = nullptr;
  // Each mask holds at least one right to change the key, and one such right is enough to refuse
  // the whole open; no handle with fewer rights is given instead.
  for (REGSAM access : {KEY_SET_VALUE, KEY_CREATE_SUB_KEY, KEY_WRITE, KEY_ALL_ACCESS}) {
    Open("Software\\Test", access, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
  }
  // Nor can a key be made beneath it, even several levels deep.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\New\\Deeper", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // The refusal has to come before any level is made: creating level by level and failing late
  // would leave "New" behind.
  EXPECT_EQ(registry().FindKey(Hive::CurrentUser, "Software\\Test\\New"), nullptr);

  key = Open("Software\\Test", KEY_READ);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(SimRegistryApi, HandlesAreCountedAndOnlyThoseItHandedOutAreKeys) {
  HKEY key = Open("Software\\Test", KEY_QUERY_VALUE);
  EXPECT_EQ(OpenHandles(), 1);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(OpenHandles(), 0);
  // Closing twice is refused, yet the call is still counted, which is why the count of RegCloseKey
  // below is 2.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // A pointer the registry never handed out is no key.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(&size), "Text", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(station().calls.Count("RegOpenKeyExA"), 1);
  EXPECT_EQ(station().calls.Count("RegCloseKey"), 2);
}

TEST_F(SimRegistryApi, ValuesOfTheRoot) {
  // An empty path names the root of the hive itself, which can hold values like any other key.
  registry().SetValue(Hive::LocalMachine, "", "AtRoot", RegistryValue::Dword(0x01020304));
  DWORD type = 0, size = 0;
  BYTE data[4] = {};
  // The size goes in as the capacity of the buffer and comes out as the length of the data, so it
  // must be set before the call.
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "AtRoot", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data[0], 0x04);  // little-endian
  // The same name under the other hive is not found: each hive has a root of its own.
  EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "AtRoot", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

// --- the registry section of a station profile -------------------------------

const char kProfile[] = R"({"registry": {
  "HKEY_LOCAL_MACHINE": {
    "HARDWARE\\DESCRIPTION\\System": {"values": {
      "SystemBiosVersion": {"type": "REG_MULTI_SZ", "data": ["VBOX   - 1", "Sun"]},
      "Identifier": "AT/AT COMPATIBLE",
      "Flags": 5,
      "VideoBiosVersion": null}},
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders": null},
  "HKEY_CURRENT_USER": {
    "Software\\Locked": {"writable": false, "volatile": true, "values": {
      "Raw": {"type": "REG_SZ", "data": "abc", "terminated": false},
      "Path": {"type": "REG_EXPAND_SZ", "data": "%TEMP%"},
      "Blob": {"type": "REG_BINARY", "data": "00 01 ff"},
      "Odd": {"type": "REG_DWORD", "dataHex": "0102"}}}}}})";

TEST(SimRegistryProfile, LoadsKeysValuesAndRemovals) {
  auto station = Sim::LoadStationProfile(nlohmann::json::parse(kProfile));
  const Sim::RegistryState& r = station->registry;
  const char kSystem[] = "HARDWARE\\DESCRIPTION\\System";
  ASSERT_NE(r.FindValue(Hive::LocalMachine, kSystem, "SystemBiosVersion"), nullptr);
  const RegistryValue& bios = *r.FindValue(Hive::LocalMachine, kSystem, "SystemBiosVersion");
  EXPECT_EQ(bios.type, REG_MULTI_SZ);
  // Each string ends in a NUL and one more closes the list: 10 + 1 + 3 + 1 + 1 = 16 bytes. The
  // explicit length is needed because std::string would otherwise stop at the first NUL.
  EXPECT_EQ(std::string(bios.data.begin(), bios.data.end()), std::string("VBOX   - 1\0Sun\0\0", 16));
  const RegistryValue& id = *r.FindValue(Hive::LocalMachine, kSystem, "Identifier");
  EXPECT_EQ(id.type, REG_SZ);
  // A bare JSON string becomes REG_SZ: 16 characters and the terminator make 17 bytes.
  EXPECT_EQ(id.data.size(), 17u);  // with its NUL
  const RegistryValue& flags = *r.FindValue(Hive::LocalMachine, kSystem, "Flags");
  EXPECT_EQ(flags.type, REG_DWORD);
  // A bare JSON number becomes a REG_DWORD of four bytes, lowest first.
  EXPECT_EQ(flags.data, (std::vector<std::uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(r.FindValue(Hive::LocalMachine, kSystem, "VideoBiosVersion"), nullptr);  // a default, removed
  EXPECT_EQ(r.FindKey(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
            nullptr);
  // Removing a key by null takes away that key and leaves its parent in place.
  EXPECT_NE(r.FindKey(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer"), nullptr);

  const Sim::RegistryKeyData* locked = r.FindKey(Hive::CurrentUser, "software\\locked");
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(locked->writable);
  EXPECT_TRUE(locked->isVolatile);
  // With "terminated" false the text keeps its three bytes and gets no NUL.
  EXPECT_EQ(locked->Find("Raw")->data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(locked->Find("Path")->type, REG_EXPAND_SZ);
  // The variable is stored as written, not expanded: six characters and a NUL.
  EXPECT_EQ(locked->Find("Path")->data.size(), 7u);
  EXPECT_EQ(locked->Find("Blob")->data, (std::vector<std::uint8_t>{0, 1, 0xFF}));
  EXPECT_EQ(locked->Find("Odd")->type, REG_DWORD);
  // "dataHex" gives the bytes as they are, so a value can have a length that does not fit its
  // type, here two bytes for a REG_DWORD.
  EXPECT_EQ(locked->Find("Odd")->data, (std::vector<std::uint8_t>{1, 2}));
}

TEST(SimRegistryProfile, DefaultStationHoldsWhatADesktopHas) {
  auto station = Sim::MakeDefaultStation();
  const Sim::RegistryState& r = station->registry;
  const RegistryValue* appData =
      r.FindValue(Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Common AppData");
  ASSERT_NE(appData, nullptr);
  // The path has 14 characters, so with its NUL the stored data is 15 bytes long.
  EXPECT_EQ(std::string(appData->data.begin(), appData->data.end()), std::string("C:\\ProgramData\0", 15));
  EXPECT_NE(r.FindValue(Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System", "SystemBiosVersion"), nullptr);
  EXPECT_NE(r.FindKey(Hive::CurrentUser, "Software"), nullptr);
  EXPECT_EQ(r.FindKey(Hive::CurrentUser, "Software\\Vurn"), nullptr);
}

TEST(SimRegistryProfile, MalformedSectionsAreRefusedWithTheirPlace) {
  struct Case {
    const char* section;
    // Text that the error message must contain, so that a refusal for some other reason does not
    // pass.
    const char* mentions;
  };
  // The sections are all well-formed JSON and wrong only in what they say. The misspelt
  // "writeable" shows that unknown fields are refused; if they were ignored, a key meant to be
  // locked would silently stay writable.
  for (Case c : {Case{R"({"HKEY_USERS": {}})", "HKEY_USERS"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"values": {"V": {"type": "REG_QWORD", "data": 1}}}}})",
                      "REG_QWORD"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"values": {"V": {"type": "REG_SZ", "data": 1}}}}})", "V.data"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"values": {"V": {"type": "REG_DWORD", "data": 1,
                      "terminated": false}}}}})",
                      "terminated"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"values": {"V": {"type": "REG_BINARY", "data": "0"}}}}})",
                      "odd"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"writeable": false}}})", "writeable"},
                 Case{R"({"HKEY_CURRENT_USER": {"K": {"values": {"V": {"data": "x"}}}}})", "type"}}) {
    // Parsed outside the try block, so a slip in the JSON of a case cannot be taken for the
    // refusal under test.
    nlohmann::json profile = {{"registry", nlohmann::json::parse(c.section)}};
    try {
      Sim::LoadStationProfile(profile);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.section;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace
