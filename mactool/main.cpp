// vistrek-mac: lists the devices on the LAN for scripts. Started by the main
// window's MAC tool command or from a shell.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "DeviceLibraries.h"
#include "Inventory.h"

namespace {

constexpr char kUsage[] =
    "usage: vistrek-mac [--json] [--wait MS]\n"
    "Searches the LAN like Vistrek's Search and prints every device found\n"
    "(IP, MAC, name, type) as CSV, or as JSON with --json.\n";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bool json = false;
    int waitMs = 2000;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        bool ok = true;
        if (arguments[i] == QLatin1String("--json"))
            json = true;
        else if (arguments[i] == QLatin1String("--wait") && i + 1 < arguments.size())
            waitMs = arguments[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || waitMs <= 0) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    vistrek::BindResult bound =
        vistrek::BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
    if (!bound.ok()) {
        std::fprintf(stderr, "vistrek-mac: %s\n", bound.error.c_str());
        return 1;
    }
    vistrek::DiscoveryApi& discovery = *bound.libraries.discovery;
    discovery.Init();
    const vistrek::Inventory inventory =
        vistrek::SearchInventory(discovery, waitMs, std::max(1, waitMs / 2));
    discovery.Cleanup();
    const QString text =
        json ? vistrek::InventoryJson(inventory.devices) : vistrek::InventoryCsv(inventory.devices);
    std::fputs(text.toUtf8().constData(), stdout);
    if (!inventory.failure.isEmpty()) {
        std::fprintf(stderr, "vistrek-mac: %s\n", inventory.failure.toUtf8().constData());
        return 1;
    }
    return 0;
}
