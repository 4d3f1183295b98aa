// Device access commands through the window against simulated devices:
// what the user reads is what the devices hold.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include "ConnectedUsersDialog.h"
#include "DialogBuilder.h"
#include "EndToEndFixture.h"
#include "LoginDialog.h"

namespace vistrek::testing {
namespace {

// The simulated devices. The defaults line gives every device its mask, gateway, web port and data
// port unless the device sets its own. Runtime is in seconds, so 86400 shows as one day and 60 as
// one minute. The second device serves its page on 8080, and clients maps channel numbers to
// client IPs. The fourth device has no web version and only the older client list. The fifth wants
// credentials of its own.
const char* const kFleet =
    "defaults mask=255.255.255.0 gw=192.168.1.1 web=80 data=8000\n"
    "mac=00:56:54:00:00:01 ip=192.168.1.10 name=\"Gate camera\" channels=1 runtime=86400"
    " program=V1.2.0 program_time=\"2014-02-10 08:30:00\" osd=GATE\n"
    "mac=00:56:54:00:00:02 ip=192.168.1.12 name=\"Yard server\" channels=4 web=8080"
    " clients=\"2:192.168.1.2,192.168.1.31;4:192.168.1.32\"\n"
    "mac=00:56:54:00:00:03 ip=192.168.1.20 name=\"Wall decoder\" type=decoder runtime=60\n"
    "mac=00:56:54:00:00:04 ip=192.168.1.30 name=\"Old camera\" web_version=none client_list=old"
    " clients=\"1:192.168.1.2\"\n"
    "mac=00:56:54:00:00:05 ip=192.168.1.40 name=\"Locked camera\" user=admin password=s3cret\n";

// A dialog script that accepts the dialog and returns its result, so the prompts' next dialog ends
// as if OK were pressed.
ScriptedPrompts::DialogScript PressOk()
{
    return [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
}

class AccessEndToEnd : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        // Stops before opening the window when the fixture has marked the test as skipped.
        if (IsSkipped())
            return;
        Open(kFleet);
        // All five devices must answer the first search before any command runs.
        ASSERT_EQ(SearchLabels().size(), 5);
    }

    void CheckRows(std::initializer_list<const char*> ips)
    {
        // Ticks each row's box through the table model, finding the row by its IP.
        for (const char* ip : ips)
            window_->Table().SetChecked(RowOf(ip), true);
    }

    QString StatusLine() { return res::Control<QLabel>(*window_, kStatusControl)->text(); }
};

// The page a browser would get from this address, or the empty text.
std::string FetchPage(const QUrl& url)
{
    // Sends a plain HTTP/1.0 GET over a socket. The server closes the connection after the reply,
    // so reading until recv gives 0 collects the whole page.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    // A five-second receive timeout keeps a silent server from blocking the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(url.port()));
    inet_pton(AF_INET, url.host().toLatin1().constData(), &address.sin_addr);
    std::string page;
    // If the connection fails, the page stays empty.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed peer into an error, instead of a SIGPIPE that
        // would end the test process.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            page.append(buffer, std::size_t(n));
    }
    close(fd);
    return page;
}

TEST_F(AccessEndToEnd, VersionInfoShowsWhatTheDeviceReports)
{
    Highlight(RowOf("192.168.1.10"));
    prompts_.dialogScripts.push_back(PressOk());
    window_->Dispatch(kVersionInfoCommand);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const QString text = prompts_.messages[0].text;
    EXPECT_TRUE(text.startsWith("Program compile time:2014-02-10 08:30:00\n Version:V1.2.0\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n Web version:WEB 1.0.0")) << text.toStdString();

    Highlight(RowOf("192.168.1.30"));  // no web version: four lines
    prompts_.dialogScripts.push_back(PressOk());
    window_->Dispatch(kVersionInfoCommand);
    // Four lines have three line breaks between them.
    EXPECT_EQ(prompts_.messages.back().text.count('\n'), 3)
        << prompts_.messages.back().text.toStdString();

    Highlight(RowOf("192.168.1.40"));  // other credentials
    prompts_.dialogScripts.push_back(PressOk());
    window_->Dispatch(kVersionInfoCommand);
    EXPECT_EQ(prompts_.messages.back().text, "Wrong username or password!");
}

