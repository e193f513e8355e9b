/*
 * Gathers hardware digests, the local time, a stored counter and details of the host into one text
 * of letter=value; fields, then seals it under the host key. Making the text is not a pure read:
 * it advances the counter in the option store and, if the number asks for it, queries the server
 * date.
 */
#include "entry/host_record.h"

#include <algorithm>
#include <limits>

#include "codec/checksum.h"
#include "codec/text.h"
#include "entry/local_time.h"
#include "genes/hardware_digest.h"
#include "genes/station_call.h"
#include "options/vurn_option.h"
#include "persist/server_date.h"
#include "settings/settings.h"
#include "system/processes/host_module_path.h"

namespace Vurn::Entry {
namespace {

// The counter is stored under this name; under another one, counting would not continue from the
// stored value.
const char kCounterName[] = "SequentialNumber";
// Set in the record's number: the date query is made (its answer unused).
constexpr std::int64_t kAskServerDate = 0x01;

// The sum is printed as a signed number: 0xFFFFFFFE becomes "-2".
std::string SignedChecksum(const std::string& text) {
  return std::to_string(static_cast<std::int32_t>(Codec::Crc32OfString(text, 0xFFFFFFFFu)));
}

}  // namespace

// White space is not skipped, so " 7" reads as 0, as does a text without digits; "-5" reads as -5.
std::int64_t ParseCounter(const std::string& text) {
  // A counter beyond 32 bits is not one this library wrote: it stops growing
  // at the 32-bit limit instead of overflowing.
  const Codec::LeadingDecimal number =
      Codec::ReadLeadingDecimal(text, false, std::numeric_limits<std::uint32_t>::max());
  // In 64 bits, both the negation here and the caller's + 1 at the limit fit.
  const auto n = static_cast<std::int64_t>(number.magnitude);
  return number.negative ? -n : n;
}

// Returns a mix of the old text's checksum and the new count, not the count itself.
std::int32_t NextSequenceValue(Vurn::Options::IVurnOption& store) {
  std::string text = store.Get(kCounterName);
  // A missing counter counts as "0", so the first call checksums "0" and stores "1".
  if (text.empty()) text = "0";
  // The counter stops at the 32-bit limit, where ParseCounter stops reading.
  const std::int64_t next = std::min<std::int64_t>(ParseCounter(text) + 1, std::numeric_limits<std::uint32_t>::max());
  // Taken over the text as it was read, not over the parsed number: "07" and "7" lead to the same
  // next count but to different sums.
  const std::uint32_t sum = Codec::Crc32OfString(text, 0xFFFFFFFFu);
  store.Set(kCounterName, std::to_string(next));
  // Once the stored count has reached the limit, text and count stay the same, and so does this
  // value.
  return static_cast<std::int32_t>(sum ^ static_cast<std::uint32_t>(next));
}

std::string HostRecordText(Genes::StationCall& call, const std::string& hostText, std::int64_t number,
                           const std::string& urlText) {
  Hardware::IVurnHardware& hardware = call.Hardware();
  Vurn::Options::RegistryVurnOption options(call.StationKeyText(), call.Keys(), call.Shared());
  // Read once, so that G and its checksum in H cover the same text, and before the date query,
  // whose duration therefore does not show in G.
  const std::string g = LocalTimeText();
  const std::string p = Vurn::System::GetHostModulePath();
  // The answer is not used: asking is what the record is made for.
  if ((number & kAskServerDate) != 0) Persist::GetServerDate(urlText);

  std::string r;
  auto field = [&r](char letter, const std::string& value) {
    r += letter;
    r += '=';
    r += value;
    r += ';';
  };
  field('A', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartCpuid));
  field('B', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartDiskSerial));
  field('C', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartSystemUuid));
  field('D', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartBoard));
  field('E', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartVmKind));
  field('F', Genes::HardwareDigest(hardware, call.VirtualMachineKind(), Genes::kPartWindowsFolderDate));
  field('G', g);
  field('H', SignedChecksum(g));
  // The stored counter moves on here, once for each record text.
  field('I', std::to_string(NextSequenceValue(options)));
  field('J', hostText);
  field('K', p);
  field('L', SignedChecksum(p));
  // M has no value but is still written, as "M=;".
  field('M', std::string());
  return r;
}

std::string BuildHostRecord(Genes::StationCall& call, const std::string& hostText, std::int64_t number,
                            const std::string& urlText) {
  // The text is complete before sealing starts, so a failed seal has still used up a counter
  // value.
  return call.Keys().Seal(HostRecordText(call, hostText, number, urlText), Settings::HostKey());
}

}  // namespace Vurn::Entry
