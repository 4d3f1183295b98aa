// A main window over recording libraries and scripted prompts, with its
// upgrade log in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "MainDialog.h"
#include "ManualClock.h"
#include "RecordingLibraries.h"
#include "ScriptedPrompts.h"

namespace vistrek::testing {

class MainWindowFixture : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<MainDialog> window;

    std::string LogPath() const { return folder.filePath("update.log").toStdString(); }

    MainDialog& Open()
    {
        window =
            std::make_unique<MainDialog>(discovery, netClient, prompts, LogPath(), clock, clock);
        calls.clear();
        return *window;
    }

    // Opens the window and fills the table through a search.
    MainDialog& OpenWith(std::vector<FakeDevice> devices)
    {
        discovery.currentAnswers = std::move(devices);
        Open();
        window->Dispatch(kSearchCommand);
        calls.clear();
        prompts.messages.clear();
        return *window;
    }

    // Runs `work` on the user-interface thread and waits for it: a search calls
    // the library on a thread of its own, and the window is only looked at
    // from its own thread.
    static void OnUiThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
    }

    // The open window's table and libraries as a command sees them, its
    // status text and the counts beside the status line going to these.
    CommandContext WindowContext(std::function<void(const QString&)> setStatus,
                                 std::function<void(const QString&)> showSummary)
    {
        return CommandContext{.owner = window.get(),
                              .table = window->Table(),
                              .selection = *window->TableView().selectionModel(),
                              .discovery = discovery,
                              .netClient = netClient,
                              .prompts = prompts,
                              .setStatus = std::move(setStatus),
                              .showSummary = std::move(showSummary)};
    }

    void Check(std::initializer_list<int> rows)
    {
        for (int row : rows)
            window->Table().SetChecked(row, true);
    }

    void Highlight(std::initializer_list<int> rows)
    {
        QItemSelectionModel& selection = *window->TableView().selectionModel();
        for (int row : rows)
            selection.select(window->Table().index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Devices at 192.168.1.(10 + i), named dev<i>, MAC ending in i.
    static std::vector<FakeDevice> Devices(int count)
    {
        std::vector<FakeDevice> devices;
        for (int i = 0; i < count; ++i) {
            FakeDevice d;
            d.ip = "192.168.1." + std::to_string(10 + i);
            d.serverName = "dev" + std::to_string(i);
            d.mac[5] = uint8_t(i);
            devices.push_back(d);
        }
        return devices;
    }
};

}  // namespace vistrek::testing
