// What a command handler needs from the main window, without the window:
// the table and its highlight, both device libraries, the prompt seam and the
// status line.
#pragma once

#include <QString>
#include <functional>

#include "device_records.h"

class QItemSelectionModel;
class QWidget;

namespace vistrek {

class DeviceTableModel;
class DiscoveryApi;
class NetClientApi;
class Prompts;

struct CommandContext {
    QWidget* owner;
    DeviceTableModel& table;
    QItemSelectionModel& selection;
    DiscoveryApi& discovery;
    NetClientApi& netClient;
    Prompts& prompts;
    // Assigns the status text and shows it on the status line.
    std::function<void(const QString&)> setStatus = [](const QString&) {};
    // Gives the keyboard focus to the device table.
    std::function<void()> focusTable = [] {};
    // Writes the status line's text without assigning the status text.
    std::function<void(const QString&)> showOnStatusLine = [](const QString&) {};
    // Shows a command's counts beside the status line (the status text stays).
    std::function<void(const QString&)> showSummary = [](const QString&) {};
    // The PC's local time, as the clock tick last read it.
    const ClockReading* clock = nullptr;
};

}  // namespace vistrek
