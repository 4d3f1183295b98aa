/*
 * Network client library (libnetclient): commands that log in to a device
 * over its data port. Every function is safe to call from any thread.
 * Calls made before TELAV_ClientInit or after TELAV_ClientExit fail cleanly.
 * Functions returning int return non-zero for success unless said otherwise.
 */
#ifndef VISTREK_NETCLIENT_H
#define VISTREK_NETCLIENT_H

#include <stdint.h>

#include "device_records.h"
#include "vistrek_export.h"
#include "vistrek_version.h"

/* Both device libraries ship together and share one version. */
#define TELAV_CLIENT_VERSION_MAJOR VISTREK_VERSION_MAJOR
#define TELAV_CLIENT_VERSION_MINOR VISTREK_VERSION_MINOR
#define TELAV_CLIENT_VERSION_PATCH VISTREK_VERSION_PATCH
#define TELAV_CLIENT_VERSION VISTREK_VERSION

VISTREK_EXTERN_C_BEGIN

/* The event handed to an ITM upgrade: an eventfd on POSIX systems, an
 * auto-reset event handle on Windows. Signalled once when the upgrade ends. */
#if defined(_WIN32)
typedef void* TELAV_Event;
#else
typedef int TELAV_Event;
#endif

/* Upgrade outcomes. TELAV_ClientRomUpgradeState reports the ROM upgrade's
 * state, TELAV_ClientItmUpgradeResult an ITM upgrade's result; both use these
 * numbers, and TELAV_ClientErrorText names each of them.
 *
 *   1  TELAV_ROM_RUNNING        ROM only: the upgrade runs
 *   0  TELAV_ROM_DONE           the device took the image
 *   2  TELAV_ROM_NONE           ROM only: no upgrade started since init
 *  -1  TELAV_ROM_OPEN_FAILED    the file cannot be opened
 *  -2  TELAV_ROM_READ_FAILED    the file cannot be read, is not a valid image
 *                               of the kind the call upgrades, or its payload
 *                               does not match the header's CRC-32
 *  -3  TELAV_ROM_BAD_ADDRESS    the IP text or the port is unusable
 *  -4  TELAV_ROM_LINK_FAILED    the connection failed (ITM: also when no
 *                               thread could be started)
 *  -5  TELAV_ROM_SEND_FAILED    a send or read failed or timed out, an answer
 *                               broke the protocol, or the library was
 *                               released while the upgrade ran
 *  -6  TELAV_ROM_LOGIN_REFUSED  the device refused the login
 *  -7  TELAV_ROM_START_FAILED   the device refused UPGRADE_BEGIN, a chunk of
 *                               data or UPGRADE_END
 *  -8  TELAV_ITM_UNKNOWN_HANDLE ITM only: no such handle, or not ended yet
 *  -9  TELAV_ITM_NOT_INITIALISED ITM only: the library is not initialised */
enum {
    TELAV_ROM_RUNNING = 1,
    TELAV_ROM_DONE = 0,
    TELAV_ROM_NONE = 2,
    TELAV_ROM_OPEN_FAILED = -1,
    TELAV_ROM_READ_FAILED = -2,
    TELAV_ROM_BAD_ADDRESS = -3,
    TELAV_ROM_LINK_FAILED = -4,
    TELAV_ROM_SEND_FAILED = -5,
    TELAV_ROM_LOGIN_REFUSED = -6,
    TELAV_ROM_START_FAILED = -7,
    TELAV_ITM_UNKNOWN_HANDLE = -8,
    TELAV_ITM_NOT_INITIALISED = -9
};

/* Picture settings that the remote-settings control reads and writes. */
typedef struct RemoteSettings {
    char osdText[32];     /* NUL-terminated caption drawn on the video */
    uint32_t bitrateKbps; /* 64..16384 */
    uint8_t frameRate;    /* 1..30 */
    uint8_t brightness;   /* 0..100 */
    uint8_t contrast;     /* 0..100 */
    uint8_t saturation;   /* 0..100 */
    uint8_t hue;          /* 0..100 */
    uint8_t resolution;   /* 0 = 704x576, 1 = 1280x720, 2 = 1920x1080 */
    uint8_t reserved[2];
} RemoteSettings;

/* window and message are kept for notifications and never dereferenced. */
VISTREK_API int TELAV_ClientInit(unsigned int message, void* window, int reserved1, int reserved2,
                                 int reserved3);

/* Releases the library. Every upgrade still running ends before this
 * returns, with TELAV_ROM_SEND_FAILED: its ITM event is signalled, the ROM
 * state is final, and nothing more reaches its device. A second call is
 * harmless. */
VISTREK_API int TELAV_ClientExit(void);

VISTREK_API int TELAV_ClientGetVersion(const char* name, const char* ip, const char* user,
                                       const char* password, VersionRecord* version, uint16_t port);

VISTREK_API int TELAV_ClientGetWebVersion(const char* name, const char* ip, const char* user,
                                          const char* password, WebVersionRecord* version,
                                          uint16_t port);

VISTREK_API int TELAV_ClientSyncTime(const char* name, const char* ip, const char* user,
                                     const char* password, const ClockReading* clock,
                                     uint16_t port);

/* Reads the device's clock (the layout TELAV_ClientSyncTime sends). A reading
 * that is not a possible date fails the call like a broken answer. */
VISTREK_API int TELAV_ClientGetTime(const char* name, const char* ip, const char* user,
                                    const char* password, ClockReading* clock, uint16_t port);

