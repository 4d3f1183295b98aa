/* Test doubles of the two device libraries, built into folders of their own,
 * to check that the program binds whatever build lies beside it. Every
 * function answers with MARK so a test can tell which build it reached.
 * With LEAVE_OUT_DETECT the discovery library lacks one function; with
 * LEAVE_OUT_NEWER both lack the calls added later (versions, error texts,
 * the last error), as builds from before them do. */
#include "netclient.h"
#include "vistrek.h"

/* Must equal kMark in DeviceLibrariesTest, which compares what each call returns with it. */
#define MARK 4242

/* Answers MARK without setting anything up; the test reads it back to tell which build was bound. */
VISTREK_API int VISTREK_Init(void)
{
    return MARK;
}
VISTREK_API int VISTREK_Cleanup(void)
{
    return MARK;
}
/* Never calls the found-device callback, so a search through this build reports no device. */
VISTREK_API int VISTREK_Searchcam(int w, VISTREK_DeviceFound f, int r)
{
    (void)w;
    (void)f;
    (void)r;
    return MARK;
}
VISTREK_API int VISTREK_Searchcam_old(int w, VISTREK_DeviceFound f, int r)
{
    (void)w;
    (void)f;
    (void)r;
    return MARK;
}
/* Takes every argument and ignores it; in each double, the casts to void keep unused-parameter
   warnings quiet. */
VISTREK_API int VISTREK_ModifyNetParam(const uint8_t* m, const char* a, const char* b,
                                       const char* c, const char* d, const char* e, const char* f,
                                       uint16_t g, uint16_t h, uint16_t i, int r)
{
    (void)m;
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    (void)e;
    (void)f;
    (void)g;
    (void)h;
    (void)i;
    (void)r;
    return MARK;
}
VISTREK_API int VISTREK_Restart(const uint8_t* m, int r)
{
    (void)m;
    (void)r;
    return MARK;
}
#ifndef LEAVE_OUT_DETECT
/* Writes none of its out-parameters; the test passes null for all three. */
VISTREK_API int VISTREK_DetectBadPoints(const char* ip, uint16_t* c, uint16_t* a, uint16_t* b)
{
    (void)ip;
    (void)c;
    (void)a;
    (void)b;
    return MARK;
}
#endif

/* The test calls this with a first argument of 1025 and expects MARK back whatever is passed. */
VISTREK_API int TELAV_ClientInit(unsigned int m, void* w, int a, int b, int c)
{
    (void)m;
    (void)w;
    (void)a;
    (void)b;
    (void)c;
    return MARK;
}
VISTREK_API int TELAV_ClientExit(void)
{
    return MARK;
}
/* Leaves the version record unwritten, so a caller sees only the return value. */
VISTREK_API int TELAV_ClientGetVersion(const char* n, const char* i, const char* u, const char* p,
                                       VersionRecord* v, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)v;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientGetWebVersion(const char* n, const char* i, const char* u,
                                          const char* p, WebVersionRecord* v, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)v;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientSyncTime(const char* n, const char* i, const char* u, const char* p,
                                     const ClockReading* c, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)c;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientRestoreDefault(const char* n, const char* i, const char* u,
                                           const char* p, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientGetChannelCount(const char* n, const char* i, uint32_t* c, int32_t* a,
                                            int32_t* b, uint16_t port)
{
    (void)n;
    (void)i;
    (void)c;
    (void)a;
    (void)b;
    (void)port;
    return MARK;
}
/* Both the extended and the older connected-IP calls are present, and neither fills its table. */
VISTREK_API int TELAV_ClientGetConnectIPEX(const char* n, const char* i, const char* u,
                                           const char* p, ConnectIpTableEx* t, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)t;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientGetConnectIP(const char* n, const char* i, const char* u, const char* p,
                                         ConnectIpTable* t, uint16_t port)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)t;
    (void)port;
    return MARK;
}
VISTREK_API int TELAV_ClientRomUpgradeStart(const char* n, const char* i, const char* u,
                                            const char* p, int port, const char* f)
{
    (void)n;
    (void)i;
    (void)u;
    (void)p;
    (void)port;
    (void)f;
    return MARK;
}
/* Reports MARK as the upgrade state, with no upgrade started. */
VISTREK_API int TELAV_ClientRomUpgradeState(void)
{
    return MARK;
}
/* Never calls the event callback, so no upgrade progress is reported. */
VISTREK_API int TELAV_ClientItmUpgradeStart(const char* i, const char* u, const char* p,
                                            const char* f, TELAV_Event e, int port, int r)
{
    (void)i;
    (void)u;
    (void)p;
    (void)f;
    (void)e;
    (void)port;
    (void)r;
    return MARK;
}
/* The test asks for the result of handle 7; the handle is not looked at. */
VISTREK_API int TELAV_ClientItmUpgradeResult(int h)
{
    (void)h;
    return MARK;
}

#ifndef LEAVE_OUT_NEWER
/* These two strings are what binding reports as the library versions, and what the version report
   prints after each file path. */
VISTREK_API const char* VISTREK_LibraryVersion(void)
{
    return "42.0.1";
}
VISTREK_API const char* TELAV_ClientLibraryVersion(void)
{
    return "42.0.2";
}
/* Gives the same text for every code; the test asks with code -1. */
VISTREK_API const char* VISTREK_ErrorText(int code)
{
    (void)code;
    return "marked discovery text";
}
/* Likewise gives one text for every code; the test asks with -4. */
VISTREK_API const char* TELAV_ClientErrorText(int code)
{
    (void)code;
    return "marked client text";
}
/* Present only in the newer build, so the test reads MARK here and the fallback 0 from the older
   build. */
VISTREK_API int TELAV_ClientGetLastError(void)
{
    return MARK;
}
#endif
