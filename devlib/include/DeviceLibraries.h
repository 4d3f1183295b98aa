// The program's view of the two device libraries. The program only talks to
// these interfaces, so tests can hand it recording fakes and the real build
// binds whatever libvistrek/libnetclient lie beside the executable.
#pragma once

#include <memory>
#include <string>

#include "netclient.h"
#include "vistrek.h"

namespace vistrek {

// One pure virtual method per function the program binds, made from the
// libraries' function lists: the method named in the list's third field, with
// the C function's parameters (see vistrek_functions.inc).
#define DEVLIB_FUNCTION(ret, name, method, params, args) virtual ret method params = 0;
#define DEVLIB_NEWER_FUNCTION(ret, name, method, params, args, fallback) \
    virtual ret method params = 0;
#define DEVLIB_UNBOUND_FUNCTION(ret, name, params)

class DiscoveryApi {
public:
    virtual ~DiscoveryApi() = default;
#include "vistrek_functions.inc"
};

class NetClientApi {
public:
    virtual ~NetClientApi() = default;
#include "netclient_functions.inc"
};

#undef DEVLIB_FUNCTION
#undef DEVLIB_NEWER_FUNCTION
#undef DEVLIB_UNBOUND_FUNCTION

struct DeviceLibraries {
    std::unique_ptr<DiscoveryApi> discovery;
    std::unique_ptr<NetClientApi> netClient;
    // What each library says it is; "unknown" for a build without the call.
    std::string discoveryVersion;
    std::string netClientVersion;
};

// Outcome of binding: the libraries, or a message naming what is missing.
struct BindResult {
    DeviceLibraries libraries;
    std::string error;
    bool ok() const { return error.empty(); }
};

// File names of the two libraries on this platform.
const char* DiscoveryLibraryFileName();
const char* NetClientLibraryFileName();

// Loads both libraries from `folder` and binds every operation by name.
BindResult BindDeviceLibraries(const std::string& folder);

// The lines --version prints about the libraries in `folder`: each file with
// its version, or why they cannot be bound. False in the second case.
bool DescribeDeviceLibraries(const std::string& folder, std::string& text);

}  // namespace vistrek
