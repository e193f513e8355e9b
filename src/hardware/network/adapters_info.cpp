#include "hardware/network/adapters_info.h"

#include <memory>

#include "hardware/network/adapters_reply.h"
#include "platform/bind_function.h"
#include "platform/system_library.h"
#include "request/request_context.h"

namespace QV::Hardware {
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

void ReadReply(Reply& reply) {
  Platform::ModuleHandle holder;
  HMODULE library = Platform::LoadSystemLibraryForCall("Iphlpapi.dll", holder);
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

CAdaptersInfo::CAdaptersInfo(const INetworkAdaptersInfoFilter* filter) : filter_(filter) {}

CAdaptersInfo::~CAdaptersInfo() = default;

bool CAdaptersInfo::Collect() {
  adapters_.clear();
  // Both lists of one call read one reply; outside a call it is read afresh.
  Reply own;
  const Reply* reply = &own;
  if (Vurn::Request::InCall()) {
    auto* kept = dynamic_cast<KeptReply*>(Vurn::Request::Find(kReply, ""));
    if (kept == nullptr) {
      auto made = std::make_unique<KeptReply>();
      ReadReply(made->reply);
      kept = static_cast<KeptReply*>(Vurn::Request::Keep(kReply, "", std::move(made)));
    }
    if (kept == nullptr) return false;
    reply = &kept->reply;
  } else {
    ReadReply(own);
  }
  if (!reply->ok) return false;
  adapters_ = ReadAdaptersReply(reply->bytes.data(), reply->bytes.size(), filter_);
  SortAdapterRecords(adapters_);
  return !adapters_.empty();
}

const std::vector<AdapterRecord>* CAdaptersInfo::Adapters() { return Collect() ? &adapters_ : nullptr; }

}  // namespace QV::Hardware
