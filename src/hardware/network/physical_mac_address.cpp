/*
 * Asks a network driver for single values by opening the adapter's device and sending it an NDIS
 * statistics query. The address read takes two queries on one handle: the medium first, and only
 * for 802.3 the permanent address. The handle closes itself on every return path.
 */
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

// The adapter's device, or an invalid handle.
Platform::FileHandle OpenAdapter(const char* adapterName) {
  if (adapterName == nullptr) return Platform::FileHandle();
  char path[512];
  // An adapter named {AB} gives \\.\{AB}. The return value is the full length wanted, so 512 or
  // more means the text was cut; names of up to 507 characters fit.
  int length = std::snprintf(path, sizeof path, "\\\\.\\%s", adapterName);
  // A cut name would name another device.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return Platform::FileHandle();
  // Access 0 requests neither reading nor writing, which is enough for the statistics query.
  return Platform::FileHandle(::CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

bool QueryOid(HANDLE device, DWORD oid, void* out, DWORD outSize, DWORD* returned) {
  DWORD query = oid;
  return ::DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &query, sizeof query, out, outSize, returned,
                           nullptr) != FALSE;
}

}  // namespace

CPhysicalMacAddress::~CPhysicalMacAddress() = default;

bool CPhysicalMacAddress::QueryAdapterOid(const char* adapterName, DWORD oid, void* out, DWORD outSize,
                                          DWORD* returned) const {
  DWORD ignored = 0;
  // DeviceIoControl needs a place for the byte count when no OVERLAPPED is given, so a caller's
  // null is replaced.
  if (returned == nullptr) returned = &ignored;
  *returned = 0;
  const Platform::FileHandle device = OpenAdapter(adapterName);
  return device && QueryOid(device.Get(), oid, out, outSize, returned);
}

// Both questions go to one opening of the device: opening a device is the
// slow part.
bool CPhysicalMacAddress::GetPermanentAddress(const char* adapterName, unsigned char* out,
                                              std::size_t outSize) const {
  if (adapterName == nullptr || out == nullptr || outSize == 0) return false;
  const Platform::FileHandle device = OpenAdapter(adapterName);
  if (!device) return false;
  std::vector<unsigned char> reply(kReplySize, 0);
  DWORD returned = 0;
  if (!QueryOid(device.Get(), OID_GEN_MEDIA_IN_USE, reply.data(), kReplySize, &returned)) return false;
  std::uint32_t medium;
  std::memcpy(&medium, reply.data(), sizeof medium);
  if (medium != kMedium802_3) return false;

  returned = 0;
  if (!QueryOid(device.Get(), OID_802_3_PERMANENT_ADDRESS, reply.data(), kReplySize, &returned)) return false;
  // The reply must be exactly six bytes, and the comparison with outSize is strict: 7 passes, 6 is
  // refused. Until this point out has not been touched.
  if (returned != kAddressSize || !(kAddressSize < outSize)) return false;
  std::memcpy(out, reply.data(), kAddressSize);
  return true;
}

}  // namespace QV::Hardware
