/*
 * Turns the linked reply of GetAdaptersInfo into fixed-size records, checking each entry's
 * position before reading it. The links are absolute addresses, so the reply must still lie in the
 * buffer the service filled.
 */
#include "hardware/network/adapters_reply.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "hardware/network/mac_address.h"

namespace QV::Hardware {
namespace {

template <std::size_t To, std::size_t From>
void CopyField(char (&to)[To], const char (&from)[From]) {
  // The service terminates its texts; a field that is not is cut at its end.
  std::size_t n = 0;
  while (n < From && n < To - 1 && from[n] != '\0') ++n;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

bool InsideReply(const unsigned char* reply, std::size_t size, const IP_ADAPTER_INFO* entry) {
  auto begin = reinterpret_cast<std::uintptr_t>(reply);
  auto at = reinterpret_cast<std::uintptr_t>(entry);
  // The first two tests keep the unsigned subtractions from wrapping. In a reply of exactly two
  // entries, an offset of one entry size passes and one byte more fails.
  return at >= begin && size >= sizeof(IP_ADAPTER_INFO) && at - begin <= size - sizeof(IP_ADAPTER_INFO);
}

}  // namespace

std::vector<AdapterRecord> ReadAdaptersReply(const unsigned char* reply, std::size_t size,
                                             const INetworkAdaptersInfoFilter* filter) {
  std::vector<AdapterRecord> records;
  if (reply == nullptr) return records;
  const std::size_t most = size / sizeof(IP_ADAPTER_INFO);
  const auto* entry = reinterpret_cast<const IP_ADAPTER_INFO*>(reply);
  for (std::size_t seen = 0; entry != nullptr && seen < most && InsideReply(reply, size, entry);
       ++seen, entry = entry->Next) {
    // Skipped entries still count towards the limit, which is what ends a circle made only of
    // them.
    if (entry->Type != MIB_IF_TYPE_ETHERNET) continue;
    if (filter != nullptr && filter->Exclude(*entry)) continue;
    AdapterRecord record{};
    CopyField(record.name, entry->AdapterName);
    CopyField(record.description, entry->Description);
    std::string mac = MacToText(entry->Address);
    // The text is 17 characters plus its terminator, 18 of the field's 20 bytes.
    std::memcpy(record.macText, mac.c_str(), mac.size() + 1);
    records.push_back(record);
  }
  return records;
}

}  // namespace QV::Hardware
