#include "ClockCheck.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <cstdlib>
#include <string>

#include "BlockingCall.h"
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

// As for Syn Time's own calls: a few devices at once.
constexpr std::size_t kFanOut = 16;
// Unread servers named beside the status line; the tooltips name the rest.
constexpr int kNamedUnread = 3;

struct ClockRead {
    std::string name, ip;
    uint16_t port = 0;
    std::optional<qint64> offset;
    int cause = 0;
};

// Local wall times compared field by field, so no time-zone rule between
// them can shift the difference.
QDateTime AsWallTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

void ReadClocks(NetClientApi& netClient, const Clock& pcClock, std::vector<ClockRead>& reads)
{
    RunBlockingCall([&] {
        RunFannedOut(reads.size(), kFanOut, [&](std::size_t i) {
            ClockRead& read = reads[i];
            ClockReading device{};
            if (!netClient.GetTime(read.name.c_str(), read.ip.c_str(), kDefaultAccount,
                                   kDefaultAccount, &device, read.port)) {
                read.cause = netClient.LastError();
                return;
            }
            // The PC's time at the moment of the answer.
            read.offset = ClockOffsetSeconds(device, pcClock.LocalTime());
            if (!read.offset)  // a date that cannot be breaks the protocol
                read.cause = TELAV_ROM_SEND_FAILED;
        });
        return 1;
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
            unread << QString::fromLatin1(read.ip.c_str());
        else if (!largest || std::llabs(*read.offset) > std::llabs(*largest->offset))
            largest = &read;
    }
    QStringList parts;
    if (largest)
        parts << Text::tr("Largest clock offset: %1 s (%2)")
                     .arg(*largest->offset)
                     .arg(QString::fromLatin1(largest->ip.c_str()));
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

void CheckClocks(CommandContext& context, const Clock& pcClock, const std::vector<int>& rows)
{
    std::vector<ClockRead> reads;
    for (int row : rows) {
        const DeviceRecord* record = context.table.Record(row);
        ClockRead read;
        if (record) {
            read.name = record->serverName;
            read.ip = record->ip;
            read.port = record->dataPort;
        }
        reads.push_back(std::move(read));
    }
    ReadClocks(context.netClient, pcClock, reads);
    for (std::size_t i = 0; i < rows.size(); ++i)
        context.table.SetCellsToolTip(rows[i], OffsetToolTip(context.netClient, reads[i]));
    context.showSummary(OffsetSummary(reads));
}

}  // namespace vistrek
