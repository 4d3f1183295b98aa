// The upgrade flow shared by ROM and ITM upgrades: check the file, log in,
// BEGIN, DATA in order, END.
#pragma once

#include <atomic>
#include <string>

#include "netclient.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::netclient {

// The ROM states double as the ITM results: one set of numbers.
enum UpgradeCode {
    kUpgradeDone = TELAV_ROM_DONE,
    kUpgradeOpenFailed = TELAV_ROM_OPEN_FAILED,
    kUpgradeReadFailed = TELAV_ROM_READ_FAILED,
    kUpgradeBadAddress = TELAV_ROM_BAD_ADDRESS,
    kUpgradeLinkFailed = TELAV_ROM_LINK_FAILED,
    kUpgradeSendFailed = TELAV_ROM_SEND_FAILED,
    kUpgradeLoginRefused = TELAV_ROM_LOGIN_REFUSED,
    kUpgradeRefused = TELAV_ROM_START_FAILED,
};

struct UpgradeTarget {
    std::string ip, user, password, path;
    int port = 0;
};

// Runs in the library's life `life` (library_state.h) and ends with
// kUpgradeSendFailed as soon as that life is over, whatever step it was in.
int runFirmwareUpgrade(wire::FirmwareKind kind, const UpgradeTarget& target, unsigned life);

}  // namespace vistrek::netclient
