#include "DeviceLibraries.h"

#include <dlfcn.h>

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

// Resolves symbols one after the other and remembers the first that is missing.
class SymbolBinder {
public:
    SymbolBinder(void* handle, std::string library, std::string& error)
        : handle_(handle), library_(std::move(library)), error_(error)
    {
    }

    template <typename Fn>
    void Bind(Fn*& target, const char* name)
    {
        target = reinterpret_cast<Fn*>(dlsym(handle_, name));
        if (!target && error_.empty())
            error_ = "The device library " + library_ + " has no function " + name;
    }

private:
    void* handle_;
    std::string library_;
    std::string& error_;
};

class BoundDiscovery final : public DiscoveryApi {
public:
    BoundDiscovery(void* handle, const std::string& library, std::string& error)
    {
        SymbolBinder b(handle, library, error);
        b.Bind(init_, "VISTREK_Init");
        b.Bind(cleanup_, "VISTREK_Cleanup");
        b.Bind(search_, "VISTREK_Searchcam");
        b.Bind(searchOld_, "VISTREK_Searchcam_old");
        b.Bind(modify_, "VISTREK_ModifyNetParam");
        b.Bind(restart_, "VISTREK_Restart");
        b.Bind(detect_, "VISTREK_DetectBadPoints");
    }

    int Init() override { return init_(); }
    int Cleanup() override { return cleanup_(); }
    int Searchcam(int waitMs, VISTREK_DeviceFound cb, int reserved) override
    {
        return search_(waitMs, cb, reserved);
    }
    int SearchcamOld(int waitMs, VISTREK_DeviceFound cb, int reserved) override
    {
        return searchOld_(waitMs, cb, reserved);
    }
    int ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                       const char* netmask, const char* gateway, const char* multicastIp,
                       const char* dns, uint16_t webPort, uint16_t dataPort,
                       uint16_t multicastPort, int reserved) override
    {
        return modify_(mac, serverName, ip, netmask, gateway, multicastIp, dns, webPort, dataPort,
                       multicastPort, reserved);
    }
    int Restart(const uint8_t* mac, int reserved) override { return restart_(mac, reserved); }
    int DetectBadPoints(const char* ip, uint16_t* count, uint16_t* minAllowed,
                        uint16_t* maxAllowed) override
    {
        return detect_(ip, count, minAllowed, maxAllowed);
    }

private:
    decltype(&VISTREK_Init) init_ = nullptr;
    decltype(&VISTREK_Cleanup) cleanup_ = nullptr;
    decltype(&VISTREK_Searchcam) search_ = nullptr;
    decltype(&VISTREK_Searchcam_old) searchOld_ = nullptr;
    decltype(&VISTREK_ModifyNetParam) modify_ = nullptr;
    decltype(&VISTREK_Restart) restart_ = nullptr;
    decltype(&VISTREK_DetectBadPoints) detect_ = nullptr;
};

class BoundNetClient final : public NetClientApi {
public:
    BoundNetClient(void* handle, const std::string& library, std::string& error)
    {
        SymbolBinder b(handle, library, error);
        b.Bind(init_, "TELAV_ClientInit");
        b.Bind(exit_, "TELAV_ClientExit");
        b.Bind(version_, "TELAV_ClientGetVersion");
        b.Bind(webVersion_, "TELAV_ClientGetWebVersion");
        b.Bind(syncTime_, "TELAV_ClientSyncTime");
        b.Bind(restore_, "TELAV_ClientRestoreDefault");
        b.Bind(channels_, "TELAV_ClientGetChannelCount");
        b.Bind(connectIpEx_, "TELAV_ClientGetConnectIPEX");
        b.Bind(connectIp_, "TELAV_ClientGetConnectIP");
        b.Bind(romStart_, "TELAV_ClientRomUpgradeStart");
        b.Bind(romState_, "TELAV_ClientRomUpgradeState");
        b.Bind(itmStart_, "TELAV_ClientItmUpgradeStart");
        b.Bind(itmResult_, "TELAV_ClientItmUpgradeResult");
    }

