// The network key: a digest of the MAC addresses, kept for the process and,
// with bit 0x08, in the registry cache of the mode ("123456789" -> 3E543DF2,
// "a" -> 9FB08ED5 in this system).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "hardware/disks/volume_serial.h"
#include "hardware/vurn_hardware.h"
#include "portable/fake_hardware.h"
#include "genes/network_key.h"
#include "options/registry_cache.h"
#include "vm/virtual_machine.h"
#include "station_fixture.h"
#include "vm_station_edits.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

// The network key of hardware with keys of its own, as a call has them.
std::string KeyOf(Vurn::Hardware::IVurnHardware& hardware, const std::string& mode, std::int32_t flags) {
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  return Vurn::Genes::NetworkKey(hardware, Vurn::Vm::IsVirtualMachine(), keys, mode, flags);
}

using Vurn::Codec::Crc32Hex;
using Vurn::Genes::NetworkKey;

std::shared_ptr<Sim::Station> VmWareGuest() {
  auto s = Sim::MakeDefaultStation();
  VmStations::SetSystem(*s, "VMware, Inc.", "VMware Virtual Platform");
  return s;
}

int MacQuestions(const FakeHardware& h) { return h.Asked("macs") + h.Asked("permanentMacs"); }

struct KeyCase {
  const char* name;
  bool vm;
  std::int32_t flags;
  const char* macs;
  const char* permanentMacs;
  std::string expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeyCases[] = {
    {"PhysicalWithoutIdentity", false, 0, "", "", "0"},
    {"Physical", false, 0, "a", "123456789", "9FB08ED5"},
    {"PhysicalPermanentFirst", false, 0x10, "a", "123456789", "3E543DF2"},
    {"PhysicalPermanentMissing", false, 0x10, "a", "", "9FB08ED5"},
    {"PhysicalIgnoresTheVmSuffix", false, 0x20, "a", "", "9FB08ED5"},
    {"VmHashedOnce", true, 0, "a", "", "9FB08ED5"},
    {"VmWithSuffix", true, 0x20, "a", "", Crc32Hex("avm")},
    {"VmWithoutIdentity", true, 0x20, "", "", "0"},
    {"VmRefused", true, 0x40, "a", "", "0"},
    {"PhysicalNotRefused", false, 0x40, "a", "", "9FB08ED5"},
};

class NetworkKeyValue : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NetworkKeyValue, FollowsTheFlagsAndTheMachine) {
  const KeyCase& c = GetParam();
  StationTest t(c.vm ? VmWareGuest() : Sim::MakeDefaultStation());
  FakeHardware hardware;
  hardware.macs = c.macs;
  hardware.permanentMacs = c.permanentMacs;
  EXPECT_EQ(KeyOf(hardware, "duz", c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkKeyValue, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(NetworkKey, WithoutCachingFlagsIsComputedOnEveryCallAndWritesNothing) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware;
  hardware.macs = "a";
  EXPECT_EQ(KeyOf(hardware, "duz", 0), "9FB08ED5");
  hardware.macs = "123456789";
  EXPECT_EQ(KeyOf(hardware, "duz", 0), "3E543DF2");
  EXPECT_EQ(hardware.Asked("macs"), 2);
  EXPECT_EQ(t.station().calls.Count("RegSetValueExA"), 0);
  EXPECT_EQ(Vurn::Options::CRegistryCache("duz", "Mid2").Load(), "");
}

TEST(NetworkKey, CachingFlagsKeepTheKeyForTheProcessAndInTheModesRegistryCache) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware;
  // The registry cache is bound to the volume serial the call's facade reads.
  hardware.volume = Vurn::Hardware::GetVolumeSerialNumber();
  hardware.macs = "a";
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
  EXPECT_EQ(Vurn::Options::CRegistryCache("duz", "Mid2").Load(), "9FB08ED5");
  EXPECT_EQ(Vurn::Options::CRegistryCache("duz", "Mid2vm").Load(), "");
  EXPECT_EQ(Vurn::Options::CRegistryCache("other", "Mid2").Load(), "");

  // Same flags: the kept key, without a question to the facade.
  hardware.macs = "123456789";
  const int asked = hardware.AskedInAll();
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
  EXPECT_EQ(hardware.AskedInAll(), asked);

  // Other flags recompute, and the registry value is not used without 0x08.
  EXPECT_EQ(KeyOf(hardware, "duz", 0x18), "9FB08ED5");  // 0x08 still set: the registry value
  EXPECT_EQ(KeyOf(hardware, "duz", 0x10), "3E543DF2");
  EXPECT_EQ(hardware.Asked("macs"), 1 + 1);

  // A new process finds the registry value of its mode.
  StationTest::Forget();
  const int macQuestions = MacQuestions(hardware);
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
  EXPECT_EQ(MacQuestions(hardware), macQuestions);
}

TEST(NetworkKey, InsideAVmTheRegistryCacheHoldsTheRawListUnderItsOwnName) {
  StationTest t(VmWareGuest());
  FakeHardware hardware;
  // The registry cache is bound to the volume serial the call's facade reads.
  hardware.volume = Vurn::Hardware::GetVolumeSerialNumber();
  hardware.macs = "a";
  EXPECT_EQ(KeyOf(hardware, "duz", 0x28), Crc32Hex("avm"));
  EXPECT_EQ(Vurn::Options::CRegistryCache("duz", "Mid2vm").Load(), "a");
  EXPECT_EQ(Vurn::Options::CRegistryCache("duz", "Mid2").Load(), "");
  StationTest::Forget();
  hardware.macs = "123456789";
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
}

TEST(NetworkKey, ARefusalInsideAVmLeavesTheKeptKeyAlone) {
  StationTest t(VmWareGuest());
  FakeHardware hardware;
  hardware.macs = "a";
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
  const int asked = hardware.AskedInAll();
  EXPECT_EQ(KeyOf(hardware, "duz", 0x48), "0");
  EXPECT_EQ(hardware.AskedInAll(), asked);
  // The kept key still belongs to flags 0x08, so it is reused.
  hardware.macs = "123456789";
  EXPECT_EQ(KeyOf(hardware, "duz", 0x08), "9FB08ED5");
  EXPECT_EQ(hardware.AskedInAll(), asked);
}

TEST(NetworkKey, OfAFacadeOnTheStation) {
  StationTest t(Sim::MakeDefaultStation());
  Vurn::Hardware::CVurnHardware facade;
  // The default station's only adapter.
  EXPECT_EQ(KeyOf(facade, "duz", 0), Crc32Hex("00:1B:21:3A:5C:7E"));
}

}  // namespace
