// The station's physical drives and SCSI ports with their IDENTIFY data.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Vurn::Platform::Sim {

// "\\.\PhysicalDrive<n>": a disk whose driver answers the SMART control codes.
struct DriveState {
  // Opening the device for reading or writing needs an administrator.
  bool adminOnly = true;

  // SMART_GET_VERSION.
  bool answersVersion = true;
  std::uint8_t version = 1;
  std::uint8_t revision = 1;
  // Bit n: an ATA device at position n; bit n + 4: an ATAPI device there.
  std::uint8_t ideDeviceMap = 0x01;
  std::uint32_t capabilities = 0x7;  // ATA, ATAPI and SMART commands

  // SMART_RCV_DRIVE_DATA.
  bool answersIdentify = true;
  // The input length the driver insists on: the request without its one-byte
  // data array (32) on most drivers; 33 models a driver that wants it whole.
  std::uint32_t minimumInputLength = 32;
  // A driver that takes cBufferSize at its word and refuses anything below
  // the 512 IDENTIFY bytes.
  bool requiresBufferSize = false;

  // IDENTIFY DEVICE (0xEC) data; empty = the drive aborts the command.
  std::vector<std::uint8_t> identify;
  // IDENTIFY PACKET DEVICE (0xA1) data; empty = aborted (an ATA disk).
  std::vector<std::uint8_t> identifyPacket;
};

// "\\.\Scsi<n>:": a SCSI port whose miniport answers IOCTL_SCSI_MINIPORT
// with the IDENTIFY control code.
struct ScsiPortState {
  bool adminOnly = true;
  bool answersMiniport = true;
  // IDENTIFY DEVICE data by the drive number of the request; a number not
  // listed has no device behind it.
  std::map<int, std::vector<std::uint8_t>> identify;
};

struct StorageState {
  std::map<int, DriveState> drives;
  std::map<int, ScsiPortState> scsiPorts;

  // One SATA disk on the first port, which both its drive device and the
  // port's miniport report.
  StorageState();
};

}  // namespace Vurn::Platform::Sim
