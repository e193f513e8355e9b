// GetAdaptersInfo of iphlpapi.dll, answered from the station's adapters the
// way Windows answers: the caller asks for the size first, then passes a
// buffer that large; the entries are linked through their Next pointers
// inside that buffer, each followed by its further IP address strings.
#include "platform/sim/network/sim_iphlpapi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sim/network/api_network.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// The first IP address lives inside IP_ADAPTER_INFO, so only the further ones add space. Three
// addresses with 8-byte pointers need 704 + 2 * 48 = 800 bytes. The size check and WriteAdapter
// both rely on this figure and must agree, or the writing would overrun the buffer.
std::size_t EntrySize(const NetworkAdapter& adapter) {
  std::size_t extra = adapter.ipAddresses.size() > 1 ? adapter.ipAddresses.size() - 1 : 0;
  return sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
}

// Takes the field's size from its type and cuts longer text to N - 1 characters, so the terminator
// fits: a 16-character address field keeps at most 15.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void SetAddressString(IP_ADDR_STRING& entry, const std::string& address, const std::string& mask) {
  CopyText(entry.IpAddress.String, address.empty() ? "0.0.0.0" : address);
  CopyText(entry.IpMask.String, mask.empty() ? "0.0.0.0" : mask);
}

// Writes one adapter at `at` and returns the first byte after it.
unsigned char* WriteAdapter(const NetworkAdapter& adapter, unsigned char* at) {
  auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(at);
  // Clears the trailing address strings along with the entry. Each Next pointer is therefore null
  // until it is linked, which ends both the address list and the adapter chain.
  std::memset(info, 0, EntrySize(adapter));
  info->ComboIndex = adapter.index;
  CopyText(info->AdapterName, adapter.name);
  CopyText(info->Description, adapter.description);
  std::size_t length = std::min<std::size_t>(adapter.address.size(), MAX_ADAPTER_ADDRESS_LENGTH);
  info->AddressLength = static_cast<UINT>(length);
  if (length > 0) std::memcpy(info->Address, adapter.address.data(), length);
  info->Index = adapter.index;
  info->Type = adapter.type;
  info->DhcpEnabled = adapter.dhcpEnabled ? 1 : 0;
  info->CurrentIpAddress = nullptr;
  if (adapter.ipAddresses.empty()) {
    SetAddressString(info->IpAddressList, "", "");
  } else {
    SetAddressString(info->IpAddressList, adapter.ipAddresses[0].address, adapter.ipAddresses[0].mask);
  }
  IP_ADDR_STRING* last = &info->IpAddressList;
  // The further addresses start directly behind the fixed structure, in the space EntrySize
  // reserved for them.
  auto* extra = reinterpret_cast<IP_ADDR_STRING*>(at + sizeof(IP_ADAPTER_INFO));
  for (std::size_t i = 1; i < adapter.ipAddresses.size(); ++i, ++extra) {
    SetAddressString(*extra, adapter.ipAddresses[i].address, adapter.ipAddresses[i].mask);
    // Links each new string to the one before it, starting from the embedded IpAddressList; the
    // order of the profile is kept.
    last->Next = extra;
    last = extra;
  }
  SetAddressString(info->GatewayList, adapter.gateway, adapter.gateway.empty() ? "" : "255.255.255.255");
  SetAddressString(info->DhcpServer, adapter.dhcpEnabled ? adapter.gateway : "", "255.255.255.255");
  SetAddressString(info->PrimaryWinsServer, "", "");
  SetAddressString(info->SecondaryWinsServer, "", "");
  return at + EntrySize(adapter);
}

}  // namespace

DWORD WINAPI SimGetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG outBufLen) {
  const SimCall call("GetAdaptersInfo");
  Station& station = call.station();
  if (outBufLen == nullptr) return ERROR_INVALID_PARAMETER;
  const std::vector<NetworkAdapter>& adapters = station.network.adapters;
  // Tested before the size, so a station without adapters returns this even to a size query and
  // leaves *outBufLen unchanged.
  if (adapters.empty()) return ERROR_NO_DATA;
  std::size_t needed = 0;
  for (const NetworkAdapter& a : adapters) needed += EntrySize(a);
  // A null buffer is a size query whatever *outBufLen says. Nothing is written to a buffer that is
  // too small; a buffer of exactly the needed size is accepted.
  if (adapterInfo == nullptr || *outBufLen < needed) {
    *outBufLen = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* at = reinterpret_cast<unsigned char*>(adapterInfo);
  IP_ADAPTER_INFO* previous = nullptr;
  for (const NetworkAdapter& a : adapters) {
    auto* entry = reinterpret_cast<IP_ADAPTER_INFO*>(at);
    at = WriteAdapter(a, at);
    // The link is set after the previous entry was written, because WriteAdapter zeroes its entry
    // and would erase it. Entries differ in length, so callers must follow Next rather than index
    // the buffer as an array.
    if (previous != nullptr) previous->Next = entry;
    previous = entry;
  }
  return NO_ERROR;
}

}  // namespace Vurn::Platform::Sim
