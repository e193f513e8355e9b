/*
 * Walks the adapter list, asks each adapter's driver for its burned-in address and joins the
 * answers in list order, skipping adapters that give none.
 */
#include "hardware/network/permanent_mac_list.h"

#include "hardware/network/adapters_info.h"
#include "hardware/network/mac_address.h"
#include "hardware/network/physical_mac_address.h"

namespace QV::Hardware {

namespace {

std::string ReadPermanentMacListText(bool filtered, Vurn::Request::Call* call) {
  CAdaptersInfo info(nullptr, call);
  const std::vector<AdapterRecord>* records = info.Adapters();
  if (records == nullptr) return std::string();
  CPhysicalMacAddress physical;
  std::string text;
  for (const AdapterRecord& record : *records) {
    // Larger than the six address bytes because GetPermanentAddress refuses an outSize of 6 or
    // less; MacToText then reads the filled start.
    unsigned char address[20] = {};
    if (!physical.GetPermanentAddress(record.name, address, sizeof address)) continue;
    if (filtered && IsExcludedAddress(address)) continue;
    text += MacToText(address);
  }
  return text;
}

}  // namespace

std::string GetPermanentMacListText(bool filtered, Vurn::Request::Call* call) {
  return ReadPermanentMacListText(filtered, call);
}

}  // namespace QV::Hardware
