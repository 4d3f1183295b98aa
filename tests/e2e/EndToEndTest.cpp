// The program, the real device libraries and the simulator together: what a
// user does in the window really changes the simulated devices.
#include <gtest/gtest.h>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <cstring>
#include <memory>
#include <thread>

#include "DeviceLibraries.h"
#include "DialogBuilder.h"
#include "EndToEndFixture.h"
#include "MainDialog.h"
#include "PollUntil.h"
#include "RunTimeQuery.h"
#include "ScriptedPrompts.h"
#include "SimulatorProcess.h"

namespace vistrek::testing {
namespace {

// Seconds the device at ip reports on its run-time port, or -1.
int RunTimeOf(const char* ip)
{
    // Only one IP is queried, so front() is its sole result. No answer maps to -1, which lets
    // callers poll on a value >= 0.
    const std::optional<int32_t> seconds = QueryRunTimes({ip}).front();
    return seconds ? *seconds : -1;
}

// The counts below come from the demo fleet file, so editing that file means updating them.
TEST_F(EndToEnd, SearchFindsTheWholeDemoFleet)
{
    Open(DemoFleet());
    const QStringList rows = SearchLabels();
    EXPECT_EQ(rows.size(), 14) << "12 devices, two of them answer both dialects";
    EXPECT_EQ(rows.count("192.168.1.21 Wall decoder B"), 2);
    EXPECT_EQ(rows.count("192.168.1.31 Bilingual server"), 2);
    EXPECT_EQ(rows.count("192.168.1.30 Old camera"), 1) << "older dialect only";
    EXPECT_EQ(rows.first(), "10.77.0.5 Branch camera") << "foreign subnet, sorted by text";
    EXPECT_TRUE(rows.contains("192.168.1.41 Flaky camera")) << "found despite lost datagrams";
    // No message box came up during the search, even though one device lost datagrams.
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(EndToEnd, SearchListsBothDialectsAndKeepsEveryField)
{
    Open(
        "mac=00:56:54:00:00:01 ip=192.168.1.10 name=\"Gate camera\"\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.100 name=\"Store\" web=8080 data=8001 channels=16\n"
        "mac=00:56:54:00:00:03 ip=192.168.1.30 name=\"Old camera\" dialect=old\n"
        "mac=00:56:54:00:00:04 ip=192.168.1.31 name=\"Bilingual\" dialect=both type=decoder\n"
        "mac=00:56:54:00:00:05 ip=10.77.0.5 name=\"Branch camera\"\n");
    EXPECT_EQ(SearchLabels(), (QStringList{"10.77.0.5 Branch camera", "192.168.1.10 Gate camera",
                                           "192.168.1.100 Store", "192.168.1.30 Old camera",
                                           "192.168.1.31 Bilingual", "192.168.1.31 Bilingual"}));
    EXPECT_EQ(window_->StatusText(), "Status:search done!");
    EXPECT_TRUE(prompts_.messages.empty());

    // The ports and channel count come from the web, data and channels keys of the fleet line.
    // This shows that the search keeps fields the table does not display.
    const DeviceRecord& store = *window_->Table().Record(RowOf("192.168.1.100"));
    EXPECT_EQ(store.webPort, 8080);
    EXPECT_EQ(store.dataPort, 8001);
    EXPECT_EQ(store.channelCount, 16);
    // Of the two rows for .31, RowOf returns the first; its type=decoder shows as "DECODER".
    EXPECT_EQ(window_->Table().Cell(RowOf("192.168.1.31"), DeviceTableModel::kTypeColumn),
              "DECODER");
    EXPECT_STREQ(window_->Table().Record(RowOf("192.168.1.30"))->dns, "0.0.0.0")
        << "the older dialect carries no DNS";
}

TEST_F(EndToEnd, ModifiedDeviceAnswersAtItsNewAddressWithItsNewName)
{
    Open("mac=00:56:54:00:00:01 ip=192.168.1.10 name=cam\n");
    ASSERT_EQ(SearchLabels(), QStringList{"192.168.1.10 cam"});
    Highlight(0);
    // This script is queued before Dispatch so it is ready when the modify dialog opens. It types
    // the new name and IP, clicks OK, and returns the dialog's result code.
    prompts_.dialogScripts.push_back([](QDialog& dialog) {
        res::Control<QLineEdit>(dialog, kNetServerNameEdit)->setText("moved camera");
        res::Control<QLineEdit>(dialog, kNetIpEdit)->setText("192.168.1.77");
        res::Control<QPushButton>(dialog, kOkButton)->click();
        return dialog.result();
    });
    window_->Dispatch(kModifyCommand);
    EXPECT_EQ(window_->StatusText(), "Status:modify done!");
    // A fresh search lists only the new address and name, so the old identity no longer answers.
    EXPECT_EQ(SearchLabels(), QStringList{"192.168.1.77 moved camera"});
}

TEST_F(EndToEnd, RestartResetsTheRunTime)
{
    Open("mac=00:56:54:00:00:01 ip=192.168.1.10 name=cam runtime=86400 restart=1000\n");
    // The run time is checked before restarting. The later value below 60 seconds then shows a
    // reset, not a device that was never up for long.
    ASSERT_GE(RunTimeOf("192.168.1.10"), 86400);
    ASSERT_EQ(SearchLabels().size(), 1);
    window_->Table().SetChecked(0, true);
    // Batch restart acts on the checked row, not on a selection.
    window_->Dispatch(kBatchRestartCommand);
    EXPECT_EQ(window_->StatusText(), "Status:restart successful!");

    int seconds = -1;
    // During the restart the device does not answer and RunTimeOf gives -1. The loop polls for up
    // to 10 seconds, and seconds keeps the last value read for the check below.
    EXPECT_TRUE(vistrek::test::PollUntil([&] { return (seconds = RunTimeOf("192.168.1.10")) >= 0; },
                                         std::chrono::seconds(10)))
        << "the device came back";
    EXPECT_LT(seconds, 60);
}

TEST_F(EndToEnd, DeepResetLeavesTheDeviceAtTheFactoryIdentity)
{
    Open("mac=00:56:54:00:00:01 ip=192.168.1.50 name=lobby\n");
    ASSERT_EQ(SearchLabels(), QStringList{"192.168.1.50 lobby"});
    window_->Table().SetChecked(0, true);
    // Picks the deep option in the reset dialog. Afterwards the device answers a search with an IP
    // and name that differ from its fleet line.
    prompts_.dialogScripts.push_back([](QDialog& dialog) {
        res::Control<QRadioButton>(dialog, kResetDeepRadio)->click();
        res::Control<QPushButton>(dialog, kOkButton)->click();
        return dialog.result();
    });
    window_->Dispatch(kBatchResetCommand);
    EXPECT_EQ(window_->StatusText(), "Status:reset done!");
    EXPECT_EQ(SearchLabels(), QStringList{"192.168.1.19 video server"});
}

TEST_F(EndToEnd, RestartOfAnAbsentDeviceIsReportedAsAFailure)
{
    Open(
        "mac=00:56:54:00:00:01 ip=192.168.1.10 name=cam\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.11 name=gone\n");
    ASSERT_EQ(SearchLabels().size(), 2);
    // The whole simulator is stopped after the search. The checked device is still listed but can
    // no longer answer the restart.
    simulator_->stop();
    window_->Table().SetChecked(1, true);
    window_->Dispatch(kBatchRestartCommand);
    EXPECT_EQ(window_->StatusText(), "Status:restart failed 0!");
}

}  // namespace
}  // namespace vistrek::testing
