// The station's network adapters: the default desktop's adapter and the
// "network" section of a JSON profile.
#include "platform/sim/station_network.h"

#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/sim/station.h"

namespace Sim {

// A desktop with one wired Intel adapter, bound to NetBIOS over TCP/IP on
// LANA 0.
NetworkState::NetworkState() {
  NetworkAdapter wired;
  wired.name = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  wired.description = "Intel(R) 82579LM Gigabit Network Connection";
  wired.address = {0x00, 0x1B, 0x21, 0x3A, 0x5C, 0x7E};
  wired.index = 11;
  wired.ipAddresses = {{"192.168.1.42", "255.255.255.0"}};
  wired.gateway = "192.168.1.1";
  adapters.push_back(wired);

  NetBiosLana lana0;
  lana0.lana = 0;
  // The same address as the adapter's, so both ways of reading it agree on the default station.
  lana0.address = wired.address;
  lana0.names = {"WS-SIM-0042", "WORKGROUP"};
  netbios.push_back(lana0);
}

// Reads pairs of hex digits separated by ':' or '-', which may be mixed: "00-1B:21" gives 0x00,
// 0x1B, 0x21. Empty text gives no bytes. Each separator must be followed by another pair, so "00-"
// is refused.
std::vector<std::uint8_t> ParseHardwareAddress(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (text.empty()) return bytes;
  // isxdigit is undefined for negative values, which a plain char may hold; hence the cast.
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  auto refuse = [&text]() { return std::runtime_error("network: not a hardware address: '" + text + "'"); };
  std::size_t i = 0;
  for (;;) {
    // The length is tested first to keep both indexes in range. The digit test matters because
    // stoi alone would accept "+5".
    if (i + 2 > text.size() || !hex(text[i]) || !hex(text[i + 1])) throw refuse();
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
    if (i == text.size()) break;
    if (text[i] != ':' && text[i] != '-') throw refuse();
    ++i;
  }
  if (bytes.size() > 8) throw refuse();
  return bytes;
}

namespace {

// Without this check a misspelt optional field would go unnoticed, because value() would just
// supply the default.
void RejectUnknownKeys(const nlohmann::json& object, std::initializer_list<const char*> known, const char* what) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    if (!found) throw std::runtime_error(std::string("network: unknown field '") + it.key() + "' in " + what);
  }
}

NetworkAdapter LoadAdapter(const nlohmann::json& j) {
  RejectUnknownKeys(j, {"name", "description", "address", "index", "type", "dhcpEnabled", "ipAddresses", "gateway", "ndis"},
                    "an adapter");
  NetworkAdapter a;
  // name and address are required: at() throws when they are missing. The fields read with value()
  // are optional, but a wrong type still throws.
  a.name = j.at("name").get<std::string>();
  a.description = j.value("description", std::string());
  a.address = ParseHardwareAddress(j.at("address").get<std::string>());
  a.index = j.value("index", 0u);
  a.type = j.value("type", 6u);
  a.dhcpEnabled = j.value("dhcpEnabled", true);
  if (j.contains("ipAddresses")) {
    for (const auto& ip : j.at("ipAddresses")) {
      RejectUnknownKeys(ip, {"address", "mask"}, "an IP address");
      a.ipAddresses.push_back({ip.at("address").get<std::string>(), ip.value("mask", std::string("255.255.255.0"))});
    }
  }
  a.gateway = j.value("gateway", std::string());
  if (j.contains("ndis")) {
    const auto& n = j.at("ndis");
    RejectUnknownKeys(n, {"present", "openable", "medium", "permanentAddress"}, "an adapter's ndis");
    // These defaults apply once "ndis" is given; without it the adapter keeps the initial values
    // of its own ndis member. {"present": false} therefore still leaves openable true.
    a.ndis.present = n.value("present", true);
    a.ndis.openable = n.value("openable", true);
    a.ndis.medium = n.value("medium", kMedium802_3);
    if (n.contains("permanentAddress")) a.ndis.permanentAddress = ParseHardwareAddress(n.at("permanentAddress").get<std::string>());
  }
  return a;
}

NetBiosLana LoadLana(const nlohmann::json& j) {
  RejectUnknownKeys(j, {"lana", "address", "adapterType", "names"}, "a NetBIOS entry");
  NetBiosLana l;
  l.lana = j.at("lana").get<std::uint8_t>();
  l.address = ParseHardwareAddress(j.at("address").get<std::string>());
  // ParseHardwareAddress accepts anything from 0 to 8 bytes, so the exact length has to be
  // enforced here; this also refuses an empty address.
  if (l.address.size() != 6) throw std::runtime_error("network: a NetBIOS address has 6 bytes");
  l.adapterType = j.value("adapterType", static_cast<std::uint8_t>(0xFE));
  l.names = j.value("names", std::vector<std::string>());
  return l;
}

// "network": {"adapters": [...], "netbios": [...]}; a list that is named
// replaces the default one.
const ProfileSectionRegistration kNetworkSection("network", [](const nlohmann::json& section, Station& station) {
  RejectUnknownKeys(section, {"adapters", "netbios"}, "the section");
  if (section.contains("adapters")) {
    // Cleared even when the given list is empty, so "adapters": [] makes a station without
    // adapters. The two lists are independent: replacing the adapters leaves the NetBIOS entries,
    // and the address they report, as they were.
    station.network.adapters.clear();
    for (const auto& a : section.at("adapters")) station.network.adapters.push_back(LoadAdapter(a));
  }
  if (section.contains("netbios")) {
    station.network.netbios.clear();
    for (const auto& l : section.at("netbios")) station.network.netbios.push_back(LoadLana(l));
  }
});

}  // namespace
}  // namespace Sim
