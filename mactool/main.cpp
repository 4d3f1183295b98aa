// vistrek-mac: lists the devices on the LAN for scripts. Started by the main
// window's MAC tool command or from a shell.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "DeviceLibraries.h"
#include "Inventory.h"
#include "vistrek_version.h"

namespace {

// Printed alone on a wrong option, and before the help text for --help.
constexpr char kUsage[] = "usage: vistrek-mac [--json] [--raw] [--wait MS] | --help | --version\n";

constexpr char kHelp[] =
    "Searches the LAN like Vistrek's Search and prints one line per device\n"
    "answer (IP, MAC, name, type, flags) as CSV, or as JSON with --json.\n"
    "A device answering both protocol dialects from one MAC and IP is one line.\n"
    "flags names what needs a look: mac-at-several-ips (the MAC answered from\n"
    "more than one IP) and ip-with-several-macs (more than one MAC answered\n"
    "from the IP).\n"
    "\n"
    "  --json      JSON instead of CSV\n"
    "  --raw       CSV cells as the devices sent them; by default a cell that\n"
    "              starts with = + - @, a tab or a carriage return gets a\n"
    "              leading apostrophe, so a spreadsheet does not run it\n"
    "  --wait MS   how long the search listens for answers (default 2000)\n"
    "  --help      this text\n"
    "  --version   the versions of the tool and of the device libraries\n"
    "\n"
    "The device libraries are read from the tool's own folder. Exit status: 0\n"
    "when both searches ran, 1 when one failed or the libraries are missing,\n"
    "2 for a wrong option.\n";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    bool json = false;
    // CSV cells are defused unless --raw is given.
    vistrek::CsvCells cells = vistrek::CsvCells::Defused;
    int waitMs = 2000;
    // mid(1) drops the program name.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        bool ok = true;
        // --help and --version end the run at once, whatever arguments follow them.
        if (arguments[i] == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arguments[i] == QLatin1String("--version")) {
            std::string text = "vistrek-mac " VISTREK_VERSION "\n";
            // The library description is added to text, which is printed whether or not binding
            // worked; only the exit status shows a failure.
            const bool bound = vistrek::DescribeDeviceLibraries(folder, text);
            std::fputs(text.c_str(), stdout);
            return bound ? 0 : 1;
        }
        if (arguments[i] == QLatin1String("--json"))
            json = true;
        else if (arguments[i] == QLatin1String("--raw"))
            cells = vistrek::CsvCells::Raw;
        else if (arguments[i] == QLatin1String("--wait") && i + 1 < arguments.size())
            waitMs = arguments[++i].toInt(&ok);
        else
            ok = false;
        // A zero or negative wait is also a wrong option: --wait 0 exits with status 2.
        if (!ok || waitMs <= 0) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // The libraries are bound only after every option has parsed, so a wrong option gives 2 even
    // when the libraries are missing.
    vistrek::BindResult bound = vistrek::BindDeviceLibraries(folder);
    if (!bound.ok()) {
        std::fprintf(stderr, "vistrek-mac: %s\n", bound.error.c_str());
        return 1;
    }
    vistrek::DiscoveryApi& discovery = *bound.libraries.discovery;
    discovery.Init();
    const vistrek::Inventory inventory =
        vistrek::SearchInventory(discovery, waitMs, std::max(1, waitMs / 2));
    discovery.Cleanup();
    const QString text = json ? vistrek::InventoryJson(inventory.devices)
                              : vistrek::InventoryCsv(inventory.devices, cells);
    // Devices are printed even when a search failed; the failure then goes to stderr with status
    // 1.
    std::fputs(text.toUtf8().constData(), stdout);
    if (!inventory.failure.isEmpty()) {
        std::fprintf(stderr, "vistrek-mac: %s\n", inventory.failure.toUtf8().constData());
        return 1;
    }
    return 0;
}
