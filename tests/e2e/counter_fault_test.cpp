// The persisted sequence counter as a station may really hold it: not a
// number, stored with the wrong registry type, beyond 32 bits, or under a key
// that refuses changes. Each time the operation still returns a whole report
// that opens, and the counter goes on from a sound value (or, where it cannot
// be written, stays as it was and is read the same way next time).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../include/vurnmsb.h"
#include "codec/checksum.h"
#include "codec/sealed_text.h"
#include "options/station_key.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "server/built_in_settings.h"
#include "sim/station_fixture.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Sim::Hive;
using Sim::RegistryValue;
using Values = std::map<std::string, RegistryValue>;

const char kOptionsKey[] = "Software\\Vurn";
const char kCounter[] = "SequentialNumber";

std::string StationKey() { return Vurn::Options::CurrentStationKey(); }
std::string SealedCounterName() { return Vurn::Settings::SealText(kCounter, StationKey()); }
RegistryValue SealedText(const std::string& text) {
  return RegistryValue::Text(Vurn::Settings::SealText(text, StationKey()));
}

std::string Signed(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }

// Field I of a record made while the store held text (already "0" for a
// missing counter); next is the number written back.
std::string ExpectedI(const std::string& text, std::uint32_t next) {
  return Signed(Vurn::Codec::Crc32OfString(text, 0xFFFFFFFFu) ^ next);
}

std::string Field(const Vurn::Server::Fields& fields, const std::string& key) {
  for (const auto& f : fields) {
    if (f.first == key) return f.second;
  }
  return "<absent>";
}

// Opens the report and checks that every field it always carries is there
// and that the host record opened whole; returns the record's field I.
std::string OpenWholeReport(const char* result) {
  EXPECT_NE(result, nullptr);
  if (result == nullptr) return "<no report>";
  const auto r = Vurn::Server::OpenReport(result, Vurn::Server::BuiltInSettings());
  EXPECT_TRUE(r.ok()) << r.Message();
  if (r.hostRecord.empty()) return "<does not open>";
  for (const char* key : {"1", "3", "2", "41", "42", "43", "44", "45", "46", "47", "60"}) {
    EXPECT_NE(Field(r.fields, key), "<absent>") << "field " << key;
  }
  EXPECT_EQ(r.fields.back().first, "60");
  EXPECT_EQ(r.hostRecord.size(), 13u);
  EXPECT_EQ(Field(r.hostRecord, "M"), "");
  return Field(r.hostRecord, "I");
}

struct FaultCase {
  const char* what;
  std::function<void(Sim::RegistryState&)> plant;
  std::string firstI;        // field I of the first report
  const char* storedAfter;   // the counter text afterwards; null: the value planted is left as it was
  std::string secondI;       // field I of the next report
};

std::vector<FaultCase> Cases() {
  auto plantValue = [](std::function<RegistryValue()> value) {
    return [value](Sim::RegistryState& reg) { reg.SetValue(Hive::CurrentUser, kOptionsKey, SealedCounterName(), value()); };
  };
  auto plantText = [plantValue](const std::string& text) { return plantValue([text] { return SealedText(text); }); };
  const std::string fromZero = ExpectedI("0", 1);
  const std::string thenOne = ExpectedI("1", 2);
  return {
      // "abc" checksums to 0x5AFA2A22 in this system.
      {"not a number", plantText("abc"), Signed(0x5AFA2A22u ^ 1u), "1", thenOne},
      {"a number followed by letters", plantText("12abc"), ExpectedI("12abc", 13), "13", ExpectedI("13", 14)},
      {"a value that does not open", plantValue([] { return RegistryValue::Text("5"); }), fromZero, "1", thenOne},
      {"REG_BINARY under the sealed name", plantValue([] {
         const std::string sealed = Vurn::Settings::SealText("7", StationKey());
         return RegistryValue::Binary(std::vector<std::uint8_t>(sealed.begin(), sealed.end()));
       }),
       fromZero, "1", thenOne},
      {"REG_DWORD under the sealed name", plantValue([] { return RegistryValue::Dword(7); }), fromZero, "1", thenOne},
      {"REG_MULTI_SZ under the sealed name",
       plantValue([] { return RegistryValue::MultiText({Vurn::Settings::SealText("7", StationKey())}); }), fromZero,
       "1", thenOne},
      // The counter stops at the 32-bit limit and stays there: it neither
      // passes 4294967295 nor wraps to 0.
      {"just below the 32-bit limit", plantText("4294967294"), ExpectedI("4294967294", 0xFFFFFFFFu), "4294967295",
       ExpectedI("4294967295", 0xFFFFFFFFu)},
      {"at the 32-bit limit", plantText("4294967295"), ExpectedI("4294967295", 0xFFFFFFFFu), "4294967295",
       ExpectedI("4294967295", 0xFFFFFFFFu)},
      {"one past the 32-bit limit", plantText("4294967296"), ExpectedI("4294967296", 0xFFFFFFFFu), "4294967295",
       ExpectedI("4294967295", 0xFFFFFFFFu)},
      {"beyond 64 bits", plantText("99999999999999999999999"), ExpectedI("99999999999999999999999", 0xFFFFFFFFu),
       "4294967295", ExpectedI("4294967295", 0xFFFFFFFFu)},
      // Every operation of the store opens the key for writing, so a stored
      // counter under a key that refuses changes reads as missing, and the
      // number is never written: the next report says the same.
      {"a key that refuses changes",
       [](Sim::RegistryState& reg) {
         reg.SetValue(Hive::CurrentUser, kOptionsKey, SealedCounterName(), SealedText("5"));
         reg.Key(Hive::CurrentUser, kOptionsKey).writable = false;
       },
       fromZero, nullptr, fromZero},
      {"an options key that cannot be made",
       [](Sim::RegistryState& reg) { reg.Key(Hive::CurrentUser, "Software").writable = false; }, fromZero, nullptr,
       fromZero},
  };
}

TEST(CounterFaults, EveryStoredCounterGivesAWholeReportAndASoundNextValue) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    StationTest t(Sim::MakeDefaultStation());
    Sim::RegistryState& reg = t.station().registry;
    c.plant(reg);
    const auto* key = reg.FindKey(Hive::CurrentUser, kOptionsKey);
    const auto planted = key != nullptr ? key->values : Values{};
    const int handles = t.station().openHandles;

    EXPECT_EQ(OpenWholeReport(IdentificaEstacao()), c.firstI);
    EXPECT_EQ(t.station().openHandles, handles);

    key = reg.FindKey(Hive::CurrentUser, kOptionsKey);
    if (c.storedAfter == nullptr) {
      EXPECT_EQ(key != nullptr ? key->values : Values{}, planted)
          << "a counter that cannot be written changed";
    } else {
      ASSERT_NE(key, nullptr);
      ASSERT_EQ(key->values.size(), 1u);
      const RegistryValue* stored = reg.FindValue(Hive::CurrentUser, kOptionsKey, SealedCounterName());
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(stored->type, REG_SZ);
      const std::string data(stored->data.begin(), stored->data.end());
      EXPECT_EQ(data, Vurn::Settings::SealText(c.storedAfter, StationKey()) + '\0');
      EXPECT_EQ(Vurn::Settings::OpenText(data, StationKey()), c.storedAfter);
    }

    EXPECT_EQ(OpenWholeReport(PegaConfirmacao("12345", "678", "9")), c.secondI);
    EXPECT_EQ(t.station().openHandles, handles);
  }
}

}  // namespace
