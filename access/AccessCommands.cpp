#include "AccessCommands.h"

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <cstring>

#include "BlockingCall.h"
#include "ClockCheck.h"
#include "CommandContext.h"
#include "ConnectedUsersDialog.h"
#include "ControlIds.h"
#include "DeviceDefaults.h"
#include "DeviceLibraries.h"
#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "LoginDialog.h"
#include "Prompts.h"
#include "RemoteParamHost.h"
#include "RowPicking.h"
#include "RunTimeQuery.h"

namespace vistrek {
namespace {

// The texts of these commands, translated in one context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(vistrek::AccessCommands)
};

// The program's name of the sibling tool, started from the working folder.
constexpr char kMacToolPath[] = "./vistrek-mac";

// Credentials as they travel: 20-byte fields, cut at a character boundary.
struct Credentials {
    char userName[20] = {};
    char password[20] = {};
};

Credentials CredentialsOf(const LoginDialog& login)
{
    Credentials credentials;
    CopyText(credentials.userName,
             CutUtf8(login.userName.toUtf8(), sizeof credentials.userName - 1).constData());
    CopyText(credentials.password,
             CutUtf8(login.password.toUtf8(), sizeof credentials.password - 1).constData());
    return credentials;
}

void ShowPlainMessage(CommandContext& context, const QString& text)
{
    context.prompts.ShowMessage(context.owner, text, Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

// The record of the single row a command works on, or null when it ends.
const DeviceRecord* PickOneDevice(CommandContext& context, int command)
{
    const std::vector<int> rows = PickRowsForCommand(context, command);
    return rows.empty() ? nullptr : context.table.Record(rows.front());
}

// Check users and Remote set: the row is picked, the credentials asked for
// (anything but OK ends the command), then decoders are refused. Null when the
// command ends here.
const DeviceRecord* LogInToOneServer(CommandContext& context, int command, LoginDialog& login,
                                     const QString& decoderStatus)
{
    const DeviceRecord* record = PickOneDevice(context, command);
    if (!record || context.prompts.RunDialog(login) != QDialog::Accepted)
        return nullptr;
    if (!IsServer(*record)) {
        context.setStatus(decoderStatus);
        return nullptr;
    }
    return record;
}

// Why the version query failed, asked on the thread that made it (the cause
// is kept per thread). A refused login keeps its words; any other cause is the
// library's own text as a sentence. A library that cannot tell (0) gets the
// words every failure had before it could.
QString VersionFailureText(NetClientApi& netClient)
{
    const int cause = netClient.LastError();
    if (cause == TELAV_ROM_LOGIN_REFUSED || cause == TELAV_ROM_DONE)
        return Text::tr("Wrong username or password!");
    QString text = QString::fromUtf8(netClient.ErrorText(cause));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + u'!';
}

// A text field the device filled, shown as it is.
QString DeviceText(const char* field, std::size_t size)
{
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

}  // namespace

void ShowVersionInfo(CommandContext& context)
{
    // One record for the whole run, never cleared: the library fills it.
    static VersionRecord version{};
    const DeviceRecord* record = PickOneDevice(context, kVersionInfoCommand);
    if (!record)
        return;
    if (!IsServer(*record)) {
        context.setStatus(
            Text::tr("Status:This device is decoder,it cannot be seen version information!"));
        return;
    }
    LoginDialog login;
    context.prompts.RunDialog(login);  // after Cancel the preset account is used
    const Credentials credentials = CredentialsOf(login);
    WebVersionRecord web{};
    if (!context.netClient.GetVersion(record->serverName, record->ip, credentials.userName,
                                      credentials.password, &version, record->dataPort)) {
        ShowPlainMessage(context, VersionFailureText(context.netClient));
        return;
    }
    QString text = Text::tr("Program compile time:") +
                   DeviceText(version.programCompileTime, sizeof version.programCompileTime) +
                   Text::tr("\n Version:") +
                   DeviceText(version.programVersion, sizeof version.programVersion) +
                   Text::tr("\nBSP Compile time:") +
                   DeviceText(version.bspCompileTime, sizeof version.bspCompileTime) +
                   Text::tr("\nBSP Version:") +
                   DeviceText(version.bspVersion, sizeof version.bspVersion);
    if (context.netClient.GetWebVersion(record->serverName, record->ip, credentials.userName,
                                        credentials.password, &web, record->dataPort))
        text += Text::tr("\n Web compile time:") +
                DeviceText(web.webCompileTime, sizeof web.webCompileTime) +
                Text::tr("\n Web version:") + DeviceText(web.webVersion, sizeof web.webVersion);
    ShowPlainMessage(context, text);
}

void SyncTime(CommandContext& context, const Clock& pcClock)
{
    const QString decoderText =
        Text::tr("Status:This device is decoder,it cannot synchronization time!");
    const std::vector<int> rows = PickRowsForCommand(context, kSyncTimeCommand);
    if (rows.empty())
        return;
    const bool single = FirstHighlightedRow(context.selection).has_value();
    std::vector<int> servers;
    for (int row : rows) {
        const DeviceRecord* record = context.table.Record(row);
        if (!record)
            continue;
        if (!IsServer(*record)) {
            context.setStatus(decoderText);
            if (single)
                return;
            continue;
        }
        servers.push_back(row);
    }
    // Success only when every server took the time, and there was one: a walk
    // over decoders alone set nothing. A device may answer a set it did not
    // take, so each clock is read back too.
    const bool allSet = !servers.empty() && SetAndCheckClocks(context, pcClock, servers);
    context.setStatus(allSet ? Text::tr("Status:Synchronization time successful!")
                             : Text::tr("Status:Synchronization time failed!"));
}

void OpenWeb(CommandContext& context)
{
    const DeviceRecord* record = PickOneDevice(context, kOpenWebCommand);
    if (!record)
        return;
    if (!IsServer(*record)) {
        context.setStatus(Text::tr("Status:This device is decoder,it cannot open web!"));
        return;
    }
    context.prompts.OpenWithDesktop(
        QStringLiteral("http://%1:%2").arg(QString::fromLatin1(record->ip)).arg(record->webPort));
}

void StartMacTool(CommandContext& context)
{
    context.prompts.OpenWithDesktop(QString::fromLatin1(kMacToolPath));
}

void CheckUsers(CommandContext& context)
{
    LoginDialog login;
    const DeviceRecord* record =
        LogInToOneServer(context, kCheckUsersCommand, login,
                         Text::tr("Status:This device is decoder,it cannot check users!"));
    if (!record)
        return;
    context.setStatus(Text::tr("Status:Linking server %1").arg(QString::fromLatin1(record->ip)));
    const Credentials credentials = CredentialsOf(login);
    ConnectedUsersDialog users(context.netClient, context.prompts, context.owner);
    CopyText(users.serverName,
             CutUtf8(QByteArray(record->serverName), sizeof users.serverName - 1).constData());
    CopyText(users.ip, record->ip);
    CopyText(users.userName, credentials.userName);
    CopyText(users.password, credentials.password);
    users.dataPort = record->dataPort;
    if (users.OnInitDialog())
        context.prompts.RunDialog(users);
    context.setStatus(Text::tr("Status:Check users over!"));
}

void RemoteSet(CommandContext& context, RemoteParamHost& control)
{
    LoginDialog login;
    const DeviceRecord* record =
        LogInToOneServer(context, kRemoteSetCommand, login,
                         Text::tr("Status:This device is decoder,it cannot set!"));
    if (!record)
        return;
    QString why;
    if (!control.EnsureControl(&why)) {
        ShowPlainMessage(context, why);
        return;
    }
    const QString ip = QString::fromLatin1(record->ip);
    context.setStatus(Text::tr("Status:Linking server %1").arg(ip));
    const Credentials credentials = CredentialsOf(login);
    const std::optional<int> linked =
        control.LinkServer(record->serverName, record->ip, record->dataPort, credentials.userName,
                           credentials.password);
    context.setStatus(linked.value_or(0) ? Text::tr("Status:Link server %1 successful").arg(ip)
                                         : Text::tr("Status:Link server %1 failed").arg(ip));
}

void QueryRunTime(CommandContext& context)
{
    const std::vector<int> rows = PickRowsForCommand(context, kRunTimeCommand);
    if (rows.empty())
        return;
    context.showOnStatusLine(Text::tr("Getting device running time..."));
    std::vector<std::string> ips;
    for (int row : rows) {
        const DeviceRecord* record = context.table.Record(row);
        ips.push_back(record ? record->ip : "");
    }
    // Off the window's thread, which meanwhile paints but takes no input, as
    // during a search. Without a thread to ask on, nobody was asked.
    std::vector<std::optional<int32_t>> runTimes(rows.size());
    RunBlockingCall([&] {
        runTimes = QueryRunTimes(ips);
        return 1;
    });
    bool allAsked = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        allAsked &= runTimes[i].has_value();
        context.table.SetCell(rows[i], DeviceTableModel::kRunTimeColumn,
                              FormatRunTime(runTimes[i].value_or(0)));
    }
    // Success only when every device could be asked; a device that answered
    // without a run time was still asked.
    context.showOnStatusLine(allAsked ? Text::tr("Get device running time successful!")
                                      : Text::tr("Get device running time failed!"));
}

}  // namespace vistrek
