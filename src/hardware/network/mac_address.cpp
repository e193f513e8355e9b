#include "hardware/network/mac_address.h"

#include <cstdio>
#include <cstring>

namespace QV::Hardware {

bool IsVirtualVendorAddress(const unsigned char* address) {
  if (address == nullptr) return false;
  static const unsigned char kVendors[][3] = {
      {0x00, 0x50, 0x56}, {0x00, 0x05, 0x69}, {0x00, 0x0C, 0x29}, {0x00, 0x03, 0xFF},
      {0x00, 0x03, 0x8A}, {0x08, 0x00, 0x27}, {0x00, 0x16, 0x3E}, {0x00, 0x1C, 0x42},
  };
  for (const auto& vendor : kVendors) {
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
  return address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
}

bool IsExcludedAddress(const unsigned char* address) {
  return IsVirtualVendorAddress(address) || IsDialUpAddress(address) || IsNullPrefixAddress(address);
}

std::string MacToText(const unsigned char* address) {
  if (address == nullptr) return std::string();
  char text[20];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return text;
}

}  // namespace QV::Hardware
