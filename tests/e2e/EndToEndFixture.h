// The program with the real device libraries against a simulated fleet,
// driven through the same seams as a user's clicks.
#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "DeviceLibraries.h"
#include "MainDialog.h"
#include "SandboxGuard.h"
#include "ScriptedPrompts.h"
#include "SimulatorProcess.h"

namespace vistrek::testing {

using vistrek::test::SimulatorProcess;

// Shared fixture for the end-to-end tests. Each test calls Open with a fleet description, which
// starts the simulator and builds the window over the libraries bound in SetUp. SearchLabels,
// RowOf and Highlight then read or select rows of that window's table, so none of them may run
// before Open.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sandbox check comes before anything else, so no device library is bound outside it.
        VISTREK_NEED_SANDBOX();
        bound_ = BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
        // Open dereferences the discovery and netClient objects bound here, so a failed bind must
        // end the test before Open runs.
        ASSERT_TRUE(bound_.ok()) << bound_.error;
    }

    MainDialog& Open(const std::string& fleet)
    {
        // A fixed seed keeps the fleet's injected losses the same every run.
        simulator_ =
            std::make_unique<SimulatorProcess>(fleet, std::vector<std::string>{"--seed", "7"});
        // The simulator is created first, so the fleet already exists when the window is built.
        // The window's log goes into the temporary folder, which disappears with the fixture.
        window_ =
            std::make_unique<MainDialog>(*bound_.libraries.discovery, *bound_.libraries.netClient,
                                         prompts_, folder_.filePath("update.log").toStdString());
        return *window_;
    }

    // Runs the real search command, then builds one "ip name" string per row in table order. A
    // device that answers in both dialects fills two rows, so it yields two equal strings.
    QStringList SearchLabels()
    {
        window_->Dispatch(kSearchCommand);
        QStringList rows;
        for (int row = 0; row < window_->Table().rowCount(); ++row)
            rows << window_->Table().Cell(row, DeviceTableModel::kIpColumn) + " " +
                        window_->Table().Cell(row, DeviceTableModel::kNameColumn);
        return rows;
    }

    // Returns the first row whose IP cell matches, or -1. For an IP listed twice (both dialects),
    // the earlier row wins.
    int RowOf(const QString& ip)
    {
        for (int row = 0; row < window_->Table().rowCount(); ++row)
            if (window_->Table().Cell(row, DeviceTableModel::kIpColumn) == ip)
                return row;
        return -1;
    }

    // Replaces any selection with this whole row, as a click would. The modify test uses this,
    // while the batch commands act on rows checked with SetChecked.
    void Highlight(int row)
    {
        window_->TableView().selectionModel()->select(
            window_->Table().index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    ScriptedPrompts prompts_;
    QTemporaryDir folder_;
    BindResult bound_;
    std::unique_ptr<SimulatorProcess> simulator_;
    // Members are destroyed in reverse order of declaration. window_ goes first, before the
    // prompts_ and bound_ libraries it was given, and simulator_ goes before bound_.
    std::unique_ptr<MainDialog> window_;
};

// Reads the file named by the DEMO_FLEET build definition. A failed open is recorded as a failure,
// but the test still continues with whatever readAll returns.
inline std::string DemoFleet()
{
    QFile file(QStringLiteral(DEMO_FLEET));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << DEMO_FLEET;
    return file.readAll().toStdString();
}

}  // namespace vistrek::testing
