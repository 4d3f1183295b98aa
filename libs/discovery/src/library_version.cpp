// The library's own version, so a program can tell which build it loaded.
#include "vistrek.h"

extern "C" const char* VISTREK_LibraryVersion(void) { return VISTREK_VERSION; }