/* Logs in with user and password, then makes newPassword the account's
 * password (docs/protocol.md, section 2.3, SET_PASSWORD). The new password
 * never crosses the wire in clear: it travels sealed under the current one
 * and the login's nonce. It must be 8 to 31 bytes without NUL: a longer one
 * or a null pointer is refused before connecting (TELAV_ROM_BAD_ADDRESS),
 * a shorter one by the device (TELAV_ROM_START_FAILED). */
VISTREK_API int TELAV_ClientSetPassword(const char* name, const char* ip, const char* user,
                                        const char* password, const char* newPassword,
                                        uint16_t port);

VISTREK_API int TELAV_ClientRestoreDefault(const char* name, const char* ip, const char* user,
                                           const char* password, uint16_t port);

/* Needs no login. unused1 and unused2 are set to 0. */
VISTREK_API int TELAV_ClientGetChannelCount(const char* name, const char* ip,
                                            uint32_t* channelCount, int32_t* unused1,
                                            int32_t* unused2, uint16_t port);

VISTREK_API int TELAV_ClientGetConnectIPEX(const char* name, const char* ip, const char* user,
                                           const char* password, ConnectIpTableEx* table,
                                           uint16_t port);

VISTREK_API int TELAV_ClientGetConnectIP(const char* name, const char* ip, const char* user,
                                         const char* password, ConnectIpTable* table,
                                         uint16_t port);

/* How long an upgrade may take (both kinds; docs/protocol.md, section 2.4):
 *  - each step fails after 5 s without progress (a byte moved, or the device
 *    acknowledging what was sent), so a slow shared link is not a failure;
 *  - the whole transfer may take 20 s plus the payload at 128 KiB/s;
 *  - the device's answer to the end of the upgrade comes after it has written
 *    its flash (30 to 120 s on real devices) and may take up to 240 s;
 *  - at most 4 payloads are on the wire at once; other upgrades wait for a
 *    turn before they connect.
 * The environment variable VISTREK_TIMEOUT_SCALE (above 0, at most 1)
 * shortens all of these, for tests.
 * The file must be a regular file; it is opened without blocking. */

/* Starts one ROM upgrade in the background; only one runs at a time.
 * Returns non-zero when it was started. */
VISTREK_API int TELAV_ClientRomUpgradeStart(const char* name, const char* ip, const char* user,
                                            const char* password, int port, const char* romPath);

/* State of the ROM upgrade last started: TELAV_ROM_* above; TELAV_ROM_NONE
 * while the library is not initialised. */
VISTREK_API int TELAV_ClientRomUpgradeState(void);

/* Starts an ITM upgrade in the background and returns its handle. The event
 * is signalled when the upgrade ends, whether it succeeded or not, also when
 * it could not start. reserved must be 0. */
VISTREK_API int TELAV_ClientItmUpgradeStart(const char* ip, const char* user, const char* password,
                                            const char* itmPath, TELAV_Event event, int port,
                                            int reserved);

/* Result of an ended ITM upgrade: TELAV_ROM_DONE (0) for success, a negative
 * code above otherwise. The handle is released by this call. */
VISTREK_API int TELAV_ClientItmUpgradeResult(int handle);

/* A short English text for any upgrade state or result above, and for the
 * causes of TELAV_ClientGetLastError, for logs and messages; "unknown code"
 * for other numbers. The text is static: never free it. Works without
 * TELAV_ClientInit. */
VISTREK_API const char* TELAV_ClientErrorText(int code);

/* Why the calling thread's last command failed. Every call that reads or
 * changes a device's settings in one connection (the version, web version,
 * clock (set and read), password, factory reset, channel count, connected
 * clients and remote settings calls) sets it; the upgrade calls, init and
 * exit leave it alone. The numbers are the upgrade codes above:
 *   0  TELAV_ROM_DONE            the call succeeded (also before any call)
 *  -3  TELAV_ROM_BAD_ADDRESS     the IP text or the port is unusable, or
 *                                another argument (a null record, a caption
 *                                without its terminator): nothing was sent
 *  -4  TELAV_ROM_LINK_FAILED     the connection failed
 *  -5  TELAV_ROM_SEND_FAILED     a send or read failed or timed out, an
 *                                answer broke the protocol, or the library
 *                                was released during the call
 *  -6  TELAV_ROM_LOGIN_REFUSED   the device refused the login
 *  -7  TELAV_ROM_START_FAILED    the device refused the request
 *  -9  TELAV_ITM_NOT_INITIALISED the library is not initialised
 * Each thread has its own: calls on other threads never change it. Works
 * without TELAV_ClientInit. */
VISTREK_API int TELAV_ClientGetLastError(void);

/* The loaded library's version, "MAJOR.MINOR.PATCH"; TELAV_CLIENT_VERSION is
 * the one this header came with. The text is static: never free it. Works
 * without TELAV_ClientInit. */
VISTREK_API const char* TELAV_ClientLibraryVersion(void);

/* Used by the remote-settings control, not by the program itself. */
VISTREK_API int TELAV_ClientGetRemoteSettings(const char* name, const char* ip, const char* user,
                                              const char* password, RemoteSettings* settings,
                                              uint16_t port);
VISTREK_API int TELAV_ClientSetRemoteSettings(const char* name, const char* ip, const char* user,
                                              const char* password, const RemoteSettings* settings,
                                              uint16_t port);

VISTREK_EXTERN_C_END

VISTREK_STATIC_ASSERT(sizeof(RemoteSettings) == 44, "RemoteSettings size");

#endif
