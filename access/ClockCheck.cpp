#include "ClockCheck.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <cstdlib>
#include <string>

#include "Clock.h"
#include "CommandContext.h"
#include "DeviceDefaults.h"
#include "DeviceLibraries.h"
#include "DeviceTableModel.h"
#include "FanOut.h"

namespace vistrek {
namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(vistrek::AccessCommands)
};

// Unread servers named beside the status line; the tooltips name the rest.
constexpr int kNamedUnread = 3;

struct ClockRead {
    DeviceAddress at;
    bool set = false;
    std::optional<qint64> offset;
    int cause = 0;
};

// Local wall times compared field by field, so no time-zone rule between
// them can shift the difference.
QDateTime AsWallTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

// Per server, in one turn: set its clock to `tick`, then read it back. A
// device the set could not reach is not asked again, so it costs one
// time-out, not two.
void SetAndReadClocks(NetClientApi& netClient, const ClockReading* tick, const Clock& pcClock,
                      std::vector<ClockRead>& reads)
{
    AskDevicesAtOnce(reads.size(), [&](std::size_t i) {
        ClockRead& read = reads[i];
        const char* name = read.at.name.c_str();
        const char* ip = read.at.ip.c_str();
        read.set =
            netClient.SyncTime(name, ip, kDefaultAccount, kDefaultAccount, tick, read.at.port) != 0;
        if (!read.set && (read.cause = netClient.LastError()) == TELAV_ROM_LINK_FAILED)
            return;
        ClockReading device{};
        if (!netClient.GetTime(name, ip, kDefaultAccount, kDefaultAccount, &device, read.at.port)) {
            read.cause = netClient.LastError();
            return;
        }
        // The PC's time at the moment of the answer.
        read.offset = ClockOffsetSeconds(device, pcClock.LocalTime());
        read.cause = read.offset ? 0 : TELAV_ROM_SEND_FAILED;  // a date that cannot be
    });
}

QString OffsetToolTip(NetClientApi& netClient, const ClockRead& read)
{
    // A failed call with no cause is a library build without the call.
    if (!read.offset)
        return Text::tr("Clock not read: %1")
            .arg(read.cause ? QString::fromUtf8(netClient.ErrorText(read.cause))
                            : Text::tr("the device library cannot read clocks"));
    if (*read.offset > 0)
        return Text::tr("Clock offset: +%1 s (the device is ahead of the PC)").arg(*read.offset);
    if (*read.offset < 0)
        return Text::tr("Clock offset: %1 s (the device is behind the PC)").arg(*read.offset);
    return Text::tr("Clock offset: 0 s");
}

QString OffsetSummary(const std::vector<ClockRead>& reads)
{
    const ClockRead* largest = nullptr;
    QStringList unread;
    for (const ClockRead& read : reads) {
        if (!read.offset)
            unread << QString::fromLatin1(read.at.ip.c_str());
        else if (!largest || std::llabs(*read.offset) > std::llabs(*largest->offset))
            largest = &read;
    }
    QStringList parts;
    if (largest)
        parts << Text::tr("Largest clock offset: %1 s (%2)")
                     .arg(*largest->offset)
                     .arg(QString::fromLatin1(largest->at.ip.c_str()));
    if (!unread.isEmpty()) {
        const qsizetype count = unread.size();
        if (count > kNamedUnread)
            unread = unread.first(kNamedUnread) << QStringLiteral("...");
        parts << Text::tr("%n clock(s) unread: %1", nullptr, int(count))
                     .arg(unread.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace

std::optional<qint64> ClockOffsetSeconds(const ClockReading& device, const QDateTime& pcLocal)
{
    const QDateTime deviceTime = AsWallTime(QDate(device.year, device.month, device.day),
                                            QTime(device.hour, device.minute, device.second));
    if (!deviceTime.isValid())
        return std::nullopt;
    return AsWallTime(pcLocal.date(), pcLocal.time()).msecsTo(deviceTime) / 1000;
}

bool SetAndCheckClocks(CommandContext& context, const Clock& pcClock, const std::vector<int>& rows)
{
    std::vector<ClockRead> reads;
    for (int row : rows) {
        ClockRead read;
        read.at = AddressOf(*context.table.Record(row));
        reads.push_back(std::move(read));
    }
    // The tick the command started with, even should the clock tick meanwhile.
    const ClockReading tick = context.clock ? *context.clock : ClockReading{};
    SetAndReadClocks(context.netClient, context.clock ? &tick : nullptr, pcClock, reads);
    bool allSet = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        allSet &= reads[i].set;
        context.table.SetCellsToolTip(rows[i], OffsetToolTip(context.netClient, reads[i]));
    }
    context.showSummary(OffsetSummary(reads));
    return allSet;
}

}  // namespace vistrek
