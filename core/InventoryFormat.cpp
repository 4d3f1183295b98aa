/*
 * Turns device answers into the inventory's CSV and JSON texts, both built from the same four
 * fields and per-device flags. InventoryFlags indexes the answers by MAC and by IP to spot a MAC
 * seen at several IPs or an IP seen with several MACs; the writers then emit one record per device
 * in input order. TableDevices feeds this from the table, and UniqueDevices can first drop
 * repeated MAC-and-IP pairs.
 */
#include "InventoryFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "MacKey.h"

namespace vistrek {
namespace {

// JSON keys in the order of Field's cases and the CSV header.
constexpr const char* kColumns[] = {"ip", "mac", "name", "type"};

QString Field(const DeviceAnswer& device, int column)
{
    switch (column) {
    case 0:
        return QString::fromLatin1(device.ip);
    case 1:
        return FormatMac(device.mac.data());
    case 2:
        return QString::fromUtf8(device.serverName);
    default:
        return DeviceTypeText(device.deviceType);
    }
}

// A spreadsheet runs a cell starting with one of these as a formula, so a
// device name could run commands on the machine that opens the inventory.
bool StartsLikeFormula(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

}  // namespace

QString CsvField(QString text, CsvCells cells)
{
    // The apostrophe goes in before the quoting check, so a defused cell holding a comma is still
    // quoted; "=1+2" becomes '=1+2 unquoted.
    if (cells == CsvCells::Defused && StartsLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes double inside a quoted cell: a"b is written "a""b".
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::vector<QStringList> InventoryFlags(const std::vector<DeviceAnswer>& devices)
{
    // Distinct IPs per MAC and MACs per IP; hashed, as a table holds thousands.
    std::unordered_map<MacKey, std::unordered_set<QByteArray>> ipsOfMac;
    std::unordered_map<QByteArray, std::unordered_set<MacKey>> macsOfIp;
    for (const DeviceAnswer& device : devices) {
        // Sets count distinct values, so one MAC answering twice from the same IP flags nothing.
        ipsOfMac[ToMacKey(device.mac)].insert(device.ip);
        macsOfIp[device.ip].insert(ToMacKey(device.mac));
    }
    std::vector<QStringList> flags(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        // at() always finds the key, as both maps were filled from these same devices; a MAC seen
        // at two IPs flags both of its lines.
        if (ipsOfMac.at(ToMacKey(devices[i].mac)).size() > 1)
            flags[i] << QStringLiteral("mac-at-several-ips");
        if (macsOfIp.at(devices[i].ip).size() > 1)
            flags[i] << QStringLiteral("ip-with-several-macs");
    }
    return flags;
}

QString InventoryCsv(const std::vector<DeviceAnswer>& devices, CsvCells cells)
{
    const std::vector<QStringList> flags = InventoryFlags(devices);
    QString csv = QStringLiteral("ip,mac,name,type,flags\n");
    for (size_t i = 0; i < devices.size(); ++i) {
        QStringList fields;
        for (int column = 0; column < 4; ++column)
            fields << CsvField(Field(devices[i], column), cells);
        // The flags cell skips CsvField; its fixed texts hold no comma or quote.
        fields << flags[i].join(QLatin1Char(';'));
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

QString InventoryJson(const std::vector<DeviceAnswer>& devices)
{
    const std::vector<QStringList> flags = InventoryFlags(devices);
    QJsonArray array;
    for (size_t i = 0; i < devices.size(); ++i) {
        QJsonObject object;
        for (int column = 0; column < 4; ++column)
            object.insert(QLatin1String(kColumns[column]), Field(devices[i], column));
        object.insert(QLatin1String("flags"), QJsonArray::fromStringList(flags[i]));
        array.append(object);
    }
    // toJson returns UTF-8, decoded back into a QString for the caller.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

std::vector<DeviceAnswer> TableDevices(const DeviceTableModel& table)
{
    std::vector<DeviceAnswer> devices(size_t(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        DeviceAnswer& device = devices[size_t(row)];
        const DeviceRecord* record = table.Record(row);
        if (!record) {  // a row without a record still has its address
            // Only the IP comes from the visible cell; the other fields keep their defaults.
            device.ip = table.Cell(row, DeviceTableModel::kIpColumn).toLatin1();
            continue;
        }
        device.deviceType = record->deviceType;
        device.serverName = QByteArray(record->serverName);
        device.ip = QByteArray(record->ip);
        // Ports and channel count stay zero; the inventory uses only IP, MAC, name and type.
        std::copy(std::begin(record->mac), std::end(record->mac), device.mac.begin());
    }
    return devices;
}

std::vector<DeviceAnswer> UniqueDevices(const std::vector<DeviceAnswer>& devices)
{
    std::unordered_map<MacKey, std::unordered_set<QByteArray>> seen;
    std::vector<DeviceAnswer> unique;
    unique.reserve(devices.size());
    for (const DeviceAnswer& device : devices)
        if (seen[ToMacKey(device.mac)].insert(device.ip).second)
            unique.push_back(device);
    return unique;
}

}  // namespace vistrek
