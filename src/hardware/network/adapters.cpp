#include "hardware/network/adapters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "hardware/network/mac_address.h"
#include "platform/bind_function.h"
#include "request/call_libraries.h"

namespace Vurn::Hardware {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MacTextGreater(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(LowerAscii(*a));
    unsigned char y = static_cast<unsigned char>(LowerAscii(*b));
    if (x != y) return x > y;
    if (x == 0) return false;
  }
}

void SortAdapterRecords(std::vector<AdapterRecord>& records) {
  std::sort(records.begin(), records.end(),
            [](const AdapterRecord& a, const AdapterRecord& b) { return MacTextGreater(a.macText, b.macText); });
}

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
  return at >= begin && size >= sizeof(IP_ADAPTER_INFO) && at - begin <= size - sizeof(IP_ADAPTER_INFO);
}

}  // namespace

std::vector<AdapterRecord> ReadAdaptersReply(const unsigned char* reply, std::size_t size,
                                             AdapterChoice choice) {
  std::vector<AdapterRecord> records;
  if (reply == nullptr) return records;
  const std::size_t most = size / sizeof(IP_ADAPTER_INFO);
  const auto* entry = reinterpret_cast<const IP_ADAPTER_INFO*>(reply);
  for (std::size_t seen = 0; entry != nullptr && seen < most && InsideReply(reply, size, entry);
       ++seen, entry = entry->Next) {
    if (entry->Type != MIB_IF_TYPE_ETHERNET) continue;
    if (choice == AdapterChoice::kIdentifying && IsExcludedAddress(entry->Address)) continue;
    AdapterRecord record{};
    CopyField(record.name, entry->AdapterName);
    CopyField(record.description, entry->Description);
    std::string mac = MacToText(entry->Address);
    std::memcpy(record.macText, mac.c_str(), mac.size() + 1);
    records.push_back(record);
  }
  return records;
}

namespace {

typedef DWORD(WINAPI* GetAdaptersInfoFunction)(PIP_ADAPTER_INFO, PULONG);

// Room for a few dozen adapters: the service is asked once, not for the
// size first (each question enumerates every adapter, which is slow).
constexpr ULONG kFirstReplySize = 16 * 1024;

// The service's whole reply. Its entries link to each other by address, so
// the bytes are never copied once read.
struct Reply {
  std::vector<unsigned char> bytes;
  bool ok = false;
};

class KeptReply : public Vurn::Request::Kept {
 public:
  Reply reply;
};

const Vurn::Request::Slot kReply{"adapter information"};

void ReadReply(Vurn::Request::Call* call, Reply& reply) {
  Platform::ModuleHandle holder;
  HMODULE library = Vurn::Request::LoadSystemLibraryForCall(call, "Iphlpapi.dll", holder);
  if (library == nullptr) return;
  auto getAdaptersInfo = Platform::BindFunction<GetAdaptersInfoFunction>(library, "GetAdaptersInfo");
  if (getAdaptersInfo == nullptr) return;
  // A machine without adapters answers ERROR_NO_DATA; one whose adapters
  // need more room says how much, and may have gained another by the next
  // question.
  ULONG size = kFirstReplySize;
  for (int attempt = 0; attempt < 4; ++attempt) {
    reply.bytes.assign(size, 0);
    ULONG needed = size;
    const DWORD result = getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(reply.bytes.data()), &needed);
    if (result == NO_ERROR) {
      reply.ok = true;
      return;
    }
    if (result != ERROR_BUFFER_OVERFLOW || needed <= size) break;
    size = needed;
  }
  reply.bytes.clear();
}

}  // namespace

CAdaptersInfo::CAdaptersInfo(AdapterChoice choice, Vurn::Request::Call* call) : choice_(choice), call_(call) {}

CAdaptersInfo::~CAdaptersInfo() = default;

bool CAdaptersInfo::Collect() {
  adapters_.clear();
  // Both lists of one call read one reply; without a call it is read afresh.
  Reply own;
  const Reply* reply = &own;
  if (call_ != nullptr) {
    auto* kept = dynamic_cast<KeptReply*>(call_->Find(kReply, ""));
    if (kept == nullptr) {
      auto made = std::make_unique<KeptReply>();
      ReadReply(call_, made->reply);
      kept = static_cast<KeptReply*>(call_->Keep(kReply, "", std::move(made)));
    }
    reply = &kept->reply;
  } else {
    ReadReply(nullptr, own);
  }
  if (!reply->ok) return false;
  adapters_ = ReadAdaptersReply(reply->bytes.data(), reply->bytes.size(), choice_);
  SortAdapterRecords(adapters_);
  return !adapters_.empty();
}

const std::vector<AdapterRecord>* CAdaptersInfo::Adapters() { return Collect() ? &adapters_ : nullptr; }

}  // namespace Vurn::Hardware
