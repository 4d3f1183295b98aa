/*
 * Tests the window's batch Restart and Reset commands, plus the reset-mode dialog on its own.
 * Restart asks an OK/Cancel question, then calls VISTREK_Restart once per checked row's MAC. Reset
 * first opens the mode dialog and then asks for confirmation; only after both does it call
 * TELAV_ClientRestoreDefault for each checked row. In deep mode each restore is followed at once
 * by a VISTREK_ModifyNetParam for the same device. The tests show that highlighting does not
 * select rows, a repeated MAC is handled once, one device's failure does not stop the walk, and
 * the status line reports the outcome.
 */
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "DialogBuilder.h"
#include "MainWindowFixture.h"
#include "ResetModeDialog.h"

namespace vistrek::testing {
namespace {

using RestartReset = MainWindowFixture;

// Returning dialog.result() passes the dialog's acceptance to the window, just as a user closing
// it would.
ScriptedPrompts::DialogScript ChooseMode(int radio)
{
    return [radio](QDialog& dialog) {
        res::Control<QRadioButton>(dialog, radio)->click();
        res::Control<QPushButton>(dialog, kOkButton)->click();
        return dialog.result();
    };
}

TEST_F(RestartReset, RestartAsksThenRestartsCheckedRowsOnly)
{
    std::vector<FakeDevice> devices = Devices(4);
    devices[3].deviceType = 2;  // decoders restart like servers
    OpenWith(devices);
    // Row 2 is only highlighted and gets no call. Each expected MAC ends in its row index.
    Check({1, 3});
    Highlight({2});
    window->Dispatch(kBatchRestartCommand);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Are you sure to restart this device?");
    EXPECT_EQ(prompts.messages[0].buttons, Prompts::Buttons::OkCancel);
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(calls, (CallLog{"VISTREK_Restart(00-11-22-33-44-01,0)",
                              "VISTREK_Restart(00-11-22-33-44-03,0)"}));
}

TEST_F(RestartReset, RestartSucceedsOnlyWhenEveryDeviceAccepted)
{
    const struct {
        std::deque<int> results;
        const char* status;
    } cases[] = {
        {{1, 1}, "Status:restart successful!"},
        {{0, 1}, "Status:restart failed 0!"},
        {{1, 0}, "Status:restart failed 0!"},
    };
    for (const auto& c : cases) {
        OpenWith(Devices(2));
        Check({0, 1});
        // The fake library takes one result per restart call, in order. A 0 in either position
        // gives the same failure status.
        discovery.restartResults = c.results;
        window->Dispatch(kBatchRestartCommand);
        EXPECT_EQ(window->StatusText(), c.status);
        EXPECT_EQ(calls.size(), 2u) << "a failure does not stop the walk";
    }
}

TEST_F(RestartReset, ADeviceListedTwiceIsRestartedAndResetOnce)
{
    std::vector<FakeDevice> devices = Devices(2);
    // Row 2 repeats row 0's MAC and name, so it draws no second restart or restore.
    devices.push_back(devices[0]);  // answered both search dialects
    OpenWith(devices);
    Check({0, 1, 2});
    window->Dispatch(kBatchRestartCommand);
    EXPECT_EQ(calls, (CallLog{"VISTREK_Restart(00-11-22-33-44-00,0)",
                              "VISTREK_Restart(00-11-22-33-44-01,0)"}));
    EXPECT_EQ(window->StatusText(), "Status:restart successful!");

    calls.clear();
    prompts.dialogScripts.push_back(ChooseMode(kResetPlainRadio));
    window->Dispatch(kBatchResetCommand);
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientRestoreDefault(dev0,192.168.1.10,246135,246135,5000)",
                              "TELAV_ClientRestoreDefault(dev1,192.168.1.11,246135,246135,5000)"}));
}

