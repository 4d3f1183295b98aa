/*
 * Discovery library (libvistrek): LAN search and the commands that need no
 * login. Every function is safe to call from any thread. Calls made before
 * VISTREK_Init or after VISTREK_Cleanup fail cleanly.
 */
#ifndef VISTREK_DISCOVERY_H
#define VISTREK_DISCOVERY_H

#include <stdint.h>

#include "device_records.h"
#include "vistrek_export.h"
#include "vistrek_version.h"

VISTREK_EXTERN_C_BEGIN

/* The library's own error numbers from VISTREK_DetectBadPoints; any other
 * result of 0 or below is the device's own error number, passed through.
 * VISTREK_ErrorText names each of them.
 *
 *  -1  VISTREK_DETECT_TIMED_OUT        no answer within 30 s
 *  -2  VISTREK_DETECT_BAD_ADDRESS      the IP text is not a dotted IPv4 address
 *  -3  VISTREK_DETECT_NOT_INITIALISED  the library is not initialised, or was
 *                                      released during the wait */
enum {
    VISTREK_DETECT_TIMED_OUT = -1,
    VISTREK_DETECT_BAD_ADDRESS = -2,
    VISTREK_DETECT_NOT_INITIALISED = -3
};

/* Called once for every device answer, on the searching thread, before the
 * search returns. Texts and the MAC bytes live only for the call: copy what
 * you keep. Ports travel as 32-bit values; only their low 16 bits count.
 * Return non-zero. */
typedef int (*VISTREK_DeviceFound)(int deviceType, const char* serverName, const char* ip,
                                   const uint8_t* mac, int webPort, int dataPort,
                                   const char* netmask, const char* gateway,
                                   const char* multicastIp, const char* dns, int multicastPort,
                                   int channelCount);

/* Brings the library up. Returns non-zero on success. */
VISTREK_API int VISTREK_Init(void);

/* Releases the library. A second call is harmless. Returns non-zero. */
VISTREK_API int VISTREK_Cleanup(void);

/* Searches the LAN with the current protocol for waitMs milliseconds and
 * reports each device once per call. reserved must be 0.
 * Returns 0 when the search could not run at all. */
VISTREK_API int VISTREK_Searchcam(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved);

/* The same with the older protocol, which only some devices answer. */
VISTREK_API int VISTREK_Searchcam_old(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved);

/* Writes new network parameters to the device with this MAC address.
 * Empty gateway, multicast address or DNS texts mean "none" (0.0.0.0).
 * reserved must be 0. Returns non-zero when the device acknowledged. */
VISTREK_API int VISTREK_ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                                       const char* netmask, const char* gateway,
                                       const char* multicastIp, const char* dns, uint16_t webPort,
                                       uint16_t dataPort, uint16_t multicastPort, int reserved);

/* Restarts the device with this MAC address. reserved must be 0.
 * Returns non-zero when the device acknowledged. */
VISTREK_API int VISTREK_Restart(const uint8_t* mac, int reserved);

/* Runs the sensor bad-pixel check on the device at ip. badPointCount receives
 * the number found; minAllowed and maxAllowed carry the allowed range and may
 * be changed by the device. Returns above 0 when the check ran, otherwise an
 * error number: VISTREK_DETECT_* above, or the device's own. */
VISTREK_API int VISTREK_DetectBadPoints(const char* ip, uint16_t* badPointCount,
                                        uint16_t* minAllowed, uint16_t* maxAllowed);

/* A short English text for a result of VISTREK_DetectBadPoints: "measured"
 * above 0, the library's own numbers by name, "error reported by the device"
 * for any other. The text is static: never free it. Works without
 * VISTREK_Init. */
VISTREK_API const char* VISTREK_ErrorText(int code);

/* The loaded library's version, "MAJOR.MINOR.PATCH"; VISTREK_VERSION is the
 * one this header came with. The text is static: never free it. Works
 * without VISTREK_Init. */
VISTREK_API const char* VISTREK_LibraryVersion(void);

VISTREK_EXTERN_C_END

#endif
