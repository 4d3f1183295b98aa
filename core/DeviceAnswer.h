// One device's answer to a search, copied out of the discovery library's
// callback so it can cross threads, and the table row it becomes.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace vistrek {

class DeviceTableModel;

struct DeviceAnswer {
    int deviceType = 0;
    QByteArray serverName, ip, netmask, gateway, multicastIp, dns;
    std::array<uint8_t, 6> mac{};
    int webPort = 0, dataPort = 0, multicastPort = 0, channelCount = 0;
};

// Copies the callback's arguments; null texts become empty.
DeviceAnswer CopyDeviceAnswer(int deviceType, const char* serverName, const char* ip,
                              const uint8_t* mac, int webPort, int dataPort, const char* netmask,
                              const char* gateway, const char* multicastIp, const char* dns,
                              int multicastPort, int channelCount);

// Adds the answer as a row at its sorted place, with the DeviceRecord it owns,
// and returns the row's index.
int AddDeviceRow(DeviceTableModel& table, const DeviceAnswer& answer);

}  // namespace vistrek
