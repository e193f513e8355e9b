// The registry-backed options and the station key against simulated
// stations; what lands in the registry is read back through the codec.
#include <gtest/gtest.h>

#include <string>

#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "hardware/vurn_hardware.h"
#include "options/station_key.h"
#include "options/vurn_option.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"
#include "support/outside_a_call.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Sim::Hive;
using Sim::RegistryValue;
using Vurn::Options::RegistryVurnOption;

// Answers slots 1 and 3 as a real facade on the same station does.
class CopiedHardware : public Vurn::Hardware::IVurnHardware {
 public:
  CopiedHardware() {
    Vurn::Hardware::CVurnHardware real;
    name_ = real.GetStationName();
    serial_ = real.GetVolumeSerial();
  }
  std::string GetVolumeSerial() const override { return serial_; }
  std::string GetDiskSerial() const override { return ""; }
  std::string GetStationName() const override { return name_; }
  std::string GetMacList() const override { return ""; }
  std::string GetPermanentMacList() const override { return ""; }
  std::string GetCpuIdText() const override { return ""; }
  std::string GetWindowsFolderTime() const override { return ""; }
  std::string GetSystemUuid() const override { return ""; }
  std::string GetBoardProduct() const override { return ""; }

 private:
  std::string name_;
  std::string serial_;
};

class VurnOption : public StationFixture {
 protected:
  Sim::RegistryState& registry() { return station().registry; }
  const Sim::RegistryKeyData* OptionsKey() { return registry().FindKey(Hive::CurrentUser, "Software\\Vurn"); }
  static std::string Key() { return Vurn::Options::CurrentStationKey(); }
  void StoreRaw(const std::string& name, RegistryValue value) {
    registry().SetValue(Hive::CurrentUser, "Software\\Vurn", Vurn::Settings::SealText(name, Key()), std::move(value));
  }

  RegistryVurnOption options_;
};

TEST_F(VurnOption, CurrentStationKeyIsThatOfAFacadeOnTheStation) {
  CopiedHardware copied;
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  EXPECT_EQ(Vurn::Options::CurrentStationKey(), Vurn::Options::StationKey(copied, keys, 0));
  EXPECT_GE(station().calls.Count("GetVolumeInformationA"), 2);
}

// A call's options are sealed under the key it was given: the same options
// as outside a call under the station's own key, and none under another.
TEST_F(VurnOption, ACallsOptionsAreSealedUnderItsStationKey) {
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  RegistryVurnOption call(Key(), keys);
  call.Set("name", "value");
  EXPECT_EQ(options_.Get("name"), "value");
  EXPECT_EQ(call.Get("name"), "value");
  RegistryVurnOption other("0BADC0DE", keys);
  EXPECT_EQ(other.Get("name"), "");
  other.Set("name", "elsewhere");
  EXPECT_EQ(options_.Get("name"), "value");
  EXPECT_EQ(other.Get("name"), "elsewhere");
}

TEST_F(VurnOption, GetOfAnOptionNeverSetIsEmptyAndCreatesTheKey) {
  ASSERT_EQ(OptionsKey(), nullptr);
  EXPECT_EQ(options_.Get("SequentialNumber"), "");
  ASSERT_NE(OptionsKey(), nullptr);
  EXPECT_TRUE(OptionsKey()->values.empty());
  EXPECT_FALSE(OptionsKey()->isVolatile);
}

TEST_F(VurnOption, SetThenGetGivesTheValueBackAndStoresOneSealedStringValue) {
  options_.Set("SequentialNumber", "5");
  EXPECT_EQ(options_.Get("SequentialNumber"), "5");

  ASSERT_NE(OptionsKey(), nullptr);
  ASSERT_EQ(OptionsKey()->values.size(), 1u);
  const std::string& name = OptionsKey()->values.begin()->first;
  const RegistryValue& value = OptionsKey()->values.begin()->second;
  EXPECT_EQ(name, Vurn::Settings::SealText("SequentialNumber", Key()));
  EXPECT_EQ(name.find("SequentialNumber"), std::string::npos);
  EXPECT_EQ(value.type, REG_SZ);
  const std::string data(value.data.begin(), value.data.end());
  EXPECT_EQ(data, Vurn::Settings::SealText("5", Key()) + '\0');  // a usual string value, NUL included
  EXPECT_NE(data.substr(0, data.size() - 1), "5");

  options_.Set("SequentialNumber", "6");  // replaces
  EXPECT_EQ(OptionsKey()->values.size(), 1u);
  EXPECT_EQ(options_.Get("SequentialNumber"), "6");
  EXPECT_EQ(options_.Get("sequentialnumber"), "");  // another name, sealed differently
}

