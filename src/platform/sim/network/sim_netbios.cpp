// Netbios of netapi32.dll: LANA enumeration, reset and local adapter status,
// answered from the station's NetBIOS entries as Windows answers them. A
// process must reset a LANA before it asks its status; the status of a LANA
// is its fixed 60-byte part followed by its name table, and a buffer too
// small for the names gets the part that fits and NRC_INCOMP.
#include "platform/sim/network/sim_netbios.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sim/network/api_network.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

const NetBiosLana* FindLana(const Station& station, UCHAR lana) {
  for (const NetBiosLana& l : station.network.netbios) {
    if (l.lana == lana) return &l;
  }
  return nullptr;
}

UCHAR Enumerate(const Station& station, NCB& ncb) {
  if (ncb.ncb_buffer == nullptr || ncb.ncb_length < sizeof(LANA_ENUM)) return NRC_BUFLEN;
  LANA_ENUM lanas{};
  for (const NetBiosLana& l : station.network.netbios) {
    if (lanas.length > MAX_LANA) break;
    lanas.lana[lanas.length++] = l.lana;
  }
  std::memcpy(ncb.ncb_buffer, &lanas, sizeof lanas);
  ncb.ncb_length = sizeof lanas;
  return NRC_GOODRET;
}

UCHAR Reset(Station& station, const NCB& ncb) {
  if (FindLana(station, ncb.ncb_lana_num) == nullptr) return NRC_BRIDGE;
  station.network.resetLanas.insert(ncb.ncb_lana_num);
  return NRC_GOODRET;
}

UCHAR AdapterStatus(Station& station, NCB& ncb) {
  const NetBiosLana* lana = FindLana(station, ncb.ncb_lana_num);
  if (lana == nullptr) return NRC_BRIDGE;
  if (station.network.resetLanas.count(ncb.ncb_lana_num) == 0) return NRC_ENVNOTDEF;
  // Only the local adapter answers; any other name is a remote station that
  // is not on the simulated wire.
  if (ncb.ncb_callname[0] != '*') return NRC_CMDTMO;
  if (ncb.ncb_buffer == nullptr || ncb.ncb_length < sizeof(ADAPTER_STATUS)) return NRC_BUFLEN;

  ADAPTER_STATUS status{};
  std::memcpy(status.adapter_address, lana->address.data(), std::min<std::size_t>(lana->address.size(), 6));
  status.rev_major = 3;
  status.adapter_type = lana->adapterType;
  status.free_ncbs = 255;
  status.max_cfg_ncbs = 255;
  status.max_ncbs = 255;
  status.max_dgram_size = 1464;
  status.max_cfg_sess = 64;
  status.max_sess = 64;
  status.max_sess_pkt_size = 1460;
  status.name_count = static_cast<WORD>(lana->names.size());
  std::memcpy(ncb.ncb_buffer, &status, sizeof status);

  std::size_t room = (ncb.ncb_length - sizeof status) / sizeof(NAME_BUFFER);
  std::size_t written = std::min(room, lana->names.size());
  for (std::size_t i = 0; i < written; ++i) {
    NAME_BUFFER name{};
    std::memset(name.name, ' ', NCBNAMSZ);
    std::memcpy(name.name, lana->names[i].data(), std::min<std::size_t>(lana->names[i].size(), NCBNAMSZ - 1));
    name.name[NCBNAMSZ - 1] = 0x00;  // workstation service suffix
    name.name_num = static_cast<UCHAR>(i + 1);
    name.name_flags = 0x04;  // registered
    std::memcpy(ncb.ncb_buffer + sizeof status + i * sizeof name, &name, sizeof name);
  }
  ncb.ncb_length = static_cast<WORD>(sizeof status + written * sizeof(NAME_BUFFER));
  return written < lana->names.size() ? NRC_INCOMP : NRC_GOODRET;
}

}  // namespace

UCHAR APIENTRY SimNetbios(PNCB ncb) {
  const SimCall call("Netbios");
  Station& station = call.station();
  if (ncb == nullptr) return NRC_INVADDRESS;
  UCHAR code;
  if (ncb->ncb_command & ASYNCH) {
    code = NRC_ILLCMD;  // the collectors only submit and wait
  } else {
    switch (ncb->ncb_command) {
      case NCBENUM: code = Enumerate(station, *ncb); break;
      case NCBRESET: code = Reset(station, *ncb); break;
      case NCBASTAT: code = AdapterStatus(station, *ncb); break;
      default: code = NRC_ILLCMD; break;
    }
  }
  ncb->ncb_retcode = code;
  ncb->ncb_cmd_cplt = code;
  return code;
}

}  // namespace Vurn::Platform::Sim
