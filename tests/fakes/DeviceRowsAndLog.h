// Table rows made without a search, and the upgrade log's lines, for tests
// that drive commands without a window.
#pragma once

#include <QFile>
#include <QStringList>
#include <string>

#include "DeviceAnswer.h"
#include "DeviceTableModel.h"

namespace vistrek::testing {

inline QStringList LogLines(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// A row for the table: a server (type 1) or a decoder, at 10.0.0.<n>.
inline void AddRow(DeviceTableModel& table, int n, int deviceType = 1, const QByteArray& name = {})
{
    DeviceAnswer answer;
    answer.deviceType = deviceType;
    answer.serverName = name.isEmpty() ? "dev" + QByteArray::number(n) : name;
    answer.ip = "10.0.0." + QByteArray::number(n);
    answer.mac = {0, 0x56, 0x54, 0, 0, uint8_t(n)};
    answer.dataPort = 8000 + n;
    AddDeviceRow(table, answer);
}

}  // namespace vistrek::testing
