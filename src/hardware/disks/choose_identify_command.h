// Which IDENTIFY command a drive position needs, from the SMART version
// reply's device map: ATAPI devices (bit drive + 4) take IDENTIFY PACKET
// DEVICE (0xA1), the others IDENTIFY DEVICE (0xEC).
#pragma once

#include "platform/win32.h"

namespace QV::Hardware {

BYTE ChooseIdentifyCommand(int drive, const GETVERSIONINPARAMS& version);

}  // namespace QV::Hardware
