/*
 * Checks how a device's clock reading becomes an offset from the PC clock, and how the time sync
 * command reports those offsets. A table of cases drives ClockOffsetSeconds directly. The
 * ClockCheck fixture opens the main window over fake devices and sets each fake server's clock
 * relative to the fixture's manual clock. It then runs SyncTime and reads back the summary text
 * and the tooltips on each row.
 */
#include "AccessCommands.h"
#include "ClockCheck.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

TEST(ClockOffset, DeviceMinusPcInWholeSecondsTowardZero)
{
    const QDateTime pc(QDate(2024, 2, 29), QTime(23, 59, 58));
    // Device fields run year, month, day, day of week, hour, minute, second, and the PC time gains
    // pcMilliseconds before the call. The PC time is 23:59:58 on 29 February. Traces: 00:00:02 on
    // 1 March minus 23:59:58 is +4 s. 23:59:50 minus 23:59:58.700 is -8.7 s, kept as -8. 23:59:58
    // minus 23:59:58.900 is -0.9 s, kept as 0.
    const struct {
        ClockReading device;
        int pcMilliseconds;
        std::optional<qint64> offset;
    } cases[] = {
        {{2024, 3, 1, 6, 0, 0, 2}, 0, 4},        // across midnight and a leap day
        {{2024, 2, 29, 5, 23, 59, 58}, 900, 0},  // the device shows whole seconds only
        {{2024, 2, 29, 5, 23, 59, 50}, 700, -8},
        {{2023, 2, 29, 4, 0, 0, 0}, 0, std::nullopt},  // no such day
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockOffsetSeconds(c.device, pc.addMSecs(c.pcMilliseconds)), c.offset)
            << c.device.day << " " << c.pcMilliseconds;
}

class ClockCheck : public MainWindowFixture {
protected:
    QStringList summaries;

    // Syn Time with the counts beside the status line collected.
    void SyncTimeNow()
    {
        // Status texts are dropped; only the summary shown beside the status line is collected.
        CommandContext context = WindowContext([](const QString&) {},
                                               [this](const QString& text) { summaries << text; });
        SyncTime(context, clock);
    }

    QVariant ToolTip(int row, int column) const
    {
        return window->Table().index(row, column).data(Qt::ToolTipRole);
    }

    // The manual clock's time moved by `seconds`, as a device would show it.
    ClockReading PcClockPlus(int seconds) const
    {
        // This uses the same manual clock that SyncTime is given, so the offset the command
        // computes comes out as exactly `seconds`.
        const QDateTime t = clock.LocalTime().addSecs(seconds);
        // Qt numbers Monday 1 to Sunday 7, and `% 7 + 1` turns that into Sunday 1 to Saturday 7,
        // so a Thursday (4) becomes 5.
        return ClockReading{t.date().year(),           uint8_t(t.date().month()),
                            uint8_t(t.date().day()),   uint8_t(t.date().dayOfWeek() % 7 + 1),
                            uint8_t(t.time().hour()),  uint8_t(t.time().minute()),
                            uint8_t(t.time().second())};
    }
};

TEST_F(ClockCheck, EachServersOffsetGoesToItsRowAndTheLargestBesideTheStatusLine)
{
    std::vector<FakeDevice> devices = Devices(4);
    devices[3].deviceType = 2;
    OpenWith(devices);
    for (int row = 0; row < 4; ++row)
        window->Table().SetChecked(row, true);
    netClient.deviceClocks["192.168.1.10"] = PcClockPlus(3);
    netClient.deviceClocks["192.168.1.11"] = PcClockPlus(-7);
    netClient.errorTexts[TELAV_ROM_LINK_FAILED] = "connect failed";
    SyncTimeNow();

    EXPECT_EQ(calls.Count("TELAV_ClientGetTime(dev0,192.168.1.10,246135,246135,5000)"), 1);
    EXPECT_EQ(calls.Count("TELAV_ClientGetTime(dev3"), 0) << "a decoder is never asked";
    // -7 wins over +3, so the largest offset is picked by size, not by sign. The decoder appears
    // in neither the offset nor the unread list.
    EXPECT_EQ(summaries, QStringList{"Largest clock offset: -7 s (192.168.1.11); "
                                     "1 clock(s) unread: 192.168.1.12"});
    const int name = DeviceTableModel::kNameColumn;
    EXPECT_EQ(ToolTip(0, name), "Clock offset: +3 s (the device is ahead of the PC)");
    // The offset tooltip covers other columns of the row too, here the run time column, but not
    // the IP column.
    EXPECT_EQ(ToolTip(1, DeviceTableModel::kRunTimeColumn),
              "Clock offset: -7 s (the device is behind the PC)");
    EXPECT_EQ(ToolTip(2, name), "Clock not read: connect failed");
    EXPECT_FALSE(ToolTip(3, name).isValid());
    EXPECT_FALSE(ToolTip(0, DeviceTableModel::kIpColumn).isValid()) << "the inventory's tooltip";

    window->Dispatch(kSearchCommand);
    EXPECT_FALSE(ToolTip(0, name).isValid()) << "a search starts the table afresh";
}

}  // namespace
}  // namespace vistrek::testing
