// A device's TCP side on loopback, scripted per test: enough of the client
// protocol to exercise every library call, plus the faults a real device or
// network shows. Test-only.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::testing {

enum class TcpFault {
    None,
    SilentAfterAccept,  // reads everything, answers nothing
    CloseAfterAccept,
    GarbageAnswer,    // answers with bytes that are no header
    WrongSequence,    // echoes a sequence the request did not carry
    StallAfterBegin,  // accepts UPGRADE_BEGIN, then never answers
    RefuseBegin,
    RefuseEnd,
    CloseDuringData,  // drops the connection at the second UPGRADE_DATA
    RefuseData,       // answers the second UPGRADE_DATA with status 4
};

struct ScriptedDeviceConfig {
    std::string user = "246135";
    std::string password = "246135";
    TcpFault fault = TcpFault::None;
    bool hasWebVersion = true;
    bool knowsExtendedList = true;
    wire::Bytes extendedListPayload;  // answer to GET_CONNECT_IP_EX when not empty
    wire::Bytes addressListPayload;   // answer to GET_CONNECT_IP when not empty
};

class ScriptedTcpDevice {
public:
    explicit ScriptedTcpDevice(ScriptedDeviceConfig config = {});
    ~ScriptedTcpDevice();

    std::uint16_t port() const { return port_; }

    // What the device holds and saw; each read takes the lock.
    wire::VersionInfo version();
    wire::WebVersionInfo webVersion();
    wire::Clock lastClock();
    wire::RemoteSettingsValues settings();
    int restoreCount();
    int upgradesCompleted();
    std::vector<wire::Command> commandsSeen();

private:
    void acceptLoop();
    void serve(int fd);
    bool answer(int fd, const wire::ClientHeader& request, wire::Status status,
                wire::ByteView payload = {});
    wire::Status handle(const wire::ClientHeader& request, const wire::Bytes& payload,
                        wire::Bytes& reply, bool& loggedIn, wire::Nonce& nonce, bool& haveNonce);
    wire::Status handleUpgrade(wire::Command command, const wire::Bytes& payload);

    ScriptedDeviceConfig config_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> connectionFds_;

    // Device state, under mutex_.
    wire::VersionInfo version_{"bsp-1.0", "prog-1.0", "2023-01-01 00:00:00", "2023-02-02 00:00:00"};
    wire::WebVersionInfo webVersion_{"web-1.0", "2023-03-03 00:00:00"};
    wire::Clock clock_{};
    wire::RemoteSettingsValues settings_{};
    int restores_ = 0;
    int upgradesCompleted_ = 0;
    std::vector<wire::Command> seen_;
    std::optional<wire::FirmwareHeader> upgradeHeader_;
    wire::Bytes upgradeData_;
};

}  // namespace vistrek::testing
