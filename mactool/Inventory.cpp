#include "Inventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "DeviceLibraries.h"
#include "DeviceRecordText.h"

namespace vistrek {
namespace {

using Mac = std::array<uint8_t, 6>;

// The library's callback carries no context.
struct Collector {
    std::vector<DeviceAnswer>* devices = nullptr;
    std::set<std::pair<Mac, QByteArray>> seen;
};
std::mutex collectorMutex;
Collector* collector = nullptr;

int Collect(int deviceType, const char* serverName, const char* ip, const uint8_t* mac, int webPort,
            int dataPort, const char* netmask, const char* gateway, const char* multicastIp,
            const char* dns, int multicastPort, int channelCount)
{
    if (!ip || !mac)
        return 1;
    std::lock_guard lock(collectorMutex);
    if (!collector)
        return 1;
    DeviceAnswer answer =
        CopyDeviceAnswer(deviceType, serverName, ip, mac, webPort, dataPort, netmask, gateway,
                         multicastIp, dns, multicastPort, channelCount);
    // The same MAC at the same IP in both dialects is one device.
    if (collector->seen.emplace(answer.mac, answer.ip).second)
        collector->devices->push_back(std::move(answer));
    return 1;
}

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

QString CsvField(QString text, CsvCells cells)
{
    if (cells == CsvCells::Defused && StartsLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// How many distinct values of one key were seen with each value of the other.
template <typename Key, typename Value>
std::map<Key, int> CountDistinct(const std::set<std::pair<Key, Value>>& pairs)
{
    std::map<Key, int> counts;
    for (const auto& [key, value] : pairs)
        ++counts[key];
    return counts;
}

}  // namespace

Inventory SearchInventory(DiscoveryApi& discovery, int currentWaitMs, int olderWaitMs)
{
    Inventory inventory;
    Collector collecting{&inventory.devices, {}};
    {
        std::lock_guard lock(collectorMutex);
        collector = &collecting;
    }
    if (!discovery.Searchcam(currentWaitMs, &Collect, 0))
        inventory.failure = QStringLiteral("VISTREK_Searchcam failed!");
    if (!discovery.SearchcamOld(olderWaitMs, &Collect, 0) && inventory.failure.isEmpty())
        inventory.failure = QStringLiteral("VISTREK_Searchcam_old failed!");
    std::lock_guard lock(collectorMutex);
    collector = nullptr;
    return inventory;
}

std::vector<QStringList> InventoryFlags(const std::vector<DeviceAnswer>& devices)
{
    std::set<std::pair<Mac, QByteArray>> macAtIp;
    std::set<std::pair<QByteArray, Mac>> ipWithMac;
    for (const DeviceAnswer& device : devices) {
        macAtIp.emplace(device.mac, device.ip);
        ipWithMac.emplace(device.ip, device.mac);
    }
    const std::map<Mac, int> ipsPerMac = CountDistinct(macAtIp);
    const std::map<QByteArray, int> macsPerIp = CountDistinct(ipWithMac);
    std::vector<QStringList> flags(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        if (ipsPerMac.at(devices[i].mac) > 1)
            flags[i] << QStringLiteral("mac-at-several-ips");
        if (macsPerIp.at(devices[i].ip) > 1)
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
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

}  // namespace vistrek
