#include "failure_code.h"

#include "firmware_upgrade.h"
#include "netclient.h"

namespace vistrek::netclient {
namespace {

// Per thread, so a program asking many devices at once from its workers
// reads the cause of its own call.
thread_local int lastError = kUpgradeDone;

}  // namespace

int codeFor(SessionError error) {
    switch (error) {
        case SessionError::None: return kUpgradeDone;
        case SessionError::BadAddress: return kUpgradeBadAddress;
        case SessionError::ConnectFailed: return kUpgradeLinkFailed;
        case SessionError::TransferFailed: return kUpgradeSendFailed;
        case SessionError::LoginRefused: return kUpgradeLoginRefused;
    }
    return kUpgradeSendFailed;
}

int codeFor(const std::optional<Answer>& answer) {
    if (!answer) return kUpgradeSendFailed;
    return answer->status == wire::Status::Done ? kUpgradeDone : kUpgradeRefused;
}

void setLastError(int code) { lastError = code; }

}  // namespace vistrek::netclient

extern "C" int TELAV_ClientGetLastError(void) { return vistrek::netclient::lastError; }
