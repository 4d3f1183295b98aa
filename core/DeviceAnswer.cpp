/*
 * Copies one search answer out of borrowed C strings into owned bytes, then turns that copy into a
 * table row. CopyDeviceAnswer comes first, so the answer outlives the caller's buffers.
 * AddDeviceRow then fills a DeviceRecord, writes the row's cells from the record's own fields
 * rather than from the answer, and finally hands the record to the table.
 */
#include "DeviceAnswer.h"

#include <cstring>
#include <memory>

#include "DeviceRecordText.h"
#include "DeviceTableModel.h"

namespace vistrek {

DeviceAnswer CopyDeviceAnswer(int deviceType, const char* serverName, const char* ip,
                              const uint8_t* mac, int webPort, int dataPort, const char* netmask,
                              const char* gateway, const char* multicastIp, const char* dns,
                              int multicastPort, int channelCount)
{
    DeviceAnswer answer;
    answer.deviceType = deviceType;
    // A null text becomes an empty one, so later code reading these fields needs no null check.
    answer.serverName = QByteArray(serverName ? serverName : "");
    answer.ip = QByteArray(ip ? ip : "");
    answer.netmask = QByteArray(netmask ? netmask : "");
    answer.gateway = QByteArray(gateway ? gateway : "");
    answer.multicastIp = QByteArray(multicastIp ? multicastIp : "");
    answer.dns = QByteArray(dns ? dns : "");
    // A non-null mac must point at least at answer.mac.size() bytes, since exactly that many are
    // copied.
    if (mac)
        std::memcpy(answer.mac.data(), mac, answer.mac.size());
    answer.webPort = webPort;
    answer.dataPort = dataPort;
    answer.multicastPort = multicastPort;
    answer.channelCount = channelCount;
    return answer;
}

int AddDeviceRow(DeviceTableModel& table, const DeviceAnswer& answer)
{
    // The record is filled first so the row shows exactly what it keeps:
    // texts longer than their fields are cut, never overflow.
    auto record = std::make_unique<DeviceRecord>();
    std::memcpy(record->mac, answer.mac.data(), sizeof record->mac);
    CopyText(record->serverName,
             CutUtf8(answer.serverName, sizeof record->serverName - 1).constData());
    CopyText(record->ip, answer.ip.constData());
    CopyText(record->netmask, answer.netmask.constData());
    CopyText(record->gateway, answer.gateway.constData());
    CopyText(record->multicastIp, answer.multicastIp.constData());
    CopyText(record->dns, answer.dns.constData());
    // Ports narrow to 16 bits modulo 65536, so a value such as 65537 is kept and shown as 1.
    record->webPort = uint16_t(answer.webPort);
    record->dataPort = uint16_t(answer.dataPort);
    record->multicastPort = uint16_t(answer.multicastPort);
    record->channelCount = answer.channelCount;
    record->deviceType = answer.deviceType;

    const int row = table.InsertRow(QByteArray(record->ip));
    table.SetCell(row, DeviceTableModel::kTypeColumn, DeviceTypeText(answer.deviceType));
    table.SetCell(row, DeviceTableModel::kNameColumn, QString::fromUtf8(record->serverName));
    table.SetCell(row, DeviceTableModel::kMacColumn, FormatMac(record->mac));
    table.SetCell(row, DeviceTableModel::kWebPortColumn, QString::number(record->webPort));
    table.SetCell(row, DeviceTableModel::kDataPortColumn, QString::number(record->dataPort));
    table.SetCell(row, DeviceTableModel::kChannelColumn, QString::number(answer.channelCount));
    // The record moves into the table only after every cell is set; the row's cells and the record
    // then hold the same values.
    table.AttachRecord(row, std::move(record));
    return row;
}

}  // namespace vistrek
