// The station's network adapters: the default desktop's adapter, and the
// registration of the simulated network services and profile section.
#include "platform/sim/network/station_network.h"

#include "platform/sim/network/profile_network.h"
#include "platform/sim/network/sim_iphlpapi.h"
#include "platform/sim/network/sim_ndis.h"
#include "platform/sim/network/sim_netbios.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {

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
  lana0.address = wired.address;
  lana0.names = {"WS-SIM-0042", "WORKGROUP"};
  netbios.push_back(lana0);
}

// Registered here, beside the defaults that every station is built with, so
// that the services are linked whenever a station is.
namespace {

const ProfileSectionRegistration kNetworkSection("network", &LoadNetworkSection);
const ExportRegistration kGetAdaptersInfo("iphlpapi.dll", "GetAdaptersInfo", AsFarProc(&SimGetAdaptersInfo));
const ExportRegistration kNetbios("netapi32.dll", "Netbios", AsFarProc(&SimNetbios));
const DeviceResolverRegistration kNdisDevices(&ResolveNdisDevice);

}  // namespace
}  // namespace Vurn::Platform::Sim
