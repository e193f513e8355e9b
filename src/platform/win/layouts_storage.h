// Windows layouts of the storage collectors, with their sizes asserted.
#pragma once

#include <cstddef>

#include <ntddscsi.h>

// Miniport control code of the IDENTIFY request carried in SRB_IO_CONTROL;
// the DDK defines it, mingw-w64's headers do not.
#ifndef IOCTL_SCSI_MINIPORT_IDENTIFY
#define IOCTL_SCSI_MINIPORT_IDENTIFY 0x001B0501u
#endif
#ifndef ERROR_IO_DEVICE
#define ERROR_IO_DEVICE 1117L
#endif

static_assert(SMART_GET_VERSION == 0x00074080u, "SMART_GET_VERSION");
static_assert(SMART_RCV_DRIVE_DATA == 0x0007C088u, "SMART_RCV_DRIVE_DATA");
static_assert(IOCTL_SCSI_MINIPORT == 0x0004D008u, "IOCTL_SCSI_MINIPORT");

// The SMART structures are byte-packed; the drivers check these lengths.
static_assert(sizeof(GETVERSIONINPARAMS) == 24, "GETVERSIONINPARAMS is 24 bytes");
static_assert(sizeof(IDEREGS) == 8, "IDEREGS is 8 bytes");
static_assert(sizeof(SENDCMDINPARAMS) == 33, "SENDCMDINPARAMS is 33 bytes");
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == 12, "SENDCMDINPARAMS layout");
static_assert(sizeof(DRIVERSTATUS) == 12, "DRIVERSTATUS is 12 bytes");
static_assert(sizeof(SENDCMDOUTPARAMS) == 17, "SENDCMDOUTPARAMS is 17 bytes");
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16, "the IDENTIFY data starts 16 bytes into the reply");
static_assert(sizeof(SRB_IO_CONTROL) == 28, "SRB_IO_CONTROL is 28 bytes");
