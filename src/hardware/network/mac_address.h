// A hardware address: tests on its 6 bytes and its text form, and the
// burned-in address an adapter's driver reports.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32.h"

namespace Vurn::Hardware {

// Tests on a 6-byte hardware address and its text form. Each test reads the
// first bytes of the address and answers false for a null address.
// The blocks that virtual-machine software hands out to its virtual adapters
// (VMware, VirtualBox, Xen, Parallels, Virtual PC among them).
bool IsVirtualVendorAddress(const unsigned char* address);
// The pseudo adapters of dial-up networking ("DEST", 00 53 45 00).
bool IsDialUpAddress(const unsigned char* address);
// First four bytes zero: no real adapter reports such an address.
bool IsNullPrefixAddress(const unsigned char* address);
// Any of the three above.
bool IsExcludedAddress(const unsigned char* address);

// "00:1A:2B:3C:4D:5E" (upper case, 17 characters); empty for a null address.
std::string MacToText(const unsigned char* address);

// Reads an adapter's burned-in address from its driver through the NDIS
// statistics query on the adapter's device "\\.\{adapter name}".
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

}  // namespace Vurn::Hardware
