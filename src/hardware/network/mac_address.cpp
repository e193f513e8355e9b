/*
 * Classifies and prints 6-byte hardware addresses, and asks an adapter's driver for its permanent
 * one. The address tests are plain prefix comparisons that IsExcludedAddress combines. The driver
 * queries open the adapter's device by name, send one OID per request and close the device when
 * the handle goes out of scope.
 */
#include "hardware/network/mac_address.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/handles.h"

namespace Vurn::Hardware {

bool IsVirtualVendorAddress(const unsigned char* address) {
  if (address == nullptr) return false;
  static const unsigned char kVendors[][3] = {
      {0x00, 0x50, 0x56}, {0x00, 0x05, 0x69}, {0x00, 0x0C, 0x29}, {0x00, 0x03, 0xFF},
      {0x00, 0x03, 0x8A}, {0x08, 0x00, 0x27}, {0x00, 0x16, 0x3E}, {0x00, 0x1C, 0x42},
  };
  for (const auto& vendor : kVendors) {
    // Only the three vendor bytes count, so 00:50:56:12:34:56 matches whatever its last three
    // bytes are.
    if (std::memcmp(address, vendor, sizeof vendor) == 0) return true;
  }
  return false;
}

bool IsDialUpAddress(const unsigned char* address) {
  if (address == nullptr) return false;
  static const unsigned char kDest[4] = {0x44, 0x45, 0x53, 0x54};
  static const unsigned char kRas[4] = {0x00, 0x53, 0x45, 0x00};
  return std::memcmp(address, kDest, 4) == 0 || std::memcmp(address, kRas, 4) == 0;
}

bool IsNullPrefixAddress(const unsigned char* address) {
  if (address == nullptr) return false;
  // 00:00:00:00:12:34 is caught here, while 00:00:00:01:12:34 is not.
  return address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
}

bool IsExcludedAddress(const unsigned char* address) {
  return IsVirtualVendorAddress(address) || IsDialUpAddress(address) || IsNullPrefixAddress(address);
}

std::string MacToText(const unsigned char* address) {
  if (address == nullptr) return std::string();
  char text[20];
  // The six pairs and five colons make 17 characters, so the text and its terminator fit in the 20
  // bytes.
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return text;
}

namespace {

constexpr std::uint32_t kMedium802_3 = 0;  // NdisMedium802_3
constexpr DWORD kReplySize = 4096;
constexpr DWORD kAddressSize = 6;

// The adapter's device, or an invalid handle.
Platform::FileHandle OpenAdapter(const char* adapterName) {
  if (adapterName == nullptr) return Platform::FileHandle();
  char path[512];
  int length = std::snprintf(path, sizeof path, "\\\\.\\%s", adapterName);
  // A cut name would name another device.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return Platform::FileHandle();
  // Zero access rights are enough for a statistics query and ask for neither reading nor writing
  // the device.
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
  // DeviceIoControl needs somewhere to put the byte count when no OVERLAPPED is given, so a caller
  // that passes null gets a local one.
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
  // The medium is asked first because the address query that follows is specific to 802.3
  // adapters.
  if (!QueryOid(device.Get(), OID_GEN_MEDIA_IN_USE, reply.data(), kReplySize, &returned)) return false;
  std::uint32_t medium;
  // Copied out before the second query reuses the same reply buffer.
  std::memcpy(&medium, reply.data(), sizeof medium);
  if (medium != kMedium802_3) return false;

  returned = 0;
  if (!QueryOid(device.Get(), OID_802_3_PERMANENT_ADDRESS, reply.data(), kReplySize, &returned)) return false;
  // The driver must report exactly 6 bytes, and the comparison with outSize is strict: a 6-byte
  // out is refused and a 7-byte one accepted. Nothing is written to out before this point, so a
  // failure leaves it unchanged, and on success only its first 6 bytes are set, without a
  // terminator.
  if (returned != kAddressSize || !(kAddressSize < outSize)) return false;
  std::memcpy(out, reply.data(), kAddressSize);
  return true;
}

}  // namespace Vurn::Hardware
