// The table's inventory at fleet size, without a network: exporting 20,000
// rows as CSV and as JSON (the window's thread writes it, so it must stay
// under a second), and comparing a search of 20,000 rows with the one before
// (run on the window's thread after each search; it must stay under 100 ms).
// Prints the best of a few runs of each.
//   bench_inventory [ROWS]   (default 20000)
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "DeviceAnswer.h"
#include "DeviceTableModel.h"
#include "LanInventory.h"

namespace {

constexpr int kRuns = 5;

// Devices at 10.x.y.z with MAC ending in their number. `shift` moves every
// tenth to another IP, and replaces every twentieth with a device never seen.
void Fill(vistrek::DeviceTableModel& table, int rows, int shift)
{
    table.Clear();
    for (int i = 0; i < rows; ++i) {
        vistrek::DeviceAnswer device;
        const bool moved = shift && i % 10 == 0;
        const int number = shift && i % 20 == 5 ? rows + i : i;
        const int host = moved ? number + rows : number;
        device.ip = QByteArrayLiteral("10.") + QByteArray::number(host >> 16 & 255) + '.' +
                    QByteArray::number(host >> 8 & 255) + '.' + QByteArray::number(host & 255);
        device.serverName = "camera-" + QByteArray::number(number);
        device.deviceType = 1 + number % 2;
        for (int b = 0; b < 4; ++b)
            device.mac[5 - b] = uint8_t(number >> (8 * b));
        vistrek::AddDeviceRow(table, device);
    }
}

double BestMs(const std::function<void()>& before, const std::function<void()>& measured)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        before();
        QElapsedTimer timer;
        timer.start();
        measured();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir folder;

    vistrek::DeviceTableModel table;
    Fill(table, rows, 0);
    for (const char* name : {"inventory.csv", "inventory.json"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        const double ms =
            BestMs([] {},
                   [&] {
                       if (const QString failure = vistrek::WriteTableInventory(table, path);
                           !failure.isEmpty())
                           std::fprintf(stderr, "export failed: %s\n", qPrintable(failure));
                   });
        std::printf("export %-5s %6d rows: %8.1f ms (limit 1000), %lld bytes\n",
                    qPrintable(QFileInfo(path).suffix()), rows, ms, QFileInfo(path).size());
    }

    vistrek::DeviceTableModel earlier, later;
    Fill(earlier, rows, 0);
    Fill(later, rows, 1);
    vistrek::LanInventory inventory;
    const double ms =
        BestMs([&] { inventory.SearchDone(earlier); }, [&] { inventory.SearchDone(later); });
    std::printf("compare two searches of %d rows: %8.1f ms (limit 100)\n", rows, ms);
    return 0;
}
