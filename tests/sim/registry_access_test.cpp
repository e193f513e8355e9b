// Plain registry string reads and writes against simulated hives, beyond the
// contract cases (tests/contract/registry_contract_test.cpp): the calls they
// make, keys that refuse changes, and what is stored, seen in the station.
#include <gtest/gtest.h>

#include <string>

#include "options/registry_access.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "request/request_context.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Sim::Hive;
using Sim::RegistryValue;
using Vurn::Options::ReadRegistryString;
using Vurn::Options::WriteRegistryString;

class RegistryAccess : public StationFixture {
 protected:
  Sim::RegistryState& registry() { return station().registry; }
};

// Within one call of the library a key is opened once for all its values and
// each value read once; a write in the call is read back; the key is closed
// when the call ends, and the next call reads the registry afresh.
TEST_F(RegistryAccess, OneCallOpensAKeyOnceAndReadsEachValueOnce) {
  const char kSystem[] = "HARDWARE\\DESCRIPTION\\System";
  const char kCache[] = "Software\\ZiReveza\\duz";
  registry().SetValue(Hive::LocalMachine, kSystem, "A", RegistryValue::Text("first"));
  registry().SetValue(Hive::LocalMachine, kSystem, "B", RegistryValue::Text("second"));
  {
    Vurn::Request::Call call;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kSystem, "A", &call), "first");
      EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kSystem, "B", &call), "second");
      EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kCache, "v", &call), "");
    }
    EXPECT_EQ(Calls("RegOpenKeyExA"), 2);
    EXPECT_EQ(Calls("RegQueryValueExA"), 4);  // size, then data, of each value
    EXPECT_EQ(OpenHandles(), 1);
    registry().SetValue(Hive::LocalMachine, kSystem, "A", RegistryValue::Text("changed behind the call"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kSystem, "A", &call), "first");
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kCache, "v", "written", &call));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kCache, "v", &call), "written");
  }
  EXPECT_EQ(OpenHandles(), 0);
  Vurn::Request::Call next;
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kSystem, "A", &next), "changed behind the call");
}

TEST_F(RegistryAccess, ReadOfAMissingKeyOrValueIsEmptyAndClosesWhatItOpened) {
  registry().SetValue(Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System", "Text", RegistryValue::Text("abc"));
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\Other", "Text"), "");
  EXPECT_EQ(Calls("RegCloseKey"), 0);  // nothing was opened
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System", "Missing"), "");
  EXPECT_EQ(Calls("RegCloseKey"), 1);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "HARDWARE\\DESCRIPTION\\System", "Text"), "");  // other hive
  // Paths as the callers write them: any case, with a trailing backslash.
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "hardware\\description\\SYSTEM\\", "TEXT"), "abc");
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(RegistryAccess, ReadAsksForQueryRightsOnly) {
  // A key that refuses every change still reads, so the read asks for no
  // more than it needs; and it creates nothing.
  registry().SetValue(Hive::LocalMachine, "SOFTWARE\\Locked", "Text", RegistryValue::Text("abc"));
  registry().Key(Hive::LocalMachine, "SOFTWARE\\Locked").writable = false;
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", "Text"), "abc");
  EXPECT_EQ(Calls("RegOpenKeyExA"), 1);
  EXPECT_EQ(Calls("RegCreateKeyExA"), 0);
  EXPECT_EQ(Calls("RegQueryValueExA"), 2);  // type and size, then the data
}

TEST_F(RegistryAccess, WriteMakesALastingKeyAndStoresTheTextWithItsNul) {
  const std::string path = "Software\\ZiReveza\\duz";
  ASSERT_EQ(registry().FindKey(Hive::CurrentUser, "Software\\ZiReveza"), nullptr);
  EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, "Name", "data"));
  const Sim::RegistryKeyData* key = registry().FindKey(Hive::CurrentUser, path);
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->isVolatile);
  ASSERT_NE(key->Find("Name"), nullptr);
  EXPECT_EQ(key->Find("Name")->data, (std::vector<std::uint8_t>{'d', 'a', 't', 'a', 0}));
  EXPECT_EQ(Calls("RegCreateKeyExA"), 1);
}

TEST_F(RegistryAccess, WriteToAKeyThatRefusesChangesIsFalse) {
  registry().Key(Hive::CurrentUser, "Software\\ZiReveza").writable = false;
  // Neither into the key itself nor into a new key beneath it.
  EXPECT_FALSE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\ZiReveza", "Name", "data"));
  EXPECT_FALSE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\ZiReveza\\duz", "Name", "data"));
  EXPECT_EQ(registry().FindKey(Hive::CurrentUser, "Software\\ZiReveza\\duz"), nullptr);
  EXPECT_TRUE(registry().FindKey(Hive::CurrentUser, "Software\\ZiReveza")->values.empty());
  EXPECT_EQ(Calls("RegSetValueExA"), 0);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST(MakeCacheKeyPath, PutsTheNameUnderTheCacheKey) {
  EXPECT_EQ(Vurn::Options::MakeCacheKeyPath("duz"), "Software\\ZiReveza\\duz");
  EXPECT_EQ(Vurn::Options::MakeCacheKeyPath(""), "Software\\ZiReveza\\");
}

}  // namespace
