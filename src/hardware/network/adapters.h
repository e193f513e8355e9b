// The station's Ethernet adapters as the adapter-information service of
// "Iphlpapi.dll" lists them: the fixed-size records, the reading of the
// service's reply and the enumeration.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::Hardware {

// One enumerated adapter, a fixed-size record, and the order the address
// lists are given in.
struct AdapterRecord {
  char name[100];         // AdapterName, at most 99 characters kept
  char description[100];  // Description, at most 99 characters kept
  char macText[20];       // MacToText of the first six address bytes
};
static_assert(sizeof(AdapterRecord) == 220, "AdapterRecord is a fixed-size record");

// Greatest address first, compared without regard to case; records with the
// same address keep no particular order.
void SortAdapterRecords(std::vector<AdapterRecord>& records);

// The same order for address texts.
bool MacTextGreater(const char* a, const char* b);

// Which Ethernet adapters a list keeps.
enum class AdapterChoice {
  kEvery,
  // Leaves out virtual-machine vendors, dial-up pseudo adapters and
  // addresses with an all-zero prefix (IsExcludedAddress).
  kIdentifying,
};

// Reads the reply of GetAdaptersInfo, a linked list of IP_ADAPTER_INFO
// entries inside the caller's buffer: the Ethernet entries (type 6) of the
// choice, in list order. Only entries lying wholly inside the reply are read, and no more
// entries than the reply can hold, so a damaged link cannot lead the walk
// out of the buffer or around in a circle.
std::vector<AdapterRecord> ReadAdaptersReply(const unsigned char* reply, std::size_t size,
                                             AdapterChoice choice);

// Enumerates the station's Ethernet adapters through the adapter-information
// service of "Iphlpapi.dll", loaded for the enumeration and released after;
// within one call of the library the service is asked once.
class CAdaptersInfo {
 public:
  // Within a call (call not null) the library is loaded, and the service
  // asked, once.
  explicit CAdaptersInfo(AdapterChoice choice, Vurn::Request::Call* call = nullptr);
  virtual ~CAdaptersInfo();
  CAdaptersInfo(const CAdaptersInfo&) = delete;
  CAdaptersInfo& operator=(const CAdaptersInfo&) = delete;

  // Enumerates (afresh without a call); true when at least one adapter was
  // recorded. The records are sorted by descending address.
  virtual bool Collect();

  // Collects and gives the records, or null when there are none.
  const std::vector<AdapterRecord>* Adapters();

 private:
  AdapterChoice choice_;
  Vurn::Request::Call* call_;
  std::vector<AdapterRecord> adapters_;
};

}  // namespace Vurn::Hardware