TEST_F(AccessEndToEnd, RunTimeFillsTheColumnForCheckedServersAndDecoders)
{
    CheckRows({"192.168.1.10", "192.168.1.20"});
    QString statusWhileAsking;
    // This runs only when the event loop turns during the dispatch, so it catches the status shown
    // while the devices are being asked.
    QTimer::singleShot(0, [&] { statusWhileAsking = StatusLine(); });
    window_->Dispatch(kRunTimeCommand);
    EXPECT_EQ(statusWhileAsking, "Getting device running time...")
        << "the window's thread goes on handling its events while the devices are asked";
    EXPECT_TRUE(window_->Table()
                    .Cell(RowOf("192.168.1.10"), DeviceTableModel::kRunTimeColumn)
                    .startsWith("1 DAYS 0 HOURS 0 MINUTES"));
    EXPECT_TRUE(window_->Table()
                    .Cell(RowOf("192.168.1.20"), DeviceTableModel::kRunTimeColumn)
                    .startsWith("0 DAYS 0 HOURS 1 MINUTES"));
    EXPECT_EQ(window_->Table().Cell(RowOf("192.168.1.12"), DeviceTableModel::kRunTimeColumn), "")
        << "not checked";
    EXPECT_EQ(StatusLine(), "Get device running time successful!");

    simulator_->stop();  // nobody answers now
    window_->Dispatch(kRunTimeCommand);
    // A failed ask leaves the column empty again.
    EXPECT_EQ(window_->Table().Cell(RowOf("192.168.1.10"), DeviceTableModel::kRunTimeColumn), "");
    EXPECT_EQ(StatusLine(), "Get device running time failed!");
}

TEST_F(AccessEndToEnd, SyncTimeSetsEveryCheckedServerToThePcClock)
{
    // Fires the clock timer by hand so that CurrentClock holds the reading sent to the devices;
    // the expected log entry is built from that reading.
    window_->OnTimer(MainDialog::kClockTimer);
    const ClockReading& clock = window_->CurrentClock();
    char expected[64];
    std::snprintf(expected, sizeof expected, "clock=%04d-%02u-%02u_%02u:%02u:%02u", clock.year,
                  clock.month, clock.day, clock.hour, clock.minute, clock.second);
    CheckRows({"192.168.1.10", "192.168.1.12", "192.168.1.20"});
    window_->Dispatch(kSyncTimeCommand);
    EXPECT_EQ(window_->StatusText(), "Status:Synchronization time successful!");
    // Two entries are expected: the gate camera and the yard server are servers, while the wall
    // decoder is checked but skipped.
    EXPECT_TRUE(simulator_->waitForLogCount(std::string("SYNC_TIME ok"), 2));
    EXPECT_EQ(simulator_->countLog(expected), 2) << expected;
    EXPECT_EQ(simulator_->countLog("192.168.1.20 tcp:8000 SYNC_TIME"), 0) << "decoders are skipped";
}

TEST_F(AccessEndToEnd, OpenWebOpensThePageTheDeviceServes)
{
    Highlight(RowOf("192.168.1.12"));
    window_->Dispatch(kOpenWebCommand);
    // The URL takes the device's web port from the fleet, 8080 rather than the default 80.
    ASSERT_EQ(prompts_.opened, (std::vector<QString>{"http://192.168.1.12:8080"}));
    const std::string page = FetchPage(QUrl(prompts_.opened[0]));
    // rfind from position 0 can match only at the start, so this checks that the reply begins with
    // the status line.
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK", 0), 0u) << page;
    EXPECT_NE(page.find("Yard server"), std::string::npos);
}

TEST_F(AccessEndToEnd, CheckUsersListsEachChannelOfTheDevice)
{
    struct Case {
        const char* ip;
        int channel;
        QStringList users;
        const char* listQuery;
    } cases[] = {
        {"192.168.1.12", 1, {"192.168.1.31", "192.168.1.2"}, "GET_CONNECT_IP_EX ok"},
        {"192.168.1.30", 0, {"192.168.1.2"}, "GET_CONNECT_IP ok"},
    };
    // The combo index picks the channel. The expected users are those the fleet lists for that
    // device, and the log shows which list query the device answered.
    for (const Case& c : cases) {
        Highlight(RowOf(c.ip));
        QStringList shown;
        // The two scripts are used in order. The first dialog is accepted. The second is the users
        // dialog, which picks the channel, reads the list and is closed as rejected.
        prompts_.dialogScripts.push_back(PressOk());
        prompts_.dialogScripts.push_back([&](QDialog& dialog) {
            auto& users = static_cast<ConnectedUsersDialog&>(dialog);
            res::Control<QComboBox>(users, kUsersChannelCombo)->setCurrentIndex(c.channel);
            shown = users.ShownUsers();
            return int(QDialog::Rejected);
        });
        window_->Dispatch(kCheckUsersCommand);
        EXPECT_EQ(shown, c.users) << c.ip;
        EXPECT_EQ(window_->StatusText(), "Status:Check users over!");
        EXPECT_GE(simulator_->countLog(std::string(c.ip) + " tcp:8000 " + c.listQuery), 1) << c.ip;
    }
}

