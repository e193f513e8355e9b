// The first physical drive's identity and serial, read through its driver by
// one of three methods, each with its own device and control code.
#pragma once

#include <string>

#include "hardware/disks/identify_data.h"
#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::Hardware {

enum class DriveReadMethod {
  // SMART_RCV_DRIVE_DATA with a complete IDENTIFY request, after
  // SMART_GET_VERSION has shown a device at the position.
  kSmart,
  // SMART_RCV_DRIVE_DATA with a minimal request (only the command register
  // set) in one buffer that is both request and reply.
  kSmartMinimal,
  // The SCSI port's miniport (IOCTL_SCSI_MINIPORT with the IDENTIFY control
  // code), for disks behind a SCSI or RAID driver.
  kScsiMiniport,
};

// The device a method opens for drive: "\\.\PhysicalDrive<drive>", or
// "\\.\Scsi<drive>:" for the miniport.
std::string DriveDevicePath(DriveReadMethod method, int drive);

// The IDENTIFY block of drive by method into words; false when the device
// does not open or refuses, or (miniport) answers with an empty block. A
// block read need not hold an identity ParseIdentity accepts. Within a call
// (call not null) each device is opened once, whichever method and reader
// asks for it.
bool ReadIdentifyBlock(DriveReadMethod method, int drive, IdentifyWords& words,
                       Vurn::Request::Call* call = nullptr);

// Which IDENTIFY command a drive position needs, from the SMART version
// reply's device map: ATAPI devices (bit drive + 4) take IDENTIFY PACKET
// DEVICE (0xA1), the others IDENTIFY DEVICE (0xEC).
BYTE ChooseIdentifyCommand(int drive, const GETVERSIONINPARAMS& version);

// Tries the SMART method, the minimal SMART method and the SCSI miniport
// method on drive 0, in this order, until one yields an accepted identity;
// the two SMART methods share one SMART_GET_VERSION question. out must be
// zeroed; false when no method succeeded.
bool ReadDiskIdentity(DiskIdentity& out, Vurn::Request::Call* call = nullptr);

// The drive serial of ReadDiskIdentity, or empty.
std::string GetDiskSerialNumber(Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::Hardware
