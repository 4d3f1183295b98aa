/*
 * Records that cross the device-library boundary. Their layouts are fixed:
 * devices, libraries and the program must agree on every byte, so each one
 * is checked at compile time below.
 */
#ifndef VISTREK_DEVICE_RECORDS_H
#define VISTREK_DEVICE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "vistrek_export.h"

VISTREK_EXTERN_C_BEGIN

/* One discovered device. `mac` must stay first: the discovery library is
 * handed the record's address as the address of the six MAC bytes. */
typedef struct DeviceRecord {
    uint8_t mac[6];
    char serverName[40];
    char ip[20];
    char netmask[20];
    char gateway[20];
    char multicastIp[20];
    char dns[20];
    uint16_t dataPort;
    uint16_t webPort;
    uint16_t multicastPort;
    int32_t channelCount;
    int32_t deviceType; /* 1 = server, anything else = decoder */
} DeviceRecord;

#pragma pack(push, 1)
/* The PC's local time, ten bytes without gaps. */
typedef struct ClockReading {
    int32_t year;
    uint8_t month;   /* 1..12 */
    uint8_t day;     /* 1..31 */
    uint8_t weekday; /* 1..7, 1 = Sunday */
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
} ClockReading;
#pragma pack(pop)

typedef struct VersionRecord {
    uint8_t reserved[176]; /* the library's own, never read by callers */
    char bspVersion[50];
    char programVersion[50];
    char bspCompileTime[50];
    char programCompileTime[50];
} VersionRecord;

typedef struct WebVersionRecord {
    char webVersion[50];
    char webCompileTime[50];
} WebVersionRecord;

enum {
    CONNECT_IP_CHANNELS = 16,
    CONNECT_IP_EX_CHANNELS = 64,
    CONNECT_CLIENTS_PER_CHANNEL = 20,
    CONNECT_CLIENT_TEXT = 48
};

/* Older client list: IPv4 addresses, first octet in the first byte. */
typedef struct ConnectIpTable {
    int32_t clientCount[CONNECT_IP_CHANNELS];
    uint8_t clients[CONNECT_IP_CHANNELS][CONNECT_CLIENTS_PER_CHANNEL][4];
} ConnectIpTable;

/* Extended client list: NUL-terminated texts of at most 47 characters. */
typedef struct ConnectIpTableEx {
    int32_t clientCount[CONNECT_IP_EX_CHANNELS];
    char clients[CONNECT_IP_EX_CHANNELS][CONNECT_CLIENTS_PER_CHANNEL][CONNECT_CLIENT_TEXT];
} ConnectIpTableEx;

VISTREK_EXTERN_C_END

#if defined(__cplusplus)
#define VISTREK_STATIC_ASSERT static_assert
#else
#define VISTREK_STATIC_ASSERT _Static_assert
#endif

VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, mac) == 0, "mac first");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, serverName) == 6, "serverName");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, ip) == 46, "ip");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, netmask) == 66, "netmask");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, gateway) == 86, "gateway");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, multicastIp) == 106, "multicastIp");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, dns) == 126, "dns");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, dataPort) == 146, "dataPort");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, webPort) == 148, "webPort");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, multicastPort) == 150, "multicastPort");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, channelCount) == 152, "channelCount");
VISTREK_STATIC_ASSERT(offsetof(DeviceRecord, deviceType) == 156, "deviceType");
VISTREK_STATIC_ASSERT(sizeof(DeviceRecord) == 160, "DeviceRecord size");

VISTREK_STATIC_ASSERT(sizeof(ClockReading) == 10, "ClockReading has no gaps");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, month) == 4, "month");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, day) == 5, "day");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, weekday) == 6, "weekday");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, hour) == 7, "hour");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, minute) == 8, "minute");
VISTREK_STATIC_ASSERT(offsetof(ClockReading, second) == 9, "second");

VISTREK_STATIC_ASSERT(sizeof(VersionRecord) == 376, "VersionRecord size");
VISTREK_STATIC_ASSERT(offsetof(VersionRecord, bspVersion) == 176, "bspVersion");
VISTREK_STATIC_ASSERT(offsetof(VersionRecord, programVersion) == 226, "programVersion");
VISTREK_STATIC_ASSERT(offsetof(VersionRecord, bspCompileTime) == 276, "bspCompileTime");
VISTREK_STATIC_ASSERT(offsetof(VersionRecord, programCompileTime) == 326, "programCompileTime");

VISTREK_STATIC_ASSERT(sizeof(WebVersionRecord) == 100, "WebVersionRecord size");
VISTREK_STATIC_ASSERT(offsetof(WebVersionRecord, webCompileTime) == 50, "webCompileTime");

VISTREK_STATIC_ASSERT(sizeof(ConnectIpTable) == 1344, "ConnectIpTable size");
VISTREK_STATIC_ASSERT(offsetof(ConnectIpTable, clients) == 64, "ConnectIpTable clients");
VISTREK_STATIC_ASSERT(sizeof(ConnectIpTableEx) == 61696, "ConnectIpTableEx size");
VISTREK_STATIC_ASSERT(offsetof(ConnectIpTableEx, clients) == 256, "ConnectIpTableEx clients");

#endif
