/*
 * Tests for the login prompt and for the main window's device commands: version info, time sync,
 * opening the web page, the MAC tool and the connected-users viewer. Each test opens the window on
 * fake devices, picks rows by checking or highlighting them, and queues one dialog script for each
 * dialog the command will open, in order. It sets results on `netClient` and then dispatches a
 * command. It then compares the recorded library calls in `calls`, the messages and opened targets
 * in `prompts`, and the status text. Scripts are used up one per dialog, so a test that dispatches
 * again queues new ones.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "ConnectedUsersDialog.h"
#include "DialogBuilder.h"
#include "LoginDialog.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

// Answers the login prompt with these credentials and OK, or with Cancel.
ScriptedPrompts::DialogScript Login(const char* user, const char* password, bool ok = true)
{
    // The pointers are captured by value, which is enough for the string literals the tests pass.
    // The script returns the dialog's own result, so whoever runs it sees the same outcome as the
    // button that was pressed.
    return [=](QDialog& dialog) {
        auto& login = static_cast<LoginDialog&>(dialog);
        login.show();
        // The fields are filled before accept or reject, so the dialog's userName and password
        // members can only pick up typed text when the dialog closes.
        res::Control<QLineEdit>(login, kLoginUserEdit)->setText(QString::fromUtf8(user));
        res::Control<QLineEdit>(login, kLoginPasswordEdit)->setText(QString::fromUtf8(password));
        if (ok)
            login.accept();
        else
            login.reject();
        return login.result();
    };
}

// A device whose type is 2, the value these tests treat as a decoder; all other fields keep their
// defaults.
FakeDevice Decoder(const char* ip)
{
    FakeDevice device;
    device.ip = ip;
    device.deviceType = 2;
    return device;
}

class Access : public MainWindowFixture {
protected:
    // Devices 192.168.1.10.. named dev0..; the last `decoders` are decoders.
    MainDialog& OpenWithServers(int servers, int decoders = 0)
    {
        std::vector<FakeDevice> devices = Devices(servers + decoders);
        for (int i = servers; i < servers + decoders; ++i)
            devices[i].deviceType = 2;
        return OpenWith(devices);
    }

    // The clock settings alone, in row order (a few devices are set at once):
    // Syn Time reads the clocks back afterwards.
    std::vector<std::string> SyncCalls() const
    {
        std::vector<std::string> sets;
        // rfind with position 0 is a prefix test: only entries that begin with the sync call's
        // name are kept.
        for (const std::string& entry : calls.Entries())
            if (entry.rfind("TELAV_ClientSyncTime", 0) == 0)
                sets.push_back(entry);
        // Sorting removes any dependence on the order in which the devices were set. Single-digit
        // names such as dev0 and dev1 sort in row order.
        std::sort(sets.begin(), sets.end());
        return sets;
    }
};

TEST(LoginDialogTest, StartsWithTheDefaultAccountAndEnterAcceptsIt)
{
    LoginDialog login;
    login.show();
    EXPECT_EQ(login.windowTitle(), "LOGIN");
    auto* user = res::Control<QLineEdit>(login, kLoginUserEdit);
    auto* password = res::Control<QLineEdit>(login, kLoginPasswordEdit);
    EXPECT_EQ(user->text(), "246135");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(user->maxLength(), 19);
    EXPECT_EQ(password->maxLength(), 19);
    // The OK button holds the focus at first, so the Return key below accepts without any edit
    // being touched.
    EXPECT_EQ(login.focusWidget(), res::FindControl(login, kOkButton));
    QTest::keyClick(login.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.userName, "246135");
    EXPECT_EQ(login.password, "246135");
}

// The expected userName member differs by outcome: an accepted dialog takes the typed "admin",
// while a rejected one keeps the default account.
TEST(LoginDialogTest, EnterInEitherEditAcceptsAndEscapeCancels)
{
    const struct {
        int edit;
        Qt::Key key;
        QDialog::DialogCode result;
        const char* userName;  // the member afterwards
    } cases[] = {
        {kLoginUserEdit, Qt::Key_Return, QDialog::Accepted, "admin"},
        {kLoginPasswordEdit, Qt::Key_Enter, QDialog::Accepted, "admin"},
        {kLoginUserEdit, Qt::Key_Escape, QDialog::Rejected, "246135"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        LoginDialog login;
        login.show();
        login.activateWindow();
        // The window must be active before the keys can reach the focused edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
        res::Control<QLineEdit>(login, kLoginUserEdit)->setText("admin");
        auto* edit = res::Control<QLineEdit>(login, c.edit);
        // Moving the focus off OK checks that the edits themselves accept on Return or Enter and
        // cancel on Escape.
        edit->setFocus(Qt::MouseFocusReason);  // the OK button loses the focus
        ASSERT_EQ(login.focusWidget(), edit);
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(login.result(), c.result);
        EXPECT_EQ(login.userName, QString::fromLatin1(c.userName));
    }
}

TEST(LoginDialogTest, CancelKeepsTheMembersWhateverWasTyped)
{
    LoginDialog login;
    login.show();
    res::Control<QLineEdit>(login, kLoginUserEdit)->setText("admin");
    res::Control<QPushButton>(login, kCancelButton)->click();
    EXPECT_EQ(login.result(), QDialog::Rejected);
    // The member stays at the default even though the edit showed "admin".
    EXPECT_EQ(login.userName, "246135");
}

TEST_F(Access, VersionInfoJoinsTheDeviceTextsAsTheyAreAndAsksWithTheTypedAccount)
{
    OpenWithServers(2);
    Highlight({1});
    // The percent signs and format-like text check that the device strings are joined verbatim and
    // never used as a format.
    std::strcpy(netClient.version.programCompileTime, "2024-01-02 %s%d");
    std::strcpy(netClient.version.programVersion, "V2.1");
    std::strcpy(netClient.version.bspCompileTime, "2023-05-06");
    std::strcpy(netClient.version.bspVersion, "BSP 1.0 100%");
    std::strcpy(netClient.webVersion.webCompileTime, "2024-03-04");
    std::strcpy(netClient.webVersion.webVersion, "WEB 3");
    prompts.dialogScripts.push_back(Login("admin", "secret"));
    window->Dispatch(kVersionInfoCommand);
    EXPECT_EQ(calls, (CallLog{
                         "TELAV_ClientGetVersion(dev1,192.168.1.11,admin,secret,5000)",
                         "TELAV_ClientGetWebVersion(dev1,192.168.1.11,admin,secret,5000)",
                     }));
    const QString versions =
        "Program compile time:2024-01-02 %s%d\n Version:V2.1"
        "\nBSP Compile time:2023-05-06\nBSP Version:BSP 1.0 100%";
    // The web lines follow the four version lines only when the web query succeeds.
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{versions + "\n Web compile time:2024-03-04\n Web version:WEB 3"});

    // Without a web version: the four lines alone. Cancel still asks, as 246135.
    prompts.messages.clear();
    calls.clear();
    // With the web result at 0, only the four program and BSP lines are shown. The cancelled login
    // below still queries, using the default account for both fields.
    netClient.webVersionResult = 0;
    prompts.dialogScripts.push_back(Login("admin", "secret", false));
    window->Dispatch(kVersionInfoCommand);
    EXPECT_EQ(calls.front(), "TELAV_ClientGetVersion(dev1,192.168.1.11,246135,246135,5000)");
    EXPECT_EQ(prompts.MessageTexts(), QStringList{versions});
}

TEST_F(Access, VersionInfoRefusesDecodersAndReportsARefusedLogin)
{
    OpenWithServers(1, 1);
    Highlight({1});
    window->Dispatch(kVersionInfoCommand);
    EXPECT_EQ(window->StatusText(),
              "Status:This device is decoder,it cannot be seen version information!");
    // A highlighted decoder is refused before any login prompt is shown.
    EXPECT_EQ(prompts.dialogsRun, 0);

    // Clearing the highlight makes the command walk the checked rows, here server dev0.
    window->TableView().clearSelection();
    Check({0});
    netClient.versionResult = 0;
    // A refused login ends the command after the error lookup, with no web version query.
    netClient.lastError = TELAV_ROM_LOGIN_REFUSED;
    prompts.dialogScripts.push_back(Login("246135", "wrong"));
    window->Dispatch(kVersionInfoCommand);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Wrong username or password!"});
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientGetVersion(dev0,192.168.1.10,246135,wrong,5000)",
                              "TELAV_ClientGetLastError()"}))
        << "no web query after a refused login";
}

TEST_F(Access, VersionInfoSaysWhyTheQueryFailed)
{
    const struct {
        int cause;
        std::vector<std::string> afterQuery;  // the calls after the failed version query
        const char* message;
    } cases[] = {
        {TELAV_ROM_LINK_FAILED,
         {"TELAV_ClientGetLastError()", "TELAV_ClientErrorText(-4)"},
         "Cannot connect to the device!"},
        {TELAV_ROM_SEND_FAILED,
         {"TELAV_ClientGetLastError()", "TELAV_ClientErrorText(-5)"},
         "Transfer failed, timed out or was cut short!"},
        // A library that cannot tell why: the words of every failure before.
        {TELAV_ROM_DONE, {"TELAV_ClientGetLastError()"}, "Wrong username or password!"},
    };
    OpenWithServers(1);
    Check({0});
    netClient.versionResult = 0;
    netClient.errorTexts = {{TELAV_ROM_LINK_FAILED, "cannot connect to the device"},
                            {TELAV_ROM_SEND_FAILED, "transfer failed, timed out or was cut short"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        // The logs are reset for every pass, and a fresh login script is queued because each
        // dispatch uses one.
        calls.clear();
        prompts.messages.clear();
        netClient.lastError = c.cause;
        prompts.dialogScripts.push_back(Login("246135", "246135"));
        window->Dispatch(kVersionInfoCommand);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, c.message);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
        std::vector<std::string> expected{
            "TELAV_ClientGetVersion(dev0,192.168.1.10,246135,246135,5000)"};
        expected.insert(expected.end(), c.afterQuery.begin(), c.afterQuery.end());
        EXPECT_EQ(calls.Entries(), expected) << "no web query after a failure";
    }
}

TEST_F(Access, SyncTimeSetsTheHighlightedServerOrEveryCheckedOne)
{
    OpenWithServers(3, 1);
    // Firing the clock timer first gives the window a current reading to compare against the clock
    // handed to the sync call.
    window->OnTimer(MainDialog::kClockTimer);
    Check({0, 1, 3});
    // The highlighted row takes precedence over the checked rows: only dev2 is set.
    Highlight({2});
    window->Dispatch(kSyncTimeCommand);
    EXPECT_EQ(
        SyncCalls(),
        (std::vector<std::string>{"TELAV_ClientSyncTime(dev2,192.168.1.12,246135,246135,5000)"}));
    ASSERT_EQ(netClient.syncedClocks.size(), 1u);
    // The comparison is bytewise, so the synced clock must equal the window's reading in every
    // field.
    EXPECT_EQ(
        std::memcmp(&netClient.syncedClocks[0], &window->CurrentClock(), sizeof(ClockReading)), 0);
    EXPECT_EQ(window->StatusText(), "Status:Synchronization time successful!");

    calls.clear();
    window->TableView().clearSelection();
    // With no highlight, the checked rows 0, 1 and 3 are walked. The decoder dev3 is skipped
    // without a call, and the status still reports success.
    window->Dispatch(kSyncTimeCommand);  // the checked walk ends on a decoder
    EXPECT_EQ(SyncCalls(), (std::vector<std::string>{
                               "TELAV_ClientSyncTime(dev0,192.168.1.10,246135,246135,5000)",
                               "TELAV_ClientSyncTime(dev1,192.168.1.11,246135,246135,5000)"}));
    EXPECT_EQ(window->StatusText(), "Status:Synchronization time successful!");

    // The second of the two sets fails, and that alone turns the status to failed.
    netClient.syncResults = {1, 0};
    window->Dispatch(kSyncTimeCommand);
    EXPECT_EQ(window->StatusText(), "Status:Synchronization time failed!");

    Highlight({3});
    calls.clear();
    window->Dispatch(kSyncTimeCommand);
    // A highlighted decoder produces no library call at all.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->StatusText(),
              "Status:This device is decoder,it cannot synchronization time!");
}

TEST_F(Access, SyncTimeOverCheckedDecodersAloneSetsNothingAndSaysSo)
{
    OpenWithServers(1, 2);
    Check({1, 2});
    // When every checked row is a decoder, nothing is called, and the status reports failure
    // instead of a refusal.
    window->Dispatch(kSyncTimeCommand);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->StatusText(), "Status:Synchronization time failed!");
}

TEST_F(Access, OpenWebAlwaysNamesThePortAndTheMacToolStartsFromTheWorkingFolder)
{
    std::vector<FakeDevice> devices = Devices(1);
    // The URL includes the port even when it is 80.
    devices[0].webPort = 80;
    devices.push_back(Decoder("192.168.1.20"));
    OpenWith(devices);
    Highlight({0});
    window->Dispatch(kOpenWebCommand);
    window->Dispatch(kMacToolCommand);
    EXPECT_EQ(prompts.opened, (std::vector<QString>{"http://192.168.1.10:80", "./vistrek-mac"}));

    window->TableView().clearSelection();
    Highlight({1});
    window->Dispatch(kOpenWebCommand);
    EXPECT_EQ(window->StatusText(), "Status:This device is decoder,it cannot open web!");
    // The refusal for a decoder opens nothing new: the count stays at the two targets from the
    // first pass.
    EXPECT_EQ(prompts.opened.size(), 2u);
}

TEST_F(Access, CheckUsersAsksForCredentialsFirstAndEndsSilentlyOnCancel)
{
    OpenWithServers(1, 1);
    Check({1});
    // Cancelling the login ends the command before any library call, leaving the status at "search
    // done!".
    prompts.dialogScripts.push_back(Login("a", "b", false));
    window->Dispatch(kCheckUsersCommand);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->StatusText(), "Status:search done!");

    prompts.dialogScripts.push_back(Login("a", "b"));
    window->Dispatch(kCheckUsersCommand);
    // Two dialogs have run, which shows the login prompt comes before the decoder is refused.
    EXPECT_EQ(prompts.dialogsRun, 2) << "the prompt comes before the decoder test";
    EXPECT_EQ(window->StatusText(), "Status:This device is decoder,it cannot check users!");
}

TEST_F(Access, CheckUsersListsEachChannelNewestFirstFromTheExtendedList)
{
    OpenWithServers(1);
    Check({0});
    netClient.channelCount = 2;
    netClient.connectIpEx.clientCount[0] = 3;
    for (int i = 0; i < 3; ++i)
        std::snprintf(netClient.connectIpEx.clients[0][i], CONNECT_CLIENT_TEXT, "10.0.0.%d", i + 1);
    // Channel 2 reports 25 clients, but the viewer shows at most 20 of them.
    netClient.connectIpEx.clientCount[1] = 25;  // more than a channel holds
    QStringList firstChannel, channels;
    int secondCount = -1;
    bool comboEnabled = false;
    QString statusWhileOpen;
    prompts.dialogScripts.push_back(Login("admin", "pw"));
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        auto& users = static_cast<ConnectedUsersDialog&>(dialog);
        statusWhileOpen = window->StatusText();
        firstChannel = users.ShownUsers();
        auto* combo = res::Control<QComboBox>(users, kUsersChannelCombo);
        comboEnabled = combo->isEnabled();
        for (int i = 0; i < combo->count(); ++i)
            channels << combo->itemText(i);
        combo->setCurrentIndex(1);
        secondCount = users.UserCount();
        // OK leaves the viewer open here, so the script returns Rejected itself to close it.
        res::Control<QPushButton>(users, kOkButton)->click();  // CUT does nothing
        EXPECT_FALSE(users.isHidden() && users.result() == QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    window->Dispatch(kCheckUsersCommand);
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientGetChannelCount(dev0,192.168.1.10,5000)",
                              "TELAV_ClientGetConnectIPEX(dev0,192.168.1.10,admin,pw,5000)"}));
    // The status is checked while the viewer is open, before the command replaces it with "Check
    // users over!".
    EXPECT_EQ(statusWhileOpen, "Status:Linking server 192.168.1.10");
    // The channel's clients are listed in reverse order of storage: the third stored address comes
    // first.
    EXPECT_EQ(firstChannel, (QStringList{"10.0.0.3", "10.0.0.2", "10.0.0.1"}));
    EXPECT_EQ(channels, (QStringList{"Channel1", "Channel2"}));
    EXPECT_TRUE(comboEnabled);
    EXPECT_EQ(secondCount, 20);
    EXPECT_EQ(window->StatusText(), "Status:Check users over!");
}

TEST_F(Access, CheckUsersFallsBackToTheOlderListAndClampsWhatDoesNotFit)
{
    OpenWithServers(1);
    Check({0});
    // A failed extended query falls back to the older list, whose entries are four address bytes
    // each, shown dotted and newest first.
    netClient.connectIpExResult = 0;
    netClient.connectIp.clientCount[0] = 2;
    const uint8_t first[4] = {192, 168, 1, 50}, second[4] = {10, 1, 2, 3};
    std::memcpy(netClient.connectIp.clients[0][0], first, 4);
    std::memcpy(netClient.connectIp.clients[0][1], second, 4);
    QStringList shown;
    bool comboEnabled = true;
    prompts.dialogScripts.push_back(Login("246135", "246135"));
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        auto& users = static_cast<ConnectedUsersDialog&>(dialog);
        shown = users.ShownUsers();
        comboEnabled = res::Control<QComboBox>(users, kUsersChannelCombo)->isEnabled();
        return int(QDialog::Rejected);
    });
    window->Dispatch(kCheckUsersCommand);
    EXPECT_EQ(calls.back(), "TELAV_ClientGetConnectIP(dev0,192.168.1.10,246135,246135,5000)");
    EXPECT_EQ(shown, (QStringList{"10.1.2.3", "192.168.1.50"}));
    // With a single channel the channel chooser is disabled.
    EXPECT_FALSE(comboEnabled) << "one channel: nothing to choose";

    // A negative count shows nobody; a channel beyond the older table too.
    netClient.connectIp.clientCount[0] = -3;
    netClient.channelCount = 20;
    int counts[2] = {-1, -1};
    prompts.dialogScripts.push_back(Login("246135", "246135"));
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        auto& users = static_cast<ConnectedUsersDialog&>(dialog);
        counts[0] = users.UserCount();
        // Index 18 selects the 19th of the 20 channels, and its count must read 0 as well.
        res::Control<QComboBox>(users, kUsersChannelCombo)->setCurrentIndex(18);
        counts[1] = users.UserCount();
        return int(QDialog::Rejected);
    });
    window->Dispatch(kCheckUsersCommand);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
}

TEST_F(Access, CheckUsersTellsWhenTheDeviceCannotBeRead)
{
    struct Case {
        int channelResult, exResult, olderResult;
        const char* message;
    } cases[] = {{0, 1, 1, "Link servr failed!"}, {1, 0, 0, "Get user IP failed!"}};
    for (const Case& c : cases) {
        // Each pass opens the window anew on one checked server.
        OpenWithServers(1);
        Check({0});
        netClient.channelCountResult = c.channelResult;
        netClient.connectIpExResult = c.exResult;
        netClient.connectIpResult = c.olderResult;
        prompts.dialogScripts.push_back(Login("246135", "246135"));
        const int runBefore = prompts.dialogsRun;
        window->Dispatch(kCheckUsersCommand);
        // Only the login dialog ran; the viewer never opened.
        EXPECT_EQ(prompts.dialogsRun, runBefore + 1) << "the viewer is not shown";
        EXPECT_EQ(prompts.MessageTexts(), QStringList{c.message});
        EXPECT_EQ(window->StatusText(), "Status:Check users over!");
    }
}

}  // namespace
}  // namespace vistrek::testing
