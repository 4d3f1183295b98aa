#include "Inventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <mutex>

#include "DeviceLibraries.h"
#include "DeviceRecordText.h"

namespace vistrek {
namespace {

// The library's callback carries no context.
std::mutex collectedMutex;
std::vector<DeviceAnswer>* collected = nullptr;

int Collect(int deviceType, const char* serverName, const char* ip, const uint8_t* mac, int webPort,
            int dataPort, const char* netmask, const char* gateway, const char* multicastIp,
            const char* dns, int multicastPort, int channelCount)
{
    if (!ip || !mac)
        return 1;
    std::lock_guard lock(collectedMutex);
    if (!collected)
        return 1;
    DeviceAnswer answer =
        CopyDeviceAnswer(deviceType, serverName, ip, mac, webPort, dataPort, netmask, gateway,
                         multicastIp, dns, multicastPort, channelCount);
    // A device answering both dialects is one device in an inventory.
    const bool known =
        std::any_of(collected->begin(), collected->end(),
                    [&](const DeviceAnswer& seen) { return seen.mac == answer.mac; });
    if (!known)
        collected->push_back(std::move(answer));
    return 1;
}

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

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

constexpr const char* kColumns[] = {"ip", "mac", "name", "type"};

}  // namespace

Inventory SearchInventory(DiscoveryApi& discovery, int currentWaitMs, int olderWaitMs)
{
    Inventory inventory;
    {
        std::lock_guard lock(collectedMutex);
        collected = &inventory.devices;
    }
    if (!discovery.Searchcam(currentWaitMs, &Collect, 0))
        inventory.failure = QStringLiteral("VISTREK_Searchcam failed!");
    if (!discovery.SearchcamOld(olderWaitMs, &Collect, 0) && inventory.failure.isEmpty())
        inventory.failure = QStringLiteral("VISTREK_Searchcam_old failed!");
    std::lock_guard lock(collectedMutex);
    collected = nullptr;
    return inventory;
}

QString InventoryCsv(const std::vector<DeviceAnswer>& devices)
{
    QString csv = QStringLiteral("ip,mac,name,type\n");
    for (const DeviceAnswer& device : devices) {
        QStringList fields;
        for (int column = 0; column < 4; ++column)
            fields << CsvField(Field(device, column));
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

QString InventoryJson(const std::vector<DeviceAnswer>& devices)
{
    QJsonArray array;
    for (const DeviceAnswer& device : devices) {
        QJsonObject object;
        for (int column = 0; column < 4; ++column)
            object.insert(QLatin1String(kColumns[column]), Field(device, column));
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

}  // namespace vistrek
