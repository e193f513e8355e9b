// The simulated network services, registered together with the station's
// network defaults (station_network.cpp): the registrations sit in the one
// object that every station needs, so that the linker keeps the services
// even when they come from a static archive.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/network/api_network.h"
#include "platform/sim/station.h"

namespace Sim {

// iphlpapi.dll!GetAdaptersInfo
DWORD WINAPI SimGetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG outBufLen);
// netapi32.dll!Netbios
UCHAR APIENTRY SimNetbios(PNCB ncb);
// "\\.\{adapter name}" -> the adapter's NDIS device, or null.
std::shared_ptr<SimDevice> ResolveNdisDevice(Station& station, const std::string& lowerPath);
// The "network" section of a JSON profile.
void LoadNetworkSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
