// The NDIS device of each adapter, "\\.\{adapter name}": it answers the
// statistics query IOCTL_NDIS_QUERY_GLOBAL_STATS for the medium in use and the
// 802.3 addresses, as the adapter's driver would.
#include "platform/sim/network/sim_ndis.h"

#include <cstring>

#include "platform/sim/network/api_network.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr DWORD kOid802_3CurrentAddress = 0x01010102u;

// Answers from its own copy of the adapter, so later changes to the station's adapter list do not
// reach a device already created.
class NdisAdapterDevice : public SimDevice {
 public:
  explicit NdisAdapterDevice(const NetworkAdapter& adapter) : adapter_(adapter) {}

  // Returns 0 for success or the error code. An adapter that is present but not openable is thus
  // found and then refused, unlike one that is not present, for which ResolveNdisDevice returns
  // null.
  DWORD Open(DWORD, DWORD, DWORD) override { return adapter_.ndis.openable ? 0 : ERROR_ACCESS_DENIED; }

  // On success *returned is set and *error is left alone; on refusal it is the other way round.
  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
               DWORD* error) override {
    if (code != IOCTL_NDIS_QUERY_GLOBAL_STATS) return Refuse(ERROR_INVALID_FUNCTION, error);
    // The input is exactly one OID.
    if (in == nullptr || inSize != sizeof(DWORD)) return Refuse(ERROR_INVALID_PARAMETER, error);
    DWORD oid;
    // Copied rather than read through a cast pointer, because the caller's buffer need not be
    // aligned for a DWORD.
    std::memcpy(&oid, in, sizeof oid);
    std::vector<std::uint8_t> reply;
    if (oid == OID_GEN_MEDIA_IN_USE) {
      DWORD medium = adapter_.ndis.medium;
      reply.assign(reinterpret_cast<const std::uint8_t*>(&medium), reinterpret_cast<const std::uint8_t*>(&medium) + 4);
    } else if (oid == OID_802_3_PERMANENT_ADDRESS || oid == kOid802_3CurrentAddress) {
      if (adapter_.ndis.medium != kMedium802_3) return Refuse(ERROR_NOT_SUPPORTED, error);
      // Without a permanent address of its own the adapter reports the current one for both
      // queries. They differ only when the profile names a permanent address, as for an adapter
      // whose address was changed.
      const std::vector<std::uint8_t>& burnedIn =
          adapter_.ndis.permanentAddress.empty() ? adapter_.address : adapter_.ndis.permanentAddress;
      reply = oid == OID_802_3_PERMANENT_ADDRESS ? burnedIn : adapter_.address;
      // The reply is always six bytes: a longer address is cut, a shorter one is filled with
      // zeros.
      reply.resize(6, 0);
    } else {
      return Refuse(ERROR_NOT_SUPPORTED, error);
    }
    // A larger buffer is fine, but a smaller one gets no partial data: four bytes are needed for
    // the medium and six for an address.
    if (out == nullptr || outSize < reply.size()) return Refuse(ERROR_INSUFFICIENT_BUFFER, error);
    std::memcpy(out, reply.data(), reply.size());
    *returned = static_cast<DWORD>(reply.size());
    return true;
  }

 private:
  static bool Refuse(DWORD code, DWORD* error) {
    *error = code;
    return false;
  }
  NetworkAdapter adapter_;  // as it was when the device was opened
};

}  // namespace

std::shared_ptr<SimDevice> ResolveNdisDevice(Station& station, const std::string& lowerPath) {
  for (const NetworkAdapter& adapter : station.network.adapters) {
    // The path arrives in lower case, so the name is lowered to match: "{4D36}" answers to
    // "\\.\{4d36}". An empty name is skipped, since it would otherwise match the bare prefix. If
    // names repeat, the first present adapter wins.
    if (adapter.ndis.present && !adapter.name.empty() && lowerPath == "\\\\.\\" + Lower(adapter.name)) {
      return std::make_shared<NdisAdapterDevice>(adapter);
    }
  }
  return nullptr;
}

}  // namespace Vurn::Platform::Sim
