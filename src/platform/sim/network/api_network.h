// Simulated Win32 API: the network functions, types and constants.
//
// GetAdaptersInfo (iphlpapi.dll) and Netbios (netapi32.dll) are not declared:
// the collectors reach them only through GetProcAddress, as on Windows where
// the two libraries are loaded at run time. The layouts follow Windows with
// the pointer size of the build (640 and 64 bytes with 4-byte pointers, 704
// and 96 with 8-byte pointers).
#pragma once

#include <ctime>

#include "platform/sim/api_base.h"

// --- IP Helper ---------------------------------------------------------------
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define IF_TYPE_IEEE80211 71

typedef struct {
  char String[4 * 4];
} IP_ADDRESS_STRING, *PIP_ADDRESS_STRING, IP_MASK_STRING, *PIP_MASK_STRING;

// One node of an address list. The adapter entry embeds the first node of each list, and further
// nodes are reached through Next, which is null at the end.
typedef struct _IP_ADDR_STRING {
  struct _IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
} IP_ADDR_STRING, *PIP_ADDR_STRING;

// One adapter in the chain that GetAdaptersInfo writes. Field order and types fix the offsets that
// callers rely on, so a change here must keep the size asserted below.
typedef struct _IP_ADAPTER_INFO {
  struct _IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  // The number of bytes of Address in use, at most 8; the rest of the array carries no address.
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  std::time_t LeaseObtained;
  std::time_t LeaseExpires;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

// With 4-byte pointers each IP_ADDR_STRING takes 40 bytes, with 8-byte pointers 48 including
// padding. The 640 also depends on a 4-byte time_t; a wider one stops the build here.
static_assert(sizeof(IP_ADAPTER_INFO) == (sizeof(void*) == 8 ? 704 : 640), "IP_ADAPTER_INFO layout");

// --- NetBIOS -----------------------------------------------------------------
#define NCBNAMSZ 16
#define MAX_LANA 254

#define NCBRESET 0x32
#define NCBASTAT 0x33
#define NCBENUM 0x37
// A flag combined with a command by OR: NCBASTAT with it is 0x33 | 0x80 = 0xB3. The command is
// then carried out asynchronously.
#define ASYNCH 0x80

#define NRC_GOODRET 0x00
#define NRC_BUFLEN 0x01
#define NRC_ILLCMD 0x03
#define NRC_CMDTMO 0x05
#define NRC_INCOMP 0x06
#define NRC_BRIDGE 0x23
#define NRC_ENVNOTDEF 0x34
#define NRC_INVADDRESS 0x39
// Not a final result: it marks an asynchronous command that is still running.
#define NRC_PENDING 0xFF

// The control block that carries a NetBIOS command in and its result out. An asynchronous command
// uses it until completion, so the block and its buffer must outlive the call.
typedef struct _NCB {
  UCHAR ncb_command;
  UCHAR ncb_retcode;
  UCHAR ncb_lsn;
  UCHAR ncb_num;
  PUCHAR ncb_buffer;
  // A WORD, so ncb_buffer can be described as at most 65535 bytes long.
  WORD ncb_length;
  UCHAR ncb_callname[NCBNAMSZ];
  UCHAR ncb_name[NCBNAMSZ];
  UCHAR ncb_rto;
  UCHAR ncb_sto;
  void(CALLBACK* ncb_post)(struct _NCB*);
  UCHAR ncb_lana_num;
  UCHAR ncb_cmd_cplt;
  // The length differs with the pointer size. With 4-byte pointers it ends at byte 60 and
  // ncb_event fills the last 4 of 64; with 8-byte pointers it ends at 84, and padding puts
  // ncb_event at 88 of 96.
  UCHAR ncb_reserve[sizeof(void*) == 8 ? 18 : 10];
  HANDLE ncb_event;
} NCB, *PNCB;

// The fixed head of an NCBASTAT reply. name_count NAME_BUFFER records follow it directly, so a
// reply with three names takes 60 + 3 * 18 = 114 bytes.
typedef struct _ADAPTER_STATUS {
  UCHAR adapter_address[6];
  UCHAR rev_major;
  UCHAR reserved0;
  UCHAR adapter_type;
  UCHAR rev_minor;
  WORD duration;
  WORD frmr_recv;
  WORD frmr_xmit;
  WORD iframe_recv_err;
  WORD xmit_aborts;
  DWORD xmit_success;
  DWORD recv_success;
  WORD iframe_xmit_err;
  WORD recv_buff_unavail;
  WORD t1_timeouts;
  WORD ti_timeouts;
  DWORD reserved1;
  WORD free_ncbs;
  WORD max_cfg_ncbs;
  WORD max_ncbs;
  WORD xmit_buf_unavail;
  WORD max_dgram_size;
  WORD pending_sess;
  WORD max_cfg_sess;
  WORD max_sess;
  WORD max_sess_pkt_size;
  WORD name_count;
} ADAPTER_STATUS, *PADAPTER_STATUS;

typedef struct _NAME_BUFFER {
  UCHAR name[NCBNAMSZ];
  UCHAR name_num;
  UCHAR name_flags;
} NAME_BUFFER, *PNAME_BUFFER;

typedef struct _LANA_ENUM {
  UCHAR length;
  // With the length byte in front, the 255 entries make exactly 256 bytes. Only the first length
  // entries are meaningful.
  UCHAR lana[MAX_LANA + 1];
} LANA_ENUM, *PLANA_ENUM;

static_assert(sizeof(NCB) == (sizeof(void*) == 8 ? 96 : 64), "NCB layout");
// The fields fall on their natural boundaries without padding, so this size holds for either
// pointer width.
static_assert(sizeof(ADAPTER_STATUS) == 60, "ADAPTER_STATUS layout");
static_assert(sizeof(NAME_BUFFER) == 18, "NAME_BUFFER layout");
static_assert(sizeof(LANA_ENUM) == 256, "LANA_ENUM layout");

// --- NDIS statistics through the adapter's device ----------------------------
#define IOCTL_NDIS_QUERY_GLOBAL_STATS 0x00170002u
#define OID_GEN_MEDIA_IN_USE 0x00010104u
#define OID_802_3_PERMANENT_ADDRESS 0x01010101u
