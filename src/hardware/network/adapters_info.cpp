#include "hardware/network/adapters_info.h"

#include "hardware/network/adapters_reply.h"
#include "platform/bind_function.h"
#include "request/call_libraries.h"

namespace QV::Hardware {
namespace {

typedef DWORD(WINAPI* GetAdaptersInfoFunction)(PIP_ADAPTER_INFO, PULONG);

}  // namespace

CAdaptersInfo::CAdaptersInfo(const INetworkAdaptersInfoFilter* filter, Vurn::Request::Call* call)
    : filter_(filter), call_(call) {}

CAdaptersInfo::~CAdaptersInfo() = default;

bool CAdaptersInfo::Collect() {
  adapters_.clear();
  Platform::ModuleHandle holder;
  HMODULE library = Vurn::Request::LoadSystemLibraryForCall(call_, "Iphlpapi.dll", holder);
  if (library == nullptr) return false;
  auto getAdaptersInfo = Platform::BindFunction<GetAdaptersInfoFunction>(library, "GetAdaptersInfo");
  if (getAdaptersInfo == nullptr) return false;

  // A machine without adapters answers ERROR_NO_DATA here.
  ULONG size = 0;
  if (getAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return false;
  std::vector<unsigned char> reply(size);
  if (getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(reply.data()), &size) != NO_ERROR) return false;

  adapters_ = ReadAdaptersReply(reply.data(), reply.size(), filter_);
  SortAdapterRecords(adapters_);
  return !adapters_.empty();
}

const std::vector<AdapterRecord>* CAdaptersInfo::Adapters() { return Collect() ? &adapters_ : nullptr; }

}  // namespace QV::Hardware
