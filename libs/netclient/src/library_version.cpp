// The library's own version, so a program can tell which build it loaded.
#include "netclient.h"

extern "C" const char* TELAV_ClientLibraryVersion(void) { return TELAV_CLIENT_VERSION; }
