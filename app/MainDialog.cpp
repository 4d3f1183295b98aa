/*
 * Builds the main window from its dialog template, adds a summary strip and a progress bar below
 * it, and sends every button click, table-menu choice and system-menu entry to a handler method
 * through kDispatchTable. Each handler builds a fresh CommandContext of references and callbacks
 * into the window and passes it to a free command function. UpgradeBatch and BadPointDetections
 * live across commands and report back through signals. The constructor builds the controls first,
 * then OnInitDialog initialises the device libraries. OnExit and OnDestroy release them, and
 * destroyed_ keeps OnDestroy from running twice.
 */
#include "MainDialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <algorithm>

#include "AboutDialog.h"
#include "AccessCommands.h"
#include "BadPointDetections.h"
#include "ClockText.h"
#include "DeviceTableView.h"
#include "DialogBuilder.h"
#include "LanConfigCommands.h"
#include "PasswordChange.h"
#include "Prompts.h"
#include "Resources.h"
#include "RowPicking.h"
#include "TableCheckBoxes.h"
#include "UpgradeBatch.h"
#include "UpgradeCommand.h"
#include "UpgradeLog.h"

namespace vistrek {

namespace {

// Passed to the net client's ClientInit together with this window's address.
constexpr unsigned kClientNotifyMessage = 1025;
}  // namespace

// Buttons match by their control id and menu actions by their data. A command missing from this
// table does nothing, and the About entry goes through OnSysCommand instead.
const MainDialog::DispatchEntry MainDialog::kDispatchTable[] = {
    {kSearchCommand, &MainDialog::OnSearch},
    {kModifyCommand, &MainDialog::OnModify},
    {kBatchRestartCommand, &MainDialog::OnBatchRestart},
    {kBatchResetCommand, &MainDialog::OnBatchReset},
    {kVersionInfoCommand, &MainDialog::OnVersionInfo},
    {kBatchUpgradeCommand, &MainDialog::OnBatchUpgrade},
    {kExitCommand, &MainDialog::OnExit},
    {kOpenWebCommand, &MainDialog::OnOpenWeb},
    {kMacToolCommand, &MainDialog::OnMacTool},
    {kSyncTimeCommand, &MainDialog::OnSyncTime},
    {kCheckUsersCommand, &MainDialog::OnCheckUsers},
    {kRemoteSetCommand, &MainDialog::OnRemoteSet},
    {kRunTimeCommand, &MainDialog::OnRunTime},
    {kDeadPointCommand, &MainDialog::OnDeadPoint},
    {kSelectAllCommand, &MainDialog::OnSelectAll},
    {kExportInventoryCommand, &MainDialog::OnExportInventory},
    {kMissingDevicesCommand, &MainDialog::OnMissingDevices},
    {kChangePasswordCommand, &MainDialog::OnChangePassword},
    {kRetryFailedUpgradesCommand, &MainDialog::OnRetryFailedUpgrades},
};

// Members are built in their declared order, so deviceTable_ and clockSource_ already exist when
// search_ takes references to them.
MainDialog::MainDialog(DiscoveryApi& discovery, NetClientApi& netClient, Prompts& prompts,
                       std::string upgradeLogPath, Clock& clock, Sleeper& sleeper, QWidget* parent)
    : QDialog(parent),
      discovery_(discovery),
      netClient_(netClient),
      prompts_(prompts),
      upgradeLogPath_(std::move(upgradeLogPath)),
      icon_(res::LoadIcon(res::kMainIcon)),
      clockSource_(clock),
      search_(discovery, prompts, deviceTable_, *this)
{
    // A caption, a system menu and a minimise box; no maximise box, no sizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The controls are looked up only after the template has built them. BuildSummaryStrip needs
    // the status and clock labels' geometry, and ConnectControls needs tableView_.
    res::BuildDialog(*res::FindDialog(res::kMainDialog), *this);
    tableView_ = res::Control<QTableView>(*this, kDeviceTableControl);
    statusLabel_ = res::Control<QLabel>(*this, kStatusControl);
    clockLabel_ = res::Control<QLabel>(*this, kClockControl);
    BuildSummaryStrip();
    ConnectControls();

    remoteParamControl_ = std::make_unique<RemoteParamHost>(
        *res::FindControl(*this, kRemoteParamControl), RemoteParamHost::DefaultPluginFolder());
    // Takes the member upgradeLogPath_, because the parameter was moved from in the initialiser
    // list.
    upgradeBatch_ = std::make_unique<UpgradeBatch>(discovery_, netClient_, upgradeLogPath_, sleeper,
                                                   clock, prompts_, this);
    connect(upgradeBatch_.get(), &UpgradeBatch::statusChanged, this,
            [this](const QString& text) { SetStatus(text); });
    connect(upgradeBatch_.get(), &UpgradeBatch::upgradeButtonsEnabled, this,
            [this](bool enable) { EnableUpgradeButtons(enable); });
    connect(upgradeBatch_.get(), &UpgradeBatch::summaryChanged, summaryLabel_, &QLabel::setText);
    connect(upgradeBatch_.get(), &UpgradeBatch::progressChanged, this,
            [this](int done, int total) { ShowProgress(done, total); });
    // The lambda lets detections under way see whether the window is closing.
    badPoints_ = std::make_unique<BadPointDetections>(discovery_, prompts_, this,
                                                      [this] { return exiting_; });
    // The detection's texts go to the status line alone; StatusText keeps its value.
    connect(badPoints_.get(), &BadPointDetections::statusLineChanged, statusLabel_,
            &QLabel::setText);

    // Runs last, so the libraries are initialised only once every control and helper exists.
    OnInitDialog();
}

MainDialog::~MainDialog()
{
    OnDestroy();
    tableView_->setModel(nullptr);  // the view outlives the model it shows
}

// A strip under the status line for what a command counted (a batch's
// report, a progress bar while it runs): the window grows by one line, and
// the template's controls stay where they are.
void MainDialog::BuildSummaryStrip()
{
    const res::DialogTemplate& dialog = *res::FindDialog(res::kMainDialog);
    const res::BaseUnits units = res::DialogBaseUnits(res::DialogFont(dialog));
    const QRect status = statusLabel_->geometry();
    // The strip starts at the template's bottom edge and is 14 dialog units high, converted to
    // pixels with the template font's base units.
    const QRect strip = res::DialogUnitsToPixels(units, 0, dialog.height, dialog.width, 14);
    const QRect clock = clockLabel_->geometry();
    summaryLabel_ = new QLabel(this);
    summaryLabel_->setTextFormat(Qt::PlainText);
    summaryLabel_->setGeometry(status.x(), strip.y(), clock.right() - status.x(), status.height());
    progressBar_ = new QProgressBar(this);
    const int left = res::Control<QLabel>(*this, kClockCaptionControl)->geometry().x();
    progressBar_->setGeometry(left, strip.y(), clock.right() - left, status.height());
    progressBar_->setFormat(QStringLiteral("%v / %m"));
    progressBar_->hide();
    // The fixed height ends at the strip's bottom, so the window gains one line and cannot be
    // resized.
    setFixedSize(width(), strip.bottom() + 1);
}

// While the bar shows, the counts make room for it; otherwise they take the
// whole line, which a report's name needs.
void MainDialog::ShowProgress(int done, int total)
{
    const bool shown = total > 0;
    progressBar_->setVisible(shown);
    // With total 0 the bar is hidden and its range becomes 0..1, never 0..0, which QProgressBar
    // draws as a busy indicator.
    progressBar_->setRange(0, std::max(total, 1));
    progressBar_->setValue(done);
    // For example, with the bar at x = 300 the label ends at x = 296. When the bar is hidden, the
    // label reaches the bar's right edge.
    const int right = shown ? progressBar_->x() - 4 : progressBar_->geometry().right();
    summaryLabel_->resize(right - summaryLabel_->x(), summaryLabel_->height());
}

QString MainDialog::SummaryText() const
{
    return summaryLabel_->text();
}

void MainDialog::ConnectControls()
{
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        // No default button: a focused button would otherwise stay the
        // dialog's default and Enter anywhere would press it.
        button->setAutoDefault(false);
        const int id = res::ControlId(*button);
        // The id is captured when connecting, so each button always dispatches the id its template
        // gave it.
        connect(button, &QPushButton::clicked, this, [this, id] { Dispatch(id); });
    }
    new TableCheckBoxes(*tableView_, deviceTable_);
    tableView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableView_, &QTableView::customContextMenuRequested, this,
            [this] { OnTableRightClick(); });
    connect(tableView_, &QTableView::doubleClicked, this, [this] { OnTableDoubleClick(); });
    // Only the clock's timer is connected here, and it runs OnTimer as if a timer with kClockTimer
    // had fired.
    connect(&clockTimer_, &QTimer::timeout, this, [this] { OnTimer(kClockTimer); });
    // The window manager's own menu cannot take entries here, so the system
    // menu opens from the window background and from Alt+Space.
    auto* systemMenuKey = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), this);
    connect(systemMenuKey, &QShortcut::activated, this,
            [this] { systemMenu_->popup(mapToGlobal(QPoint(0, 0))); });
}

