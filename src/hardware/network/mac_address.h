// Tests on a 6-byte hardware address and its text form. Each test reads the
// first bytes of the address and answers false for a null address.
#pragma once

#include <string>

namespace QV::Hardware {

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

}  // namespace QV::Hardware
