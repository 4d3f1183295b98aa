/*
 * Tests the main window's Modify command, which opens the net-parameter dialog for one device row.
 * Each test queues a script on prompts.dialogScripts before calling Dispatch; the window runs that
 * script in place of a real user when the dialog opens. The fixture logs every library call as
 * text in calls, so a test can check the exact VISTREK_ModifyNetParam arguments, the status line
 * and the row's DeviceRecord. A refused value keeps the dialog open, shows a message and moves
 * focus to the faulty edit. Cancel and library failures leave the record as the search found it.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogBuilder.h"
#include "MainWindowFixture.h"
#include "NetParamDialog.h"

namespace vistrek::testing {
namespace {

using Modify = MainWindowFixture;

// Looks up an edit by its resource id, for the many edit reads and writes below.
QLineEdit* EditOf(QDialog& dialog, int id)
{
    return res::Control<QLineEdit>(dialog, id);
}

// A dialog script that types into edits and presses OK; the result is what the
// dialog ended with (a refused OK leaves it open, i.e. not accepted).
ScriptedPrompts::DialogScript TypeAndPressOk(std::vector<std::pair<int, QString>> typing)
{
    // typing is captured by value because the script runs later, inside Dispatch, after
    // TypeAndPressOk has returned.
    return [typing](QDialog& dialog) {
        for (const auto& [id, text] : typing)
            EditOf(dialog, id)->setText(text);
        res::Control<QPushButton>(dialog, kOkButton)->click();
        return dialog.result();
    };
}

// Reads every label, both buttons and every edit, then rejects, so one list covers the dialog's
// texts and the row's values.
TEST_F(Modify, OpensWithTheRowsValuesAndEnglishTexts)
{
    OpenWith(Devices(1));
    Highlight({0});
    QStringList shown;
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        shown << dialog.windowTitle();
        for (int id :
             {kNetServerNameLabel, kNetIpLabel, kNetMaskLabel, kNetGatewayLabel, kNetMulticastLabel,
              kNetWebPortLabel, kNetDataPortLabel, kNetMulticastPortLabel})
            shown << res::Control<QLabel>(dialog, id)->text();
        // Ids 1 and 2 are the dialog's two push buttons; the expected list shows their captions in
        // that order.
        for (int id : {1, 2})
            shown << res::Control<QPushButton>(dialog, id)->text();
        // The DNS edit has no label in the list above; in the fixture's device its value equals
        // the gateway.
        for (int id :
             {kNetServerNameEdit, kNetIpEdit, kNetMaskEdit, kNetGatewayEdit, kNetMulticastEdit,
              kNetDnsEdit, kNetWebPortEdit, kNetDataPortEdit, kNetMulticastPortEdit})
            shown << EditOf(dialog, id)->text();
        // Rejecting without pressing OK is what leaves calls empty.
        return int(QDialog::Rejected);
    });
    window->Dispatch(kModifyCommand);
    EXPECT_EQ(shown,
              (QStringList{
                  "Modify net param", "Servername:", "IP:",          "Netmask:",      "Gateway:",
                  "Multi IP:",        "WEB port:",   "Local port:",  "Multi port:",   "OK",
                  "CANCLE",           "dev0",        "192.168.1.10", "255.255.255.0", "192.168.1.1",
                  "234.5.6.7",        "192.168.1.1", "80",           "5000",          "6000"}));
    EXPECT_TRUE(calls.empty()) << "cancel sends nothing";
}

TEST_F(Modify, WritesTheEditedValuesInOrderAndKeepsThemInTheRecord)
{
    OpenWith(Devices(1));
    Highlight({0});
    prompts.dialogScripts.push_back(TypeAndPressOk({{kNetServerNameEdit, "lobby"},
                                                    {kNetIpEdit, "192.168.1.77"},
                                                    {kNetGatewayEdit, ""},
                                                    {kNetWebPortEdit, "8080"},
                                                    {kNetMulticastPortEdit, "0"}}));
    window->Dispatch(kModifyCommand);
    // Arguments run MAC, name, IP, mask, gateway, multicast IP, DNS, web, data and multicast port,
    // then a trailing 0. Untouched fields keep the row's values, and the cleared gateway is sent
    // as an empty field.
    EXPECT_EQ(calls, CallLog{"VISTREK_ModifyNetParam(00-11-22-33-44-00,lobby,192.168.1.77,"
                             "255.255.255.0,,234.5.6.7,192.168.1.1,8080,5000,0,0)"});
    EXPECT_EQ(window->StatusText(), "Status:modify done!");
    const DeviceRecord& record = *window->Table().Record(0);
    EXPECT_STREQ(record.ip, "192.168.1.77");
    EXPECT_EQ(record.webPort, 8080);
    // The row shows the search's values until the next search.
    EXPECT_EQ(window->Table().Cell(0, DeviceTableModel::kIpColumn), "192.168.1.10");

    // The dialog is filled from the record, not from the cell, so reopening shows the IP that was
    // sent.
    QString reopened;
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        reopened = EditOf(dialog, kNetIpEdit)->text();
        return int(QDialog::Rejected);
    });
    window->Dispatch(kModifyCommand);
    EXPECT_EQ(reopened, "192.168.1.77");
}

TEST_F(Modify, CutsTheServerNameToItsRoomAtACharacterBoundary)
{
    // The stored name holds at most 39 bytes. Forty-five x's are cut to 39. Thirty-eight a's plus
    // a three-byte UTF-8 character would need 41 bytes, so the whole character is dropped and 38
    // bytes remain.
    const struct {
        QString typed;
        std::string stored;
    } cases[] = {
        {QString(45, 'x'), std::string(39, 'x')},
        {QString(38, 'a') + QString::fromUtf8("门"), std::string(38, 'a')},  // 3 bytes don't fit
    };
    for (const auto& c : cases) {
        OpenWith(Devices(1));
        Highlight({0});
        prompts.dialogScripts.push_back(TypeAndPressOk({{kNetServerNameEdit, c.typed}}));
        window->Dispatch(kModifyCommand);
        EXPECT_EQ(std::string(window->Table().Record(0)->serverName), c.stored);
    }
}

// One bad value: the edit it is typed into and the message the dialog must show.
struct Refusal {
    int edit;
    const char* typed;
    const char* message;
};

const Refusal kRefusals[] = {
    {kNetIpEdit, "", "Please enter a valid IP address!"},
    {kNetIpEdit, "192.168.1", "Please enter a valid IP address!"},
    {kNetIpEdit, "192.168.1.300", "Please enter a valid IP address!"},
    {kNetIpEdit, "a.b.c.d", "Please enter a valid IP address!"},
    {kNetIpEdit, "192.168.001.010", "Please enter a valid IP address!"},
    {kNetMaskEdit, "", "Please enter a valid netmask!"},
    {kNetMaskEdit, "255.0.255.0", "Please enter a valid netmask!"},
    {kNetGatewayEdit, "192.168.1.", "Please enter a valid gateway!"},
    {kNetMulticastEdit, "234.5.6", "Please enter a valid multicast IP!"},
    {kNetDnsEdit, "dns", "Please enter a valid DNS address!"},
    {kNetWebPortEdit, "0", "WEB port must be between 1 and 65535!"},
    {kNetDataPortEdit, "65536", "Local port must be between 1 and 65535!"},
    {kNetMulticastPortEdit, "", "Multi port must be between 0 and 65535!"},
};

TEST_F(Modify, RefusesMalformedValuesAndStaysOpenSendingNothing)
{
    for (const Refusal& r : kRefusals) {
        // All cases share one test, so each failure is labelled with its typed text.
        SCOPED_TRACE(r.typed);
        OpenWith(Devices(1));
        Highlight({0});
        bool stayedOpen = false;
        int focusedId = -1;
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            // The dialog is shown first because a widget that was never shown is never visible,
            // and the isVisible check would then fail whether or not OK closed it.
            dialog.show();
            EditOf(dialog, r.edit)->setText(QString::fromLatin1(r.typed));
            res::Control<QPushButton>(dialog, kOkButton)->click();
            stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
            // If no child has focus, -1 is recorded, which matches no edit id.
            focusedId = dialog.focusWidget() ? res::ControlId(*dialog.focusWidget()) : -1;
            return int(QDialog::Rejected);
        });
        window->Dispatch(kModifyCommand);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(focusedId, r.edit);
        EXPECT_EQ(prompts.MessageTexts(), QStringList{r.message});
        EXPECT_TRUE(calls.empty());
        // A refused OK leaves the record at the IP the search found.
        EXPECT_STREQ(window->Table().Record(0)->ip, "192.168.1.10");
    }
}

// Surrounding blanks are trimmed before checking. An empty multicast IP is allowed, unlike an
// empty IP. Ports 1 and 65535 and a multicast port of 0 are accepted.
TEST_F(Modify, AcceptsTheLimitsAndTrimsBlanks)
{
    OpenWith(Devices(1));
    Highlight({0});
    prompts.dialogScripts.push_back(TypeAndPressOk({{kNetIpEdit, " 192.168.1.5 "},
                                                    {kNetMulticastEdit, ""},
                                                    {kNetWebPortEdit, "1"},
                                                    {kNetDataPortEdit, "65535"},
                                                    {kNetMulticastPortEdit, "0"}}));
    window->Dispatch(kModifyCommand);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(calls, CallLog{"VISTREK_ModifyNetParam(00-11-22-33-44-00,dev0,192.168.1.5,"
                             "255.255.255.0,192.168.1.1,,192.168.1.1,1,65535,0,0)"});
}

TEST_F(Modify, CancelAfterEditingSendsNothingAndKeepsTheRecord)
{
    OpenWith(Devices(1));
    Highlight({0});
    prompts.dialogScripts.push_back([](QDialog& dialog) {
        EditOf(dialog, kNetIpEdit)->setText("192.168.1.99");
        res::Control<QPushButton>(dialog, kCancelButton)->click();
        return dialog.result();
    });
    window->Dispatch(kModifyCommand);
    EXPECT_TRUE(calls.empty());
    EXPECT_STREQ(window->Table().Record(0)->ip, "192.168.1.10");
    // The status still reads what the opening search left, so cancel does not touch it.
    EXPECT_EQ(window->StatusText(), "Status:search done!");
}

// Focus starts on OK (id 1) and moves to the second button. It then goes through the edits in
// resource order, with DNS last, not in the order they are displayed. The eleventh Tab wraps back
// to 1.
TEST_F(Modify, TabsThroughTheDialogInResourceOrderStartingOnOk)
{
    OpenWith(Devices(1));
    Highlight({0});
    std::vector<int> chain;
    int clickedInto = -1;
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        dialog.show();
        // The dialog is made the active window, since focus and key clicks only act on the active
        // window.
        QApplication::setActiveWindow(&dialog);
        chain.push_back(res::ControlId(*dialog.focusWidget()));
        for (int i = 0; i < 11; ++i) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            chain.push_back(res::ControlId(*dialog.focusWidget()));
        }
        // A click into an edit inside the group box reaches the edit.
        QWidget* ipEdit = res::FindControl(dialog, kNetIpEdit);
        QTest::mouseClick(dialog.childAt(ipEdit->geometry().center()), Qt::LeftButton);
        clickedInto = res::ControlId(*dialog.focusWidget());
        return int(QDialog::Rejected);
    });
    window->Dispatch(kModifyCommand);
    EXPECT_EQ(chain, (std::vector<int>{1, 2, kNetServerNameEdit, kNetIpEdit, kNetMaskEdit,
                                       kNetGatewayEdit, kNetMulticastEdit, kNetWebPortEdit,
                                       kNetDataPortEdit, kNetMulticastPortEdit, kNetDnsEdit, 1}));
    EXPECT_EQ(clickedInto, kNetIpEdit);
}

TEST_F(Modify, ALibraryFailureIsReportedAndTheRecordKeepsItsValues)
{
    OpenWith(Devices(1));
    Highlight({0});
    // The fake library returns 0 for the one modify call, which the window reads as failure; the
    // call is still logged.
    discovery.modifyResults = {0};
    prompts.dialogScripts.push_back(TypeAndPressOk({{kNetIpEdit, "192.168.1.99"}}));
    window->Dispatch(kModifyCommand);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(window->StatusText(), "Status:modify failed!");
    EXPECT_STREQ(window->Table().Record(0)->ip, "192.168.1.10");
}

// A highlighted row wins over checked ones. Without a highlight, the first checked row (2, not 5)
// is edited.
TEST_F(Modify, EditsTheHighlightedRowElseTheFirstCheckedOne)
{
    struct Case {
        std::vector<int> checked, highlighted;
        const char* name;
    } cases[] = {{{2, 5}, {}, "dev2"}, {{2, 5}, {7}, "dev7"}};
    for (const Case& c : cases) {
        std::vector<FakeDevice> devices = Devices(8);
        devices[2].deviceType = devices[7].deviceType = 2;  // decoders are edited like servers
        OpenWith(devices);
        for (int row : c.checked)
            window->Table().SetChecked(row, true);
        for (int row : c.highlighted)
            Highlight({row});
        QString edited;
        // edited is captured by reference; this is safe because the script runs inside Dispatch,
        // while edited is still in scope.
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            edited = EditOf(dialog, kNetServerNameEdit)->text();
            return int(QDialog::Rejected);
        });
        window->Dispatch(kModifyCommand);
        EXPECT_EQ(edited, c.name);
    }
}

}  // namespace
}  // namespace vistrek::testing
