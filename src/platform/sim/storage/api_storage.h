// Simulated Win32 API: the storage functions, types and constants.
#pragma once

#include <cstddef>

#include "platform/sim/api_base.h"

#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123L
#endif
#ifndef ERROR_IO_DEVICE
#define ERROR_IO_DEVICE 1117L
#endif

// --- device control codes --------------------------------------------------
// CTL_CODE(type, function, method, access): the access bits (14-15) say which
// rights the handle must have been opened with.
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002

#define SMART_GET_VERSION 0x00074080u
#define SMART_RCV_DRIVE_DATA 0x0007C088u
#define IOCTL_SCSI_MINIPORT 0x0004D008u
// Miniport control code carried inside SRB_IO_CONTROL.
#define IOCTL_SCSI_MINIPORT_IDENTIFY 0x001B0501u

// ATA commands a SMART request may carry.
#define ID_CMD 0xEC
#define ATAPI_ID_CMD 0xA1
#define SMART_CMD 0xB0

#define IDENTIFY_BUFFER_SIZE 512

#define CAP_ATA_ID_CMD 1
#define CAP_ATAPI_ID_CMD 2
#define CAP_SMART_CMD 4

#define SMART_NO_ERROR 0
#define SMART_IDE_ERROR 1

// The SMART structures are byte-packed on Windows.
#pragma pack(push, 1)

typedef struct _GETVERSIONINPARAMS {
  BYTE bVersion;
  BYTE bRevision;
  BYTE bReserved;
  BYTE bIDEDeviceMap;
  DWORD fCapabilities;
  DWORD dwReserved[4];
} GETVERSIONINPARAMS, *PGETVERSIONINPARAMS, *LPGETVERSIONINPARAMS;

typedef struct _IDEREGS {
  BYTE bFeaturesReg;
  BYTE bSectorCountReg;
  BYTE bSectorNumberReg;
  BYTE bCylLowReg;
  BYTE bCylHighReg;
  BYTE bDriveHeadReg;
  BYTE bCommandReg;
  BYTE bReserved;
} IDEREGS, *PIDEREGS, *LPIDEREGS;

typedef struct _SENDCMDINPARAMS {
  DWORD cBufferSize;
  IDEREGS irDriveRegs;
  BYTE bDriveNumber;
  BYTE bReserved[3];
  DWORD dwReserved[4];
  BYTE bBuffer[1];
} SENDCMDINPARAMS, *PSENDCMDINPARAMS, *LPSENDCMDINPARAMS;

typedef struct _DRIVERSTATUS {
  BYTE bDriverError;
  BYTE bIDEError;
  BYTE bReserved[2];
  DWORD dwReserved[2];
} DRIVERSTATUS, *PDRIVERSTATUS, *LPDRIVERSTATUS;

typedef struct _SENDCMDOUTPARAMS {
  DWORD cBufferSize;
  DRIVERSTATUS DriverStatus;
  BYTE bBuffer[1];
} SENDCMDOUTPARAMS, *PSENDCMDOUTPARAMS, *LPSENDCMDOUTPARAMS;

#pragma pack(pop)

// Natural alignment on Windows; every member falls on its boundary anyway.
typedef struct _SRB_IO_CONTROL {
  ULONG HeaderLength;
  UCHAR Signature[8];
  ULONG Timeout;
  ULONG ControlCode;
  ULONG ReturnCode;
  ULONG Length;
} SRB_IO_CONTROL, *PSRB_IO_CONTROL;

static_assert(sizeof(GETVERSIONINPARAMS) == 24, "GETVERSIONINPARAMS is 24 bytes on Windows");
static_assert(sizeof(IDEREGS) == 8, "IDEREGS is 8 bytes on Windows");
static_assert(sizeof(SENDCMDINPARAMS) == 33, "SENDCMDINPARAMS is 33 bytes on Windows");
static_assert(sizeof(DRIVERSTATUS) == 12, "DRIVERSTATUS is 12 bytes on Windows");
static_assert(sizeof(SENDCMDOUTPARAMS) == 17, "SENDCMDOUTPARAMS is 17 bytes on Windows");
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16, "the IDENTIFY data starts 16 bytes into the reply");
static_assert(sizeof(SRB_IO_CONTROL) == 28, "SRB_IO_CONTROL is 28 bytes on Windows");

// --- volumes ---------------------------------------------------------------
// rootPath names a root with its backslash ("C:\\"). Name buffers may be null
// with a size of 0; every out pointer may be null.
BOOL WINAPI GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                                  LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
