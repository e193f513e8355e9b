// Station edits that leave the traces the virtual-machine detectors look for.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/firmware/smbios_table_builder.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/identify_block.h"
#include "platform/sim/storage/station_storage.h"

namespace VmStations {

// A station whose SMBIOS system structure names this vendor and product.
inline void SetSystem(Vurn::Platform::Sim::Station& s, const std::string& manufacturer, const std::string& product) {
  Vurn::Platform::Sim::SmbiosDescription d;
  d.manufacturer = manufacturer;
  d.product = product;
  s.firmware.smbiosTable = Vurn::Platform::Sim::BuildSmbiosTable(Vurn::Platform::Sim::MakeSmbiosStructures(d));
}

// Windows NT 4.0, where the MAC list comes from NetBIOS unfiltered: the
// adapter-information route everywhere else always drops the blocks that
// virtual-machine software hands out, so only here can a MAC test hold.
inline void Nt4WithAdapters(Vurn::Platform::Sim::Station& s, const std::vector<std::string>& macs) {
  s.os.version.platformId = 2;
  s.os.version.major = 4;
  s.os.version.minor = 0;
  s.os.version.build = 1381;
  s.os.version.csdVersion = "Service Pack 6";
  s.network.netbios.clear();
  for (const std::string& mac : macs) {
    Vurn::Platform::Sim::NetBiosLana lana;
    lana.lana = static_cast<std::uint8_t>(s.network.netbios.size());
    lana.address = Vurn::Platform::Sim::ParseHardwareAddress(mac);
    lana.names = {"WS-SIM-0042", "WORKGROUP"};
    s.network.netbios.push_back(lana);
  }
}

// A desktop whose only adapter has this address, seen through GetAdaptersInfo.
inline void AdapterAddress(Vurn::Platform::Sim::Station& s, const std::string& mac) {
  s.network.adapters.at(0).address = Vurn::Platform::Sim::ParseHardwareAddress(mac);
  s.network.netbios.at(0).address = s.network.adapters.at(0).address;
}

inline void SetBiosValue(Vurn::Platform::Sim::Station& s, const char* name, Vurn::Platform::Sim::RegistryValue value) {
  s.registry.SetValue(Vurn::Platform::Sim::Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System", name, std::move(value));
}

// Wine's ntdll.dll exports what Windows' never has; which of the two.
inline void RunUnderWine(Vurn::Platform::Sim::Station& s, bool getVersion = true, bool ntToUnix = true) {
  if (getVersion) s.libraries.missingFunctions.erase("ntdll.dll!wine_get_version");
  if (ntToUnix) s.libraries.missingFunctions.erase("ntdll.dll!wine_nt_to_unix_file_name");
}

// The first drive reports this model; an administrator may ask it.
inline void Drive0Model(Vurn::Platform::Sim::Station& s, const std::string& model) {
  s.isAdministrator = true;
  s.storage.drives.at(0).identify = Vurn::Platform::Sim::MakeIdentifyBlock("QM00001", "2.5+", model);
}

}  // namespace VmStations
