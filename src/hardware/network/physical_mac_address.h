// Reads an adapter's burned-in address from its driver through the NDIS
// statistics query on the adapter's device "\\.\{adapter name}".
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace QV::Hardware {

class CPhysicalMacAddress {
 public:
  CPhysicalMacAddress() = default;
  virtual ~CPhysicalMacAddress();
  CPhysicalMacAddress(const CPhysicalMacAddress&) = delete;
  CPhysicalMacAddress& operator=(const CPhysicalMacAddress&) = delete;

  // One query of one OID; *returned gets the reply's byte count (0 on
  // failure). Opens and closes the device itself.
  bool QueryAdapterOid(const char* adapterName, DWORD oid, void* out, DWORD outSize, DWORD* returned) const;

  // The 6-byte permanent address of an 802.3 adapter into out, which must
  // hold more than 6 bytes.
  bool GetPermanentAddress(const char* adapterName, unsigned char* out, std::size_t outSize) const;
};

}  // namespace QV::Hardware
