/*
 * Tests the remote settings command and the host that loads the hosted settings control. The
 * RemoteSet fixture opens the main window over fake servers with chosen data ports and puts a
 * RecordingControl in place of the loaded control. It scripts the login dialog, then checks what
 * LinkServer received and the status line. RemoteParamHostTest checks loading from an empty folder
 * and from the default plugin folder.
 */
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include "DialogBuilder.h"
#include "LoginDialog.h"
#include "MainWindowFixture.h"
#include "RemoteParamHost.h"

namespace vistrek::testing {
namespace {

// Stands in for the plugin's control and keeps what LinkServer was given.
class RecordingControl : public QWidget {
    Q_OBJECT
public:
    QStringList calls;
    int result = 1;
    // Q_INVOKABLE makes this callable by name through Qt's meta-object system. Each call is stored
    // as one comma-joined line, and `result` is what the call returns, 1 by default.
    Q_INVOKABLE int LinkServer(const QString& serverName, const QString& ip, qint16 dataPort,
                               const QString& userName, const QString& password)
    {
        calls << QStringList{serverName, ip, QString::number(dataPort), userName, password}.join(
            ',');
        return result;
    }
};

ScriptedPrompts::DialogScript Login(bool ok)
{
    return [ok](QDialog& dialog) {
        // Only the user is typed. The password edit keeps its prefilled text, which the first test
        // sees arrive as 246135.
        res::Control<QLineEdit>(dialog, kLoginUserEdit)->setText("admin");
        ok ? dialog.accept() : dialog.reject();
        return dialog.result();
    };
}

class RemoteSet : public MainWindowFixture {
protected:
    RecordingControl* control = nullptr;

    void OpenWithPorts(std::vector<int> dataPorts, int decoderAt = -1)
    {
        std::vector<FakeDevice> devices = Devices(int(dataPorts.size()));
        for (std::size_t i = 0; i < dataPorts.size(); ++i)
            devices[i].dataPort = dataPorts[i];
        if (decoderAt >= 0)
            devices[decoderAt].deviceType = 2;
        OpenWith(devices);
        control = new RecordingControl;
        // This replaces the hosted control, so LinkServer calls land in `calls`.
        window->RemoteParamControl().Adopt(control);
    }
};

TEST_F(RemoteSet, HandsTheHighlightedServerToTheControlWithThePortAsSigned16Bits)
{
    OpenWithPorts({8000, 40000});
    // Row 0 is checked but row 1 is highlighted, and the call goes to the highlighted row.
    Check({0});
    Highlight({1});
    prompts.dialogScripts.push_back(Login(true));
    window->Dispatch(kRemoteSetCommand);
    // Port 40000 does not fit a signed 16-bit value and arrives as 40000 - 65536 = -25536.
    EXPECT_EQ(control->calls, QStringList{"dev1,192.168.1.11,-25536,admin,246135"});
    EXPECT_EQ(window->StatusText(), "Status:Link server 192.168.1.11 successful");

    // A zero return shows as a failure in the status line.
    control->result = 0;
    prompts.dialogScripts.push_back(Login(true));
    window->Dispatch(kRemoteSetCommand);
    EXPECT_EQ(window->StatusText(), "Status:Link server 192.168.1.11 failed");
}

TEST_F(RemoteSet, CancelEndsSilentlyAndDecodersAreRefusedAfterTheLogin)
{
    OpenWithPorts({8000, 8000}, 1);
    Check({1});
    prompts.dialogScripts.push_back(Login(false));
    window->Dispatch(kRemoteSetCommand);
    // Cancelling the login leaves the status from the search unchanged.
    EXPECT_EQ(window->StatusText(), "Status:search done!");

    prompts.dialogScripts.push_back(Login(true));
    window->Dispatch(kRemoteSetCommand);
    // The login is answered before the decoder is refused, and the control is never called.
    EXPECT_EQ(window->StatusText(), "Status:This device is decoder,it cannot set!");
    EXPECT_TRUE(control->calls.isEmpty());
}

TEST(RemoteParamHostTest, FindsTheControlByItsIdentifierOrSaysWhyNot)
{
    QWidget placeholder;
    QTemporaryDir empty;
    RemoteParamHost nothing(placeholder, empty.path());
    QString why;
    // An empty folder gives no control, plus a reason; LinkServer then returns an empty optional
    // instead of a result.
    EXPECT_FALSE(nothing.EnsureControl(&why));
    EXPECT_TRUE(why.startsWith("No remote settings control in")) << why.toStdString();
    EXPECT_FALSE(nothing.LinkServer("a", "1.2.3.4", 1, "u", "p").has_value());

    // This needs the control in the default plugin folder. It is created exactly once, as a hidden
    // child of the placeholder.
    RemoteParamHost real(placeholder, RemoteParamHost::DefaultPluginFolder());
    ASSERT_TRUE(real.EnsureControl(&why)) << why.toStdString();
    ASSERT_EQ(placeholder.findChildren<QWidget*>("remoteSettingsControl").size(), 1);
    EXPECT_TRUE(placeholder.findChild<QWidget*>("remoteSettingsControl")->isHidden());
}

}  // namespace
}  // namespace vistrek::testing

#include "RemoteSetTest.moc"
