#include "DeviceLibraries.h"

#include <dlfcn.h>

#include <type_traits>
#include <utility>

namespace vistrek {
namespace {

// One loaded shared object. It stays loaded for the life of the process:
// worker threads may still be inside a library when the program ends.
class SharedObject {
public:
    static void* Open(const std::string& path, std::string& error)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            error = "Cannot load " + path + (why ? std::string(": ") + why : std::string());
        }
        return handle;
    }
};

// Resolves symbols one after the other and remembers the first required one
// that is missing.
class SymbolBinder {
public:
    SymbolBinder(void* handle, std::string library) : handle_(handle), library_(std::move(library))
    {
    }

    template <typename Fn>
    Fn Required(const char* name)
    {
        const Fn function = IfPresent<Fn>(name);
        if (!function && missing_.empty())
            missing_ = "The device library " + library_ + " has no function " + name;
        return function;
    }

    template <typename Fn>
    Fn IfPresent(const char* name)
    {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

    // Empty when every required function was found.
    const std::string& Missing() const { return missing_; }

private:
    void* handle_;
    std::string library_;
    std::string missing_;
};

// A library's functions bound by name. The binder is made before the
// derived class's function pointers, which it binds as they are made.
template <typename Api>
class BoundLibrary : public Api {
public:
    BoundLibrary(void* handle, const std::string& library) : binder_(handle, library) {}
    // Empty when every required function was found.
    const std::string& Missing() const { return binder_.Missing(); }

protected:
    SymbolBinder binder_;
};

// Every function of a library's list, as a method that calls the bound
// function. The list's parameters must be the header's to the letter, so a
// list that drifts from the header does not build.
#define DEVLIB_MATCHES_HEADER(ret, name, params)                  \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  #name " in the function list differs from its declaration");
#define DEVLIB_FUNCTION(ret, name, method, params, args) \
    DEVLIB_MATCHES_HEADER(ret, name, params)             \
    ret method params override                           \
    {                                                    \
        return method##_ args;                           \
    }                                                    \
    const decltype(&name) method##_ = binder_.Required<decltype(&name)>(#name);
#define DEVLIB_NEWER_FUNCTION(ret, name, method, params, args, fallback) \
    DEVLIB_MATCHES_HEADER(ret, name, params)                             \
    ret method params override                                           \
    {                                                                    \
        return method##_ ? method##_ args : fallback;                    \
    }                                                                    \
    const decltype(&name) method##_ = binder_.IfPresent<decltype(&name)>(#name);
#define DEVLIB_UNBOUND_FUNCTION(ret, name, params) DEVLIB_MATCHES_HEADER(ret, name, params)

class BoundDiscovery final : public BoundLibrary<DiscoveryApi> {
public:
    using BoundLibrary::BoundLibrary;
#include "vistrek_functions.inc"
};

class BoundNetClient final : public BoundLibrary<NetClientApi> {
public:
    using BoundLibrary::BoundLibrary;
#include "netclient_functions.inc"
};

#undef DEVLIB_MATCHES_HEADER
#undef DEVLIB_FUNCTION
#undef DEVLIB_NEWER_FUNCTION
#undef DEVLIB_UNBOUND_FUNCTION

// A build whose version call answers nothing is as unknown as one without it.
std::string VersionText(const char* version)
{
    return version ? version : "unknown";
}

std::string JoinPath(const std::string& folder, const char* file)
{
    if (folder.empty())
        return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace

const char* DiscoveryLibraryFileName()
{
    return "libvistrek.so";
}
const char* NetClientLibraryFileName()
{
    return "libnetclient.so";
}

BindResult BindDeviceLibraries(const std::string& folder)
{
    BindResult result;
    const std::string discoveryPath = JoinPath(folder, DiscoveryLibraryFileName());
    const std::string netClientPath = JoinPath(folder, NetClientLibraryFileName());

    void* discovery = SharedObject::Open(discoveryPath, result.error);
    if (!discovery)
        return result;
    void* netClient = SharedObject::Open(netClientPath, result.error);
    if (!netClient)
        return result;

    auto boundDiscovery = std::make_unique<BoundDiscovery>(discovery, discoveryPath);
    auto boundNetClient = std::make_unique<BoundNetClient>(netClient, netClientPath);
    result.error =
        boundDiscovery->Missing().empty() ? boundNetClient->Missing() : boundDiscovery->Missing();
    if (!result.ok())
        return result;
    result.libraries.discoveryVersion = VersionText(boundDiscovery->LibraryVersion());
    result.libraries.netClientVersion = VersionText(boundNetClient->LibraryVersion());
    result.libraries.discovery = std::move(boundDiscovery);
    result.libraries.netClient = std::move(boundNetClient);
    return result;
}

bool DescribeDeviceLibraries(const std::string& folder, std::string& text)
{
    const BindResult bound = BindDeviceLibraries(folder);
    if (!bound.ok()) {
        text += bound.error + "\n";
        return false;
    }
    text += JoinPath(folder, DiscoveryLibraryFileName()) + " " + bound.libraries.discoveryVersion +
            "\n";
    text += JoinPath(folder, NetClientLibraryFileName()) + " " + bound.libraries.netClientVersion +
            "\n";
    return true;
}

}  // namespace vistrek
