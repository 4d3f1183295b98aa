// The upgrade flow shared by ROM and ITM upgrades: check the file, log in,
// BEGIN, DATA in order, END.
#pragma once

#include <atomic>
#include <string>

#include "vistrek/wire/firmware.h"

namespace vistrek::netclient {

// Same numbers as the ROM states and the ITM results.
enum UpgradeCode {
    kUpgradeDone = 0,
    kUpgradeOpenFailed = -1,
    kUpgradeReadFailed = -2,
    kUpgradeBadAddress = -3,
    kUpgradeLinkFailed = -4,
    kUpgradeSendFailed = -5,
    kUpgradeLoginRefused = -6,
    kUpgradeRefused = -7,
};

struct UpgradeTarget {
    std::string ip, user, password, path;
    int port = 0;
};

// Ends early with kUpgradeSendFailed once keepGoing turns false.
int runFirmwareUpgrade(wire::FirmwareKind kind, const UpgradeTarget& target,
                       const std::atomic<bool>& keepGoing);

}  // namespace vistrek::netclient
