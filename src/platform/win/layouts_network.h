// Windows layouts of the network collectors, with their sizes asserted.
//
// GetAdaptersInfo and Netbios are reached through GetProcAddress, so neither
// iphlpapi nor netapi32 is linked; only their types are used here. windows.h
// leaves nb30.h out under WIN32_LEAN_AND_MEAN, hence the explicit include.
#pragma once

#include <iphlpapi.h>
#include <nb30.h>

// The NDIS statistics query of an adapter's device; ntddndis.h is a driver
// header, so the user-mode values are defined here.
#ifndef IOCTL_NDIS_QUERY_GLOBAL_STATS
#define IOCTL_NDIS_QUERY_GLOBAL_STATS 0x00170002u
#endif
#ifndef OID_GEN_MEDIA_IN_USE
#define OID_GEN_MEDIA_IN_USE 0x00010104u
#endif
#ifndef OID_802_3_PERMANENT_ADDRESS
#define OID_802_3_PERMANENT_ADDRESS 0x01010101u
#endif

static_assert(IOCTL_NDIS_QUERY_GLOBAL_STATS == 0x00170002u, "NDIS statistics control code");

#if defined(_WIN64)
static_assert(sizeof(IP_ADAPTER_INFO) == 704, "IP_ADAPTER_INFO layout");
static_assert(sizeof(NCB) == 96, "NCB layout");
static_assert(sizeof(IP_ADDR_STRING) == 48, "IP_ADDR_STRING layout");
#else
// iphlpapi fills 640-byte entries on 32-bit Windows (32-bit lease times).
static_assert(sizeof(IP_ADAPTER_INFO) == 640, "IP_ADAPTER_INFO layout");
static_assert(sizeof(NCB) == 64, "NCB layout");
static_assert(sizeof(IP_ADDR_STRING) == 40, "IP_ADDR_STRING layout");
#endif
static_assert(sizeof(ADAPTER_STATUS) == 60, "ADAPTER_STATUS layout");
static_assert(sizeof(NAME_BUFFER) == 18, "NAME_BUFFER layout");
static_assert(sizeof(LANA_ENUM) == 256, "LANA_ENUM layout");
static_assert(NCBNAMSZ == 16, "NetBIOS name length");