TEST_F(VurnOption, RemoveDeletesTheOptionAndIgnoresAMissingOne) {
  options_.Set("SequentialNumber", "5");
  options_.Set("Other", "x");
  options_.Remove("SequentialNumber");
  EXPECT_EQ(options_.Get("SequentialNumber"), "");
  EXPECT_EQ(OptionsKey()->values.size(), 1u);
  options_.Remove("SequentialNumber");
  options_.Remove("NeverSet");
  EXPECT_EQ(options_.Get("Other"), "x");
}

TEST_F(VurnOption, GetReadsStringValuesOfEitherKindOnly) {
  const std::string sealed = Vurn::Settings::SealText("5", Key());
  struct Case {
    const char* what;
    RegistryValue value;
    std::string expected;
  };
  const Case cases[] = {
      {"REG_SZ with NUL", RegistryValue::Text(sealed), "5"},
      {"REG_SZ without NUL", RegistryValue::Text(sealed, false), "5"},
      {"REG_EXPAND_SZ", RegistryValue::Text(sealed, true, REG_EXPAND_SZ), "5"},
      {"REG_MULTI_SZ", RegistryValue::MultiText({sealed}), ""},
      {"REG_BINARY", RegistryValue::Binary(std::vector<std::uint8_t>(sealed.begin(), sealed.end())), ""},
      {"REG_DWORD", RegistryValue::Dword(0x35), ""},
      {"empty", RegistryValue::Text("", false), ""},
      {"plain text", RegistryValue::Text("5"), ""},
      {"sealed under another key", RegistryValue::Text(Vurn::Settings::SealText("5", Key() + "X")), ""},
  };
  for (const Case& c : cases) {
    StoreRaw("SequentialNumber", c.value);
    EXPECT_EQ(options_.Get("SequentialNumber"), c.expected) << c.what;
  }
}

TEST_F(VurnOption, ARenamedStationNoLongerOpensItsOptions) {
  options_.Set("SequentialNumber", "5");
  const std::string before = Key();
  station().os.computerName = std::string("OTHER-PC");
  ASSERT_NE(Key(), before);
  EXPECT_EQ(options_.Get("SequentialNumber"), "");
  station().os.computerName = std::string("WS-SIM-0042");
  ASSERT_EQ(Key(), before);
  EXPECT_EQ(options_.Get("SequentialNumber"), "5");
}

TEST_F(VurnOption, AKeyThatRefusesChangesMakesEveryOperationSilent) {
  options_.Set("SequentialNumber", "5");
  const Sim::RegistryKeyData before = *OptionsKey();
  registry().Key(Hive::CurrentUser, "Software\\Vurn").writable = false;
  options_.Set("SequentialNumber", "6");
  options_.Remove("SequentialNumber");
  // Every operation opens the key for writing too, so even Get is refused.
  EXPECT_EQ(options_.Get("SequentialNumber"), "");
  EXPECT_EQ(OptionsKey()->values, before.values);
  EXPECT_EQ(station().calls.Count("RegSetValueExA"), 1);
  EXPECT_EQ(station().calls.Count("RegDeleteValueA"), 0);
}

TEST_F(VurnOption, AnOptionsKeyThatCannotBeMadeLeavesGetEmpty) {
  registry().Key(Hive::CurrentUser, "Software").writable = false;
  options_.Set("SequentialNumber", "5");
  EXPECT_EQ(options_.Get("SequentialNumber"), "");
  EXPECT_EQ(OptionsKey(), nullptr);
}

TEST_F(VurnOption, EveryOperationClosesTheKeyItOpened) {
  options_.Get("SequentialNumber");
  options_.Set("SequentialNumber", "5");
  options_.Get("SequentialNumber");
  options_.Remove("SequentialNumber");
  EXPECT_EQ(station().calls.Count("RegCreateKeyExA"), 4);
  EXPECT_EQ(station().calls.Count("RegOpenKeyExA"), 0);
  EXPECT_EQ(station().calls.Count("RegCloseKey"), 4);
}

TEST_F(VurnOption, TheOptionStoreIsOneSharedRegistryOptionObject) {
  std::shared_ptr<Vurn::Options::IVurnOption> store = Vurn::Options::OptionStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store, Vurn::Options::OptionStore());
  EXPECT_NE(dynamic_cast<RegistryVurnOption*>(store.get()), nullptr);
  store->Set("SequentialNumber", "41");
  EXPECT_EQ(options_.Get("SequentialNumber"), "41");
}

}  // namespace
