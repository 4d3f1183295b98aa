// What one upgrade worker is handed: fixed-size texts, copied, so the worker
// never reads the table's record or the handler's storage again.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "device_records.h"

namespace vistrek {

// Which flow a batch uses: the web page image (ROM) or the program (ITM).
enum class UpgradeKind { kRom, kItm };

struct UpgradeJob {
    char serverName[20];
    char ip[20];
    char filePath[128];
    char userName[20];
    char password[20];
    uint16_t dataPort;
    // The row's MAC, copied here on the user-interface thread: the record
    // itself may be freed by a search while the upgrade runs.
    uint8_t mac[6];
};

// Longest file path a job carries, in bytes. A cut path would name another
// file, so a longer one is refused rather than cut.
constexpr int kJobPathRoom = int(sizeof(UpgradeJob::filePath)) - 1;

bool PathFitsJob(const QByteArray& filePath);

// A zero-filled job for one row. Names and credentials longer than their
// field are cut at a character boundary; the path must fit (PathFitsJob).
UpgradeJob MakeUpgradeJob(const DeviceRecord& record, const QByteArray& filePath,
                          const QByteArray& userName, const QByteArray& password);

}  // namespace vistrek