void MainDialog::OnInitDialog()
{
    // Copies statusText_, which is still empty, to the status line.
    DoDataExchange();
    BuildSystemMenu();
    setWindowIcon(icon_);

    SetUpDeviceTableView(*tableView_, deviceTable_);

    discovery_.Init();
    netClient_.ClientInit(kClientNotifyMessage, static_cast<void*>(this), 0, 0, 0);
    // The first reading comes one second later. Until then the clock label keeps the template's
    // text.
    clockTimer_.start(1000);
    CreateEmptyLog(upgradeLogPath_);
    SetEnglishTexts();

    // With focus on the exit button, a first Enter presses it through keyPressEvent.
    res::FindControl(*this, kExitCommand)->setFocus(Qt::OtherFocusReason);
}

void MainDialog::DoDataExchange()
{
    statusLabel_->setText(statusText_);
}

void MainDialog::SetEnglishTexts()
{
    res::SetControlTexts(*this, res::MainDialogEnglishTexts());
}

void MainDialog::BuildSystemMenu()
{
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    QAction* close = systemMenu_->addAction(tr("Close"));
    connect(close, &QAction::triggered, this, [this] { this->close(); });
    const QString about = res::LoadString(res::kAboutString);
    // The About entry is added only when its string resource is not empty. Its data carries
    // kAboutCommand, like the table menu's items.
    if (!about.isEmpty()) {
        systemMenu_->addSeparator();
        QAction* entry = systemMenu_->addAction(about);
        entry->setData(int(kAboutCommand));
        connect(entry, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    }
}

void MainDialog::OnSysCommand(int command)
{
    // The command's lowest four bits are cleared before comparing, so if kAboutCommand is a
    // multiple of 16, any id from it up to it plus 15 opens the About box.
    if ((command & ~0xF) == kAboutCommand) {
        AboutDialog about(this);
        prompts_.RunDialog(about);
    }
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event)
{
    if (!childAt(event->pos()))  // the window's background, not a control
        systemMenu_->popup(event->globalPos());
}

void MainDialog::Dispatch(int command)
{
    // A linear scan; the first entry with the id wins.
    for (const DispatchEntry& entry : kDispatchTable)
        if (entry.command == command) {
            (this->*entry.handler)();
            return;
        }
}

void MainDialog::OnTimer(int timerId)
{
    if (timerId == kProgressTimer)
        upgradeBatch_->ProgressStep();
    if (timerId == kClockTimer) {
        // clock_ is the reading each CommandContext points to, refreshed every second.
        clock_ = MakeClockReading(clockSource_.LocalTime());
        clockLabel_->setText(FormatClock(clock_));
    }
}

// OnExit closes through QDialog::done, which these empty overrides do not intercept.
void MainDialog::accept()
{
}
void MainDialog::reject()
{
}

void MainDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button that has the focus, as in any dialog, and
    // does nothing elsewhere.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A disabled focused button ignores Enter, and Enter never reaches QDialog, whose handling
        // would press a default button.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainDialog::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar works like "OUT", also while "OUT" is disabled.
    OnExit();
    // OnExit has already called done(); accepting the event lets the close go ahead.
    event->accept();
}

