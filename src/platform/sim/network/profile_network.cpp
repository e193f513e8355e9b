// The "network" section of a JSON profile:
//   {"adapters": [{"name", "description", "address", "index", "type",
//                  "dhcpEnabled", "ipAddresses": [{"address", "mask"}],
//                  "gateway", "ndis": {"present", "openable", "medium",
//                                      "permanentAddress"}}],
//    "netbios": [{"lana", "address", "adapterType", "names"}]}
// A list that is named replaces the default one; an unknown field is refused.
#include "platform/sim/network/profile_network.h"

#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/sim/network/station_network.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {

// Reads two-digit hex bytes separated by ':' or '-', which may be mixed: "00:1a-2B" gives 0x00,
// 0x1A, 0x2B. Empty text gives an empty address, and anything else malformed throws.
std::vector<std::uint8_t> ParseHardwareAddress(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (text.empty()) return bytes;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // Only builds the exception; the throw stands at each place of use.
  auto refuse = [&text]() { return std::runtime_error("network: not a hardware address: '" + text + "'"); };
  std::size_t i = 0;
  for (;;) {
    // The length test comes first so that neither digit is read past the end. It also refuses a
    // trailing separator: for "00:" i is 3, and 5 > 3. Checking both digits here matters because
    // std::stoi would accept a sign or a leading space.
    if (i + 2 > text.size() || !hex(text[i]) || !hex(text[i + 1])) throw refuse();
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
    if (i == text.size()) break;
    if (text[i] != ':' && text[i] != '-') throw refuse();
    ++i;
  }
  // Eight bytes is also what the Address field of IP_ADAPTER_INFO holds.
  if (bytes.size() > 8) throw refuse();
  return bytes;
}

namespace {

// Name and address must be present, though the address may be empty text; at() throws without
// them. The other fields fall back to the defaults given here.
NetworkAdapter LoadAdapter(const nlohmann::json& j) {
  Profile::OnlyKeys(j, "an adapter",
                    {"name", "description", "address", "index", "type", "dhcpEnabled", "ipAddresses", "gateway", "ndis"});
  NetworkAdapter a;
  a.name = j.at("name").get<std::string>();
  a.description = j.value("description", std::string());
  a.address = ParseHardwareAddress(j.at("address").get<std::string>());
  a.index = j.value("index", 0u);
  a.type = j.value("type", 6u);
  a.dhcpEnabled = j.value("dhcpEnabled", true);
  if (j.contains("ipAddresses")) {
    for (const auto& ip : j.at("ipAddresses")) {
      Profile::OnlyKeys(ip, "an IP address", {"address", "mask"});
      a.ipAddresses.push_back({ip.at("address").get<std::string>(), ip.value("mask", std::string("255.255.255.0"))});
    }
  }
  a.gateway = j.value("gateway", std::string());
  // An adapter without "ndis" keeps the defaults of NetworkAdapter. An empty object instead sets
  // the values below: present, openable and kMedium802_3.
  if (j.contains("ndis")) {
    const auto& n = j.at("ndis");
    Profile::OnlyKeys(n, "an adapter's ndis", {"present", "openable", "medium", "permanentAddress"});
    a.ndis.present = n.value("present", true);
    a.ndis.openable = n.value("openable", true);
    a.ndis.medium = n.value("medium", kMedium802_3);
    // Left empty when not named; the NDIS device then answers with the adapter's current address.
    if (n.contains("permanentAddress")) a.ndis.permanentAddress = ParseHardwareAddress(n.at("permanentAddress").get<std::string>());
  }
  return a;
}

NetBiosLana LoadLana(const nlohmann::json& j) {
  Profile::OnlyKeys(j, "a NetBIOS entry", {"lana", "address", "adapterType", "names"});
  NetBiosLana l;
  l.lana = j.at("lana").get<std::uint8_t>();
  l.address = ParseHardwareAddress(j.at("address").get<std::string>());
  // Stricter than the parser, which lets through zero to eight bytes: adapter_address in
  // ADAPTER_STATUS has room for exactly six.
  if (l.address.size() != 6) throw std::runtime_error("network: a NetBIOS address has 6 bytes");
  l.adapterType = j.value("adapterType", static_cast<std::uint8_t>(0xFE));
  l.names = j.value("names", std::vector<std::string>());
  return l;
}

}  // namespace

// The two lists are independent: naming one leaves the other as it was. An empty array is a valid
// replacement, and with "adapters": [] GetAdaptersInfo returns ERROR_NO_DATA.
void LoadNetworkSection(const nlohmann::json& section, Station& station) {
  Profile::OnlyKeys(section, "the section", {"adapters", "netbios"});
  if (section.contains("adapters")) {
    // Cleared only when the key is present, so the entries replace the earlier adapters instead of
    // being appended to them.
    station.network.adapters.clear();
    for (const auto& a : section.at("adapters")) station.network.adapters.push_back(LoadAdapter(a));
  }
  if (section.contains("netbios")) {
    station.network.netbios.clear();
    for (const auto& l : section.at("netbios")) station.network.netbios.push_back(LoadLana(l));
  }
}

}  // namespace Vurn::Platform::Sim
