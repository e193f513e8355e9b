#include "hardware/disks/choose_identify_command.h"

namespace QV::Hardware {

BYTE ChooseIdentifyCommand(int drive, const GETVERSIONINPARAMS& version) {
  // The map has room for four positions (ATA in bits 0-3, ATAPI in 4-7).
  if (drive >= 0 && drive < 4 && ((version.bIDEDeviceMap >> drive) & 0x10) != 0) return ATAPI_ID_CMD;
  return ID_CMD;
}

}  // namespace QV::Hardware
