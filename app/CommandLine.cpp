/*
 * Answers --help and --version on the terminal before any window exists. Every argument is
 * scanned, -h also counts as help, and help wins when both are given. The version text lists the
 * program version, the device libraries and the remote-settings control, or the reason the control
 * was not found. The exit status is 1 when any of these is missing.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstdio>
#include <cstring>

#include "DeviceLibraries.h"
#include "RemoteParamHost.h"
#include "RemoteParamPlugin.h"
#include "vistrek_version.h"

namespace vistrek {
namespace {

// The %s is filled with the program's folder by printf.
constexpr char kHelp[] =
    "usage: vistrek [--help | --version]\n"
    "Finds the IP cameras, video servers and decoders on the LAN and applies\n"
    "maintenance to them in one window. Takes no other options.\n"
    "The device libraries (libvistrek.so, libnetclient.so) and the plugins\n"
    "folder are read from the program's own folder:\n"
    "  %s\n"
    "\n"
    "  --help     this text\n"
    "  --version  the versions of the program and of the libraries it loads\n";

// The remote-settings control's file, loaded to prove that what it needs is
// found too; empty when there is none.
QString FindRemoteSettingsControl(QString* why)
{
    // Searches the same way as RemoteParamHost but only loads the library, without creating its
    // object. It returns the first file that loads; why keeps the last failure.
    const QDir folder(RemoteParamHost::DefaultPluginFolder());
    *why = QStringLiteral("no remote settings control in %1").arg(folder.absolutePath());
    for (const QString& file : folder.entryList(QDir::Files)) {
        QPluginLoader loader(folder.absoluteFilePath(file));
        if (loader.metaData().value(QStringLiteral("IID")).toString() !=
            QLatin1String(VISTREK_REMOTE_PARAM_PLUGIN_IID))
            continue;
        if (loader.load())
            return loader.fileName();
        *why = QStringLiteral("%1 cannot be loaded: %2").arg(file, loader.errorString());
    }
    return {};
}

int PrintVersion()
{
    std::string text = "vistrek " VISTREK_VERSION "\n";
    // DescribeDeviceLibraries appends to text and returns false when it reports any library as
    // incomplete.
    bool complete =
        DescribeDeviceLibraries(QCoreApplication::applicationDirPath().toStdString(), text);
    QString why;
    const QString control = FindRemoteSettingsControl(&why);
    if (control.isEmpty())
        complete = false;
    text += (control.isEmpty() ? why : control + QStringLiteral(" remote settings control"))
                .toStdString() +
            "\n";
    std::fputs(text.c_str(), stdout);
    return complete ? 0 : 1;
}

}  // namespace

std::optional<int> AnswerInfoOptions(int argc, char** argv)
{
    bool help = false;
    bool version = false;
    // Options may appear at any position; all other arguments are ignored here.
    for (int i = 1; i < argc; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (!help && !version)
        return std::nullopt;
    // Created only for applicationDirPath; a QCoreApplication needs no display.
    QCoreApplication application(argc, argv);
    if (help) {
        std::printf(kHelp, qPrintable(QCoreApplication::applicationDirPath()));
        return 0;
    }
    return PrintVersion();
}

}  // namespace vistrek
