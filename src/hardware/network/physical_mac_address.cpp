#include "hardware/network/physical_mac_address.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/handles.h"

namespace QV::Hardware {
namespace {

constexpr std::uint32_t kMedium802_3 = 0;  // NdisMedium802_3
constexpr DWORD kReplySize = 4096;
constexpr DWORD kAddressSize = 6;

}  // namespace

CPhysicalMacAddress::~CPhysicalMacAddress() = default;

bool CPhysicalMacAddress::QueryAdapterOid(const char* adapterName, DWORD oid, void* out, DWORD outSize,
                                          DWORD* returned) const {
  DWORD ignored = 0;
  if (returned == nullptr) returned = &ignored;
  *returned = 0;
  if (adapterName == nullptr) return false;
  char path[512];
  int length = std::snprintf(path, sizeof path, "\\\\.\\%s", adapterName);
  // A cut name would name another device.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return false;

  Platform::FileHandle device(::CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device) return false;
  DWORD query = oid;
  return ::DeviceIoControl(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &query, sizeof query, out, outSize, returned,
                           nullptr) != FALSE;
}

bool CPhysicalMacAddress::GetPermanentAddress(const char* adapterName, unsigned char* out,
                                              std::size_t outSize) const {
  if (adapterName == nullptr || out == nullptr || outSize == 0) return false;
  std::vector<unsigned char> reply(kReplySize, 0);
  DWORD returned = 0;
  if (!QueryAdapterOid(adapterName, OID_GEN_MEDIA_IN_USE, reply.data(), kReplySize, &returned)) return false;
  std::uint32_t medium;
  std::memcpy(&medium, reply.data(), sizeof medium);
  if (medium != kMedium802_3) return false;

  if (!QueryAdapterOid(adapterName, OID_802_3_PERMANENT_ADDRESS, reply.data(), kReplySize, &returned)) return false;
  if (returned != kAddressSize || !(kAddressSize < outSize)) return false;
  std::memcpy(out, reply.data(), kAddressSize);
  return true;
}

}  // namespace QV::Hardware
