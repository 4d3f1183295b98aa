// The one main window: the device table, the command buttons, the status line
// and the clock. Every command arrives through one dispatch table, from a
// button or from the table's context menu alike.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "CommandContext.h"
#include "DeviceLibraries.h"
#include "DeviceTableModel.h"

class QLabel;
class QMenu;
class QTableView;

namespace vistrek {

class Prompts;

class MainDialog : public QDialog {
    Q_OBJECT
public:
    // Command identifiers of the window's controls and of the table's menu.
    enum Command : int {
        kSearch = 1001,
        kModify = 1002,
        kBatchRestart = 1003,
        kBatchReset = 1005,
        kVersionInfo = 1006,
        kDeadPoint = 1007,
        kBatchUpgrade = 1011,
        kOpenWeb = 1012,
        kMacTool = 1013,
        kExit = 1017,
        kSyncTime = 1020,
        kCheckUsers = 1028,
        kRemoteSet = 1030,
        kRunTime = 1100,
        kSelectAll = 1120,
        kAbout = 16,  // system-menu entry
    };
    enum TimerId { kClockTimer = 1, kProgressTimer = 5 };

    MainDialog(DiscoveryApi& discovery, NetClientApi& netClient, Prompts& prompts,
               std::string upgradeLogPath, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Runs the handler of a command id; unknown ids are ignored.
    void Dispatch(int command);
    void OnSysCommand(int command);
    void OnTimer(int timerId);

    // Called by the discovery library for every device answer, on this thread.
    void OnDeviceFound(int deviceType, const char* serverName, const char* ip, const uint8_t* mac,
                       int webPort, int dataPort, const char* netmask, const char* gateway,
                       const char* multicastIp, const char* dns, int multicastPort,
                       int channelCount);

    void ClearDeviceTable();
    void EnableUpgradeButtons(bool enable);

    DeviceTableModel& Table() { return deviceTable_; }
    QTableView& TableView() { return *tableView_; }
    const QString& StatusText() const { return statusText_; }
    const ClockReading& Clock() const { return clock_; }
    bool SelectAllChecked() const { return selectAllChecked_; }
    bool Exiting() const { return exiting_; }
    QMenu& SystemMenu() { return *systemMenu_; }
    // The table's context menu as it is shown on a right click (null when none).
    std::unique_ptr<QMenu> MakeTableMenu();

    // Enter and Escape never close the main window.
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    using Handler = void (MainDialog::*)();
    struct DispatchEntry {
        int command;
        Handler handler;
    };
    static const DispatchEntry kDispatchTable[];

    void OnInitDialog();
    void DoDataExchange();
    void SetEnglishTexts();
    void BuildSystemMenu();
    void ConnectControls();
    void OnDestroy();
    void RepaintTableCoalesced(bool force);
    void SetStatus(const QString& text);
    void FocusTable();
    CommandContext Context();

    void OnSearch();
    void OnModify();
    void OnBatchRestart();
    void OnBatchReset();
    void OnVersionInfo();
    void OnDeadPoint();
    void OnBatchUpgrade();
    void OnOpenWeb();
    void OnMacTool();
    void OnExit();
    void OnSyncTime();
    void OnCheckUsers();
    void OnRemoteSet();
    void OnRunTime();
    void OnSelectAll();
    void OnTableDoubleClick();
    void OnTableRightClick();

    DiscoveryApi& discovery_;
    NetClientApi& netClient_;
    Prompts& prompts_;
    std::string upgradeLogPath_;

    DeviceTableModel deviceTable_;
    QString statusText_;
    ClockReading clock_{};
    bool selectAllChecked_ = false;
    bool exiting_ = false;
    QIcon icon_;

    QTableView* tableView_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QTimer clockTimer_;
    QElapsedTimer lastTableRepaint_;
    bool destroyed_ = false;
};

// The one main window of the process, set by its constructor.
extern MainDialog* mainDialog;

// The discovery callback handed to both searches.
int OnDeviceFound(int deviceType, const char* serverName, const char* ip, const uint8_t* mac,
                  int webPort, int dataPort, const char* netmask, const char* gateway,
                  const char* multicastIp, const char* dns, int multicastPort, int channelCount);

}  // namespace vistrek