TEST_F(RestartReset, CancelledConfirmationsAndModeDialogSendNothing)
{
    OpenWith(Devices(2));
    Check({0});
    // The first dispatch is cancelled at its confirmation. The reset after it is rejected at the
    // mode dialog, so no second confirmation appears and the message count stays at one.
    prompts.messageAnswers = {Prompts::kCancel};
    window->Dispatch(kBatchRestartCommand);

    prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    window->Dispatch(kBatchResetCommand);
    EXPECT_EQ(prompts.messages.size(), 1u) << "no confirmation after a cancelled mode dialog";

    // Deep mode with a cancelled confirmation: the question is asked, but nothing is sent.
    prompts.dialogScripts.push_back(ChooseMode(kResetDeepRadio));
    prompts.messageAnswers = {Prompts::kCancel};
    window->Dispatch(kBatchResetCommand);
    EXPECT_EQ(prompts.messages.back().text, "Are you sure to reset this device?");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window->StatusText(), "Status:search done!");
}

TEST_F(RestartReset, PlainResetRestoresEachCheckedRowWithTheDefaultAccount)
{
    std::vector<FakeDevice> devices = Devices(3);
    devices[2].deviceType = 0;  // decoders reset like servers
    OpenWith(devices);
    Check({0, 2});
    prompts.dialogScripts.push_back(ChooseMode(kResetPlainRadio));
    window->Dispatch(kBatchResetCommand);
    // Rows 0 and 2 are checked, with row 2 of type 0; row 1 is skipped.
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientRestoreDefault(dev0,192.168.1.10,246135,246135,5000)",
                              "TELAV_ClientRestoreDefault(dev2,192.168.1.12,246135,246135,5000)"}));
    EXPECT_EQ(window->StatusText(), "Status:reset done!");
}

TEST_F(RestartReset, DeepResetWritesTheFactoryIdentityRightAfterEachRestore)
{
    OpenWith(Devices(2));
    Check({0, 1});
    prompts.dialogScripts.push_back(ChooseMode(kResetDeepRadio));
    window->Dispatch(kBatchResetCommand);
    const std::string rest = "255.255.255.0,192.168.1.1,234.5.6.7,192.168.1.1,80,5000,6000,0)";
    // Restores and modifies alternate per device rather than running as two batches. Every device
    // gets the same name and IP in the modify.
    EXPECT_EQ(
        calls,
        (CallLog{"TELAV_ClientRestoreDefault(dev0,192.168.1.10,246135,246135,5000)",
                 "VISTREK_ModifyNetParam(00-11-22-33-44-00,video server,192.168.1.19," + rest,
                 "TELAV_ClientRestoreDefault(dev1,192.168.1.11,246135,246135,5000)",
                 "VISTREK_ModifyNetParam(00-11-22-33-44-01,video server,192.168.1.19," + rest}));
    // The rows keep showing what the search found.
    EXPECT_STREQ(window->Table().Record(0)->serverName, "dev0");
}

TEST_F(RestartReset, AFailedRestoreIsReported)
{
    OpenWith(Devices(2));
    Check({0, 1});
    // The second restore fails; both rows are still tried, and one failure sets the failed status.
    netClient.restoreResults = {1, 0};
    prompts.dialogScripts.push_back(ChooseMode(kResetPlainRadio));
    window->Dispatch(kBatchResetCommand);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(window->StatusText(), "Status:reset failed!");
}

// The dialog opens with the plain radio checked. The note label follows whichever radio was
// clicked last, and OK with deep checked leaves mode at 1.
TEST(ResetModeDialogTest, RadioButtonsSwitchTheNoteAndOkReadsTheMode)
{
    ResetModeDialog dialog;
    auto* note = res::Control<QLabel>(dialog, kResetNoteLabel);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("选择模式"));
    EXPECT_TRUE(res::Control<QRadioButton>(dialog, kResetPlainRadio)->isChecked());
    EXPECT_EQ(note->text(),
              QString::fromUtf8("注意：除“设备名称”、“IP地址”外其他所有参数都将恢复到出厂值。"));

    res::Control<QRadioButton>(dialog, kResetDeepRadio)->click();
    EXPECT_EQ(note->text(), QString::fromUtf8("注意：所有参数都将恢复到出厂值。"));
    res::Control<QRadioButton>(dialog, kResetPlainRadio)->click();
    EXPECT_EQ(note->text(),
              QString::fromUtf8("注意：除“设备名称”、“IP地址”外其他所有参数都将恢复到出厂值。"));
    res::Control<QRadioButton>(dialog, kResetDeepRadio)->click();
    res::Control<QPushButton>(dialog, kOkButton)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.mode, 1);
}

}  // namespace
}  // namespace vistrek::testing