void MainDialog::OnExit()
{
    // The BadPointDetections lambda reads this flag.
    exiting_ = true;
    // Workers between two calls must not reach a library being released.
    upgradeBatch_->Workers().RefuseLibraryCalls();
    // The libraries are released only after the workers refuse further calls, then the dialog
    // ends.
    netClient_.ClientExit();
    discovery_.Cleanup();
    QDialog::done(QDialog::Rejected);
}

void MainDialog::OnDestroy()
{
    // The destructor calls this, so the guard lets it clear the table and release the libraries
    // once.
    if (destroyed_)
        return;
    destroyed_ = true;
    ClearDeviceTable();
    discovery_.Cleanup();
    netClient_.ClientExit();
}

void MainDialog::SetStatus(const QString& text)
{
    // showOnStatusLine writes the label without changing statusText_, so the next SetStatus or
    // DoDataExchange replaces its text.
    statusText_ = text;
    DoDataExchange();
}

void MainDialog::FocusTable()
{
    tableView_->setFocus(Qt::OtherFocusReason);
}

CommandContext MainDialog::Context()
{
    // The callbacks capture this, so a context must not outlive the window; each handler builds
    // one and drops it on return.
    return CommandContext{
        .owner = this,
        .table = deviceTable_,
        .selection = *tableView_->selectionModel(),
        .discovery = discovery_,
        .netClient = netClient_,
        .prompts = prompts_,
        .setStatus = [this](const QString& text) { SetStatus(text); },
        .focusTable = [this] { FocusTable(); },
        .showOnStatusLine = [this](const QString& text) { statusLabel_->setText(text); },
        .showSummary = [this](const QString& text) { summaryLabel_->setText(text); },
        .clock = &clock_};
}

void MainDialog::EnableUpgradeButtons(bool enable)
{
    // Exactly these three buttons, so the others stay usable during a batch.
    for (int id : {kBatchUpgradeCommand, kExitCommand, kSearchCommand})
        res::FindControl(*this, id)->setEnabled(enable);
}