    int ClientInit(unsigned int message, void* window, int r1, int r2, int r3) override
    {
        return init_(message, window, r1, r2, r3);
    }
    int ClientExit() override { return exit_(); }
    int GetVersion(const char* name, const char* ip, const char* user, const char* password,
                   VersionRecord* version, uint16_t port) override
    {
        return version_(name, ip, user, password, version, port);
    }
    int GetWebVersion(const char* name, const char* ip, const char* user, const char* password,
                      WebVersionRecord* version, uint16_t port) override
    {
        return webVersion_(name, ip, user, password, version, port);
    }
    int SyncTime(const char* name, const char* ip, const char* user, const char* password,
                 const ClockReading* clock, uint16_t port) override
    {
        return syncTime_(name, ip, user, password, clock, port);
    }
    int RestoreDefault(const char* name, const char* ip, const char* user, const char* password,
                       uint16_t port) override
    {
        return restore_(name, ip, user, password, port);
    }
    int GetChannelCount(const char* name, const char* ip, uint32_t* count, int32_t* unused1,
                        int32_t* unused2, uint16_t port) override
    {
        return channels_(name, ip, count, unused1, unused2, port);
    }
    int GetConnectIpEx(const char* name, const char* ip, const char* user, const char* password,
                       ConnectIpTableEx* table, uint16_t port) override
    {
        return connectIpEx_(name, ip, user, password, table, port);
    }
    int GetConnectIp(const char* name, const char* ip, const char* user, const char* password,
                     ConnectIpTable* table, uint16_t port) override
    {
        return connectIp_(name, ip, user, password, table, port);
    }
    int RomUpgradeStart(const char* name, const char* ip, const char* user, const char* password,
                        int port, const char* romPath) override
    {
        return romStart_(name, ip, user, password, port, romPath);
    }
    int RomUpgradeState() override { return romState_(); }
    int ItmUpgradeStart(const char* ip, const char* user, const char* password,
                        const char* itmPath, TELAV_Event event, int port, int reserved) override
    {
        return itmStart_(ip, user, password, itmPath, event, port, reserved);
    }
    int ItmUpgradeResult(int handle) override { return itmResult_(handle); }

private:
    decltype(&TELAV_ClientInit) init_ = nullptr;
    decltype(&TELAV_ClientExit) exit_ = nullptr;
    decltype(&TELAV_ClientGetVersion) version_ = nullptr;
    decltype(&TELAV_ClientGetWebVersion) webVersion_ = nullptr;
    decltype(&TELAV_ClientSyncTime) syncTime_ = nullptr;
    decltype(&TELAV_ClientRestoreDefault) restore_ = nullptr;
    decltype(&TELAV_ClientGetChannelCount) channels_ = nullptr;
    decltype(&TELAV_ClientGetConnectIPEX) connectIpEx_ = nullptr;
    decltype(&TELAV_ClientGetConnectIP) connectIp_ = nullptr;
    decltype(&TELAV_ClientRomUpgradeStart) romStart_ = nullptr;
    decltype(&TELAV_ClientRomUpgradeState) romState_ = nullptr;
    decltype(&TELAV_ClientItmUpgradeStart) itmStart_ = nullptr;
    decltype(&TELAV_ClientItmUpgradeResult) itmResult_ = nullptr;
};

// The version call is newer than the rest: a build without it still binds.
std::string VersionOf(void* handle, const char* name)
{
    using VersionCall = const char* (*)();
    auto call = reinterpret_cast<VersionCall>(dlsym(handle, name));
    const char* version = call ? call() : nullptr;
    return version ? version : "unknown";
}

std::string JoinPath(const std::string& folder, const char* file)
{
    if (folder.empty())
        return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace

const char* DiscoveryLibraryFileName() { return "libvistrek.so"; }
const char* NetClientLibraryFileName() { return "libnetclient.so"; }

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

    auto boundDiscovery = std::make_unique<BoundDiscovery>(discovery, discoveryPath, result.error);
    auto boundNetClient = std::make_unique<BoundNetClient>(netClient, netClientPath, result.error);
    if (!result.ok())
        return result;
    result.libraries.discovery = std::move(boundDiscovery);
    result.libraries.netClient = std::move(boundNetClient);
    result.libraries.discoveryVersion = VersionOf(discovery, "VISTREK_LibraryVersion");
    result.libraries.netClientVersion = VersionOf(netClient, "TELAV_ClientLibraryVersion");
    return result;
}

bool DescribeDeviceLibraries(const std::string& folder, std::string& text)
{
    const BindResult bound = BindDeviceLibraries(folder);
    if (!bound.ok()) {
        text += bound.error + "\n";
        return false;
    }
    text += JoinPath(folder, DiscoveryLibraryFileName()) + " " +
            bound.libraries.discoveryVersion + "\n";
    text += JoinPath(folder, NetClientLibraryFileName()) + " " +
            bound.libraries.netClientVersion + "\n";
    return true;
}

}  // namespace vistrek
