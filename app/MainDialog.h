// The one main window: the device table, the command buttons, the status line
// and the clock. Every command arrives through one dispatch table, from a
// button or from the table's context menu alike.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "Clock.h"
#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceLibraries.h"
#include "DeviceSearch.h"
#include "DeviceTableModel.h"
#include "LanInventory.h"
#include "RemoteParamHost.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTableView;

namespace vistrek {

class Prompts;
class UpgradeBatch;
class BadPointDetections;

class MainDialog : public QDialog {
    Q_OBJECT
public:
    enum TimerId { kClockTimer = 1, kProgressTimer = 5 };

    MainDialog(DiscoveryApi& discovery, NetClientApi& netClient, Prompts& prompts,
               std::string upgradeLogPath, Clock& clock = SystemClock::Instance(),
               Sleeper& sleeper = SystemClock::Instance(), QWidget* parent = nullptr);
    ~MainDialog() override;

    // Runs the handler of a command id; unknown ids are ignored.
    void Dispatch(int command);
    void OnSysCommand(int command);
    void OnTimer(int timerId);

    void ClearDeviceTable();
    void EnableUpgradeButtons(bool enable);

    DeviceTableModel& Table() { return deviceTable_; }
    QTableView& TableView() { return *tableView_; }
    const QString& StatusText() const { return statusText_; }
    // The last command's counts, shown beside the status line.
    QString SummaryText() const;
    UpgradeBatch& Upgrades() { return *upgradeBatch_; }
    const ClockReading& CurrentClock() const { return clock_; }
    bool SelectAllChecked() const { return selectAllChecked_; }
    bool Exiting() const { return exiting_; }
    QMenu& SystemMenu() { return *systemMenu_; }
    RemoteParamHost& RemoteParamControl() { return *remoteParamControl_; }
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
    void BuildSummaryStrip();
    void ShowProgress(int done, int total);
    void OnDestroy();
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
    void OnExportInventory();
    void OnMissingDevices();
    void OnChangePassword();
    void OnRetryFailedUpgrades();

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
    QLabel* summaryLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QTimer clockTimer_;
    Clock& clockSource_;
    DeviceSearch search_;
    LanInventory inventory_;
    bool destroyed_ = false;
    // Outlive single commands: upgrade workers with their progress, and
    // bad-point detections under way.
    std::unique_ptr<UpgradeBatch> upgradeBatch_;
    std::unique_ptr<BadPointDetections> badPoints_;
    std::unique_ptr<RemoteParamHost> remoteParamControl_;
};

}  // namespace vistrek