void MainDialog::ClearDeviceTable()
{
    deviceTable_.Clear();
    // The Select All toggle restarts, so its next press checks every row.
    selectAllChecked_ = false;
}

void MainDialog::OnSearch()
{
    SetStatus(tr("Status:searching device..."));
    EnableUpgradeButtons(false);
    ClearDeviceTable();
    // Run returns only once the search has finished, so SearchDone sees the complete table.
    search_.Run();
    inventory_.SearchDone(deviceTable_);
    SetStatus(tr("Status:search done!"));
    // A search from the table's menu may run during a batch, whose end gives
    // the buttons back.
    EnableUpgradeButtons(!upgradeBatch_->UpgradeInProgress());
}

void MainDialog::OnSelectAll()
{
    const int rows = deviceTable_.rowCount();
    // Alternates regardless of rows checked by hand. With three rows and one checked, the first
    // press checks all three and the second unchecks all three.
    const bool check = !selectAllChecked_;
    for (int row = 0; row < rows; ++row)
        deviceTable_.SetChecked(row, check);
    selectAllChecked_ = check;
}

void MainDialog::OnTableDoubleClick()
{
    // A double click with no highlighted row does nothing.
    if (FirstHighlightedRow(*tableView_->selectionModel()))
        OnModify();
}

std::unique_ptr<QMenu> MainDialog::MakeTableMenu()
{
    // No menu shows on an empty table or without a highlighted row, and OnTableRightClick then
    // does nothing.
    if (deviceTable_.rowCount() == 0 || !FirstHighlightedRow(*tableView_->selectionModel()))
        return nullptr;
    return MakeDeviceTableMenu(this);
}

void MainDialog::OnTableRightClick()
{
    std::unique_ptr<QMenu> menu = MakeTableMenu();
    if (!menu)
        return;
    // Items are never greyed: a command runs from here even while its button
    // is disabled. It runs after the menu has closed.
    QAction* chosen = nullptr;
    // The triggered signal records the choice; if it did not fire, the action that exec returns is
    // used. Dispatch runs once the menu has closed.
    connect(menu.get(), &QMenu::triggered, this, [&chosen](QAction* action) { chosen = action; });
    if (QAction* returned = menu->exec(QCursor::pos()); !chosen)
        chosen = returned;
    if (chosen)
        Dispatch(chosen->data().toInt());
}

void MainDialog::OnExportInventory()
{
    CommandContext context = Context();
    inventory_.Export(context);
}

void MainDialog::OnMissingDevices()
{
    CommandContext context = Context();
    inventory_.ShowMissing(context);
}

void MainDialog::OnChangePassword()
{
    CommandContext context = Context();
    // Every table-menu handler builds its own context, like the button handlers below.
    ChangePasswords(context);
}

void MainDialog::OnRetryFailedUpgrades()
{
    CommandContext context = Context();
    // Passing the live batch lets retries use the same workers, log and progress as the last
    // upgrade.
    RetryFailedUpgrades(context, *upgradeBatch_);
}

void MainDialog::OnModify()
{
    CommandContext context = Context();
    ModifyDevice(context);
}

void MainDialog::OnBatchRestart()
{
    CommandContext context = Context();
    BatchRestart(context);
}

void MainDialog::OnBatchReset()
{
    CommandContext context = Context();
    BatchReset(context);
}

void MainDialog::OnDeadPoint()
{
    CommandContext context = Context();
    // The detections object outlives this call, so a detection may still be running after it
    // returns.
    DetectDeadPoints(context, *badPoints_);
}

void MainDialog::OnBatchUpgrade()
{
    CommandContext context = Context();
    BatchUpgrade(context, *upgradeBatch_);
}

void MainDialog::OnRemoteSet()
{
    CommandContext context = Context();
    RemoteSet(context, *remoteParamControl_);
}

void MainDialog::OnVersionInfo()
{
    CommandContext context = Context();
    ShowVersionInfo(context);
}

void MainDialog::OnOpenWeb()
{
    CommandContext context = Context();
    OpenWeb(context);
}

void MainDialog::OnMacTool()
{
    CommandContext context = Context();
    StartMacTool(context);
}

void MainDialog::OnSyncTime()
{
    CommandContext context = Context();
    // Gets the window's clock source, the same one the clock label reads each second.
    SyncTime(context, clockSource_);
}

void MainDialog::OnCheckUsers()
{
    CommandContext context = Context();
    CheckUsers(context);
}

void MainDialog::OnRunTime()
{
    CommandContext context = Context();
    // Asks every checked device at once; the application raised its open-file limit at start for
    // this.
    QueryRunTime(context);
}

}  // namespace vistrek
