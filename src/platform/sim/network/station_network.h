// The station's network adapters, as three services see them: IP Helper
// (GetAdaptersInfo), NetBIOS (Netbios, one entry per LANA number) and the
// NDIS device of each adapter ("\\.\{adapter name}", statistics queries).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

// NDIS_MEDIUM values.
constexpr std::uint32_t kMedium802_3 = 0;
constexpr std::uint32_t kMedium802_5 = 1;
constexpr std::uint32_t kMediumNative802_11 = 16;

struct IpAddressEntry {
  std::string address;
  std::string mask;
};

// The adapter's device "\\.\{name}" and what its driver answers.
struct NdisDevice {
  bool present = true;
  bool openable = true;
  std::uint32_t medium = kMedium802_3;
  // Burned-in address; empty = the adapter's current address.
  std::vector<std::uint8_t> permanentAddress;
};

struct NetworkAdapter {
  std::string name;         // "{GUID}", also the device name
  std::string description;
  std::vector<std::uint8_t> address;  // current address, at most 8 bytes
  std::uint32_t index = 0;
  std::uint32_t type = 6;   // MIB_IF_TYPE_ETHERNET
  bool dhcpEnabled = true;
  std::vector<IpAddressEntry> ipAddresses;  // the first one is the current one
  std::string gateway;
  NdisDevice ndis;
};

// What NCBASTAT reports for one LANA number.
struct NetBiosLana {
  std::uint8_t lana = 0;
  std::vector<std::uint8_t> address;   // 6 bytes
  std::uint8_t adapterType = 0xFE;     // 0xFE Ethernet, 0xFF token ring
  std::vector<std::string> names;      // local name table, up to 16 characters each
};

struct NetworkState {
  std::vector<NetworkAdapter> adapters;
  std::vector<NetBiosLana> netbios;
  // LANA numbers this process has reset; NetBIOS refuses adapter status on a
  // LANA that was not reset first.
  std::set<std::uint8_t> resetLanas;

  NetworkState();
};

// "00:1A:2B:3C:4D:5E" or "00-1A-2B-3C-4D-5E" (up to 8 bytes) -> bytes; throws
// std::runtime_error on anything else.
std::vector<std::uint8_t> ParseHardwareAddress(const std::string& text);

}  // namespace Vurn::Platform::Sim