// Works in the remote-settings window once it is up: `edit` fills it in,
// then it is closed. Gives up, closing whatever is open, after a bound.
class SettingsWindowDriver {
public:
    // The timer starts here, so the driver must exist before the command opens the settings window
    // and waits in it.
    explicit SettingsWindowDriver(std::function<void(QDialog&)> edit) : edit_(std::move(edit))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    bool Done() const { return done_; }

private:
    void Poll()
    {
        // On each 10 ms tick, looks among the top-level widgets for a visible dialog named
        // remoteSettingsWindow.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QDialog*>(top);
            if (!window || !window->isVisible() ||
                window->objectName() != QLatin1String("remoteSettingsWindow"))
                continue;
            // The timer is stopped before editing, so a later tick cannot start a second edit
            // while edit_ runs.
            timer_.stop();
            edit_(*window);
            done_ = true;
            window->findChild<QPushButton*>("closeButton")->click();
            return;
        }
        // After 1000 ticks, about ten seconds, the driver gives up with done_ still false.
        if (++ticks_ > 1000)
            timer_.stop();
    }

    std::function<void(QDialog&)> edit_;
    QTimer timer_;
    int ticks_ = 0;
    bool done_ = false;
};

TEST_F(AccessEndToEnd, RemoteSettingsChangedThroughTheControlStayOnTheDevice)
{
    Highlight(RowOf("192.168.1.10"));
    QString savedNote;
    {
        prompts_.dialogScripts.push_back(PressOk());
        SettingsWindowDriver driver([&](QDialog& window) {
            EXPECT_EQ(window.findChild<QLineEdit*>("osdEdit")->text(), "GATE");
            window.findChild<QLineEdit*>("osdEdit")->setText("NORTH GATE");
            window.findChild<QSpinBox*>("bitrateSpin")->setValue(4096);
            window.findChild<QComboBox*>("resolutionCombo")->setCurrentIndex(2);
            window.findChild<QPushButton*>("applyButton")->click();
            // The note is read right after apply, so it shows the device's answer to the save.
            savedNote = window.findChild<QLabel*>("statusLabel")->text();
        });
        window_->Dispatch(kRemoteSetCommand);
        ASSERT_TRUE(driver.Done()) << prompts_.MessageTexts().join(' ').toStdString();
    }
    EXPECT_EQ(savedNote, "Settings saved on the device.");
    EXPECT_EQ(window_->StatusText(), "Status:Link server 192.168.1.10 successful");

    QString osd;
    // Opening the window again reads the settings back from the device, which shows whether the
    // changes were kept.
    int bitrate = 0, resolution = -1;
    prompts_.dialogScripts.push_back(PressOk());
    SettingsWindowDriver reader([&](QDialog& window) {
        osd = window.findChild<QLineEdit*>("osdEdit")->text();
        bitrate = window.findChild<QSpinBox*>("bitrateSpin")->value();
        resolution = window.findChild<QComboBox*>("resolutionCombo")->currentIndex();
    });
    window_->Dispatch(kRemoteSetCommand);
    EXPECT_EQ(osd, "NORTH GATE");
    EXPECT_EQ(bitrate, 4096);
    EXPECT_EQ(resolution, 2);

    Highlight(RowOf("192.168.1.40"));  // the control cannot log in
    prompts_.dialogScripts.push_back(PressOk());
    // No driver is made here; the test reads only the status line.
    window_->Dispatch(kRemoteSetCommand);
    EXPECT_EQ(window_->StatusText(), "Status:Link server 192.168.1.40 failed");
}

TEST_F(AccessEndToEnd, MacToolListsEveryDeviceAsCsv)
{
    QProcess tool;
    // The MAC tool is started from the test binary's folder with --wait 1000.
    tool.start(QCoreApplication::applicationDirPath() + "/vistrek-mac", {"--wait", "1000"});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Six lines are expected: the header and one line per device of the fleet, each with an empty
    // flags column.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "ip,mac,name,type,flags");
    EXPECT_TRUE(lines.contains("192.168.1.20,00-56-54-00-00-03,Wall decoder,DECODER,"));
    EXPECT_TRUE(lines.contains("192.168.1.30,00-56-54-00-00-04,Old camera,SERVER,"))
        << "every device, once, and nothing flagged";
}

}  // namespace
}  // namespace vistrek::testing
