#include "MainDialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <cstring>

#include "AboutDialog.h"
#include "ClockText.h"
#include "DeviceRecordText.h"
#include "DialogBuilder.h"
#include "LanConfigCommands.h"
#include "Prompts.h"
#include "Resources.h"
#include "RowPicking.h"
#include "TableCheckBoxes.h"
#include "UpgradeLog.h"

namespace vistrek {

MainDialog* mainDialog = nullptr;

namespace {

// Repainting the table after every found device costs time that grows with the
// table; rows still appear while a search runs if repaints come this often.
constexpr int kTableRepaintIntervalMs = 40;
constexpr unsigned kClientNotifyMessage = 1025;
// Horizontal dialog base unit of the resource font the column widths were made for.
constexpr double kResourceFontBaseX = 6.0;

struct ControlText {
    int id;
    const char* text;
};

// English texts over the Chinese resource texts, in the order they are set.
// "全选" (1120) keeps its resource text.
constexpr ControlText kEnglishTexts[] = {
    {1012, "Open WEB"},     {1003, "BatchRestart"}, {1005, "BatchReset"},
    {1011, "BatchUpgrade"}, {1020, "Syn Time"},     {1006, "Version Info"},
    {1007, "Dead Point"},   {1100, "Run Time"},     {1002, "Modify"},
    {1028, "Check users"},  {1030, "Remote set"},   {1001, "Search"},
    {1017, "OUT"},          {1019, "Systemtime"},   {1016, "Status:"},
};

// The table menu's texts, replaced by command id in this order.
constexpr ControlText kTableMenuTexts[] = {
    {1001, "Search dev"},    {1002, "Modify param"}, {1012, "Open Web"},
    {1030, "Remote Set"},    {1020, "Synchron time"}, {1028, "Check users"},
    {1006, "Show version"},  {1017, "Exit"},
};

}  // namespace

const MainDialog::DispatchEntry MainDialog::kDispatchTable[] = {
    {kSearch, &MainDialog::OnSearch},
    {kModify, &MainDialog::OnModify},
    {kBatchRestart, &MainDialog::OnBatchRestart},
    {kBatchReset, &MainDialog::OnBatchReset},
    {kVersionInfo, &MainDialog::OnVersionInfo},
    {kBatchUpgrade, &MainDialog::OnBatchUpgrade},
    {kExit, &MainDialog::OnExit},
    {kOpenWeb, &MainDialog::OnOpenWeb},
    {kMacTool, &MainDialog::OnMacTool},
    {kSyncTime, &MainDialog::OnSyncTime},
    {kCheckUsers, &MainDialog::OnCheckUsers},
    {kRemoteSet, &MainDialog::OnRemoteSet},
    {kRunTime, &MainDialog::OnRunTime},
    {kDeadPoint, &MainDialog::OnDeadPoint},
    {kSelectAll, &MainDialog::OnSelectAll},
};

MainDialog::MainDialog(DiscoveryApi& discovery, NetClientApi& netClient, Prompts& prompts,
                       std::string upgradeLogPath, QWidget* parent)
    : QDialog(parent),
      discovery_(discovery),
      netClient_(netClient),
      prompts_(prompts),
      upgradeLogPath_(std::move(upgradeLogPath)),
      icon_(res::LoadIcon(res::kMainIcon))
{
    mainDialog = this;
    // A caption, a system menu and a minimise box; no maximise box, no sizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    res::BuildDialog(*res::FindDialog(res::kMainDialog), *this);
    tableView_ = res::Control<QTableView>(*this, 1000);
    statusLabel_ = res::Control<QLabel>(*this, 1016);
    clockLabel_ = res::Control<QLabel>(*this, 1018);
    ConnectControls();
    OnInitDialog();
}

MainDialog::~MainDialog()
{
    OnDestroy();
    tableView_->setModel(nullptr);  // the view outlives the model it shows
    if (mainDialog == this)
        mainDialog = nullptr;
}

void MainDialog::ConnectControls()
{
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        // No default button: a focused button would otherwise stay the
        // dialog's default and Enter anywhere would press it.
        button->setAutoDefault(false);
        const int id = res::ControlId(*button);
        connect(button, &QPushButton::clicked, this, [this, id] { Dispatch(id); });
    }
    new TableCheckBoxes(*tableView_, deviceTable_);
    tableView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableView_, &QTableView::customContextMenuRequested, this,
            [this] { OnTableRightClick(); });
    connect(tableView_, &QTableView::doubleClicked, this, [this] { OnTableDoubleClick(); });
    connect(&clockTimer_, &QTimer::timeout, this, [this] { OnTimer(kClockTimer); });
    // The window manager's own menu cannot take entries here, so the system
    // menu opens from the window background and from Alt+Space.
    auto* systemMenuKey = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), this);
    connect(systemMenuKey, &QShortcut::activated, this,
            [this] { systemMenu_->popup(mapToGlobal(QPoint(0, 0))); });
}

void MainDialog::OnInitDialog()
{
    DoDataExchange();
    BuildSystemMenu();
    setWindowIcon(icon_);

    tableView_->setModel(&deviceTable_);
    // The widths are pixels for the resource font; scale them with the font
    // actually used so "192.168.100.100" still fits beside its check box.
    const double scale = std::max(1.0, res::DialogBaseUnits(font()).x / kResourceFontBaseX);
    for (int column = 0; column < DeviceTableModel::kColumnCount; ++column)
        tableView_->setColumnWidth(column, int(DeviceTableColumns()[column].width * scale));
    tableView_->horizontalHeader()->setSectionsClickable(false);  // never re-sorted by hand
    tableView_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableView_->horizontalHeader()->setHighlightSections(false);
    tableView_->verticalHeader()->setDefaultSectionSize(tableView_->fontMetrics().height() + 4);

    discovery_.Init();
    netClient_.ClientInit(kClientNotifyMessage, static_cast<void*>(this), 0, 0, 0);
    clockTimer_.start(1000);
    CreateEmptyLog(upgradeLogPath_);
    SetEnglishTexts();

    res::FindControl(*this, 1017)->setFocus(Qt::OtherFocusReason);
}

void MainDialog::DoDataExchange() { statusLabel_->setText(statusText_); }

void MainDialog::SetEnglishTexts()
{
    for (const ControlText& entry : kEnglishTexts)
        res::SetControlText(*this, entry.id, QString::fromLatin1(entry.text));
}

void MainDialog::BuildSystemMenu()
{
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    QAction* close = systemMenu_->addAction(QStringLiteral("Close"));
    connect(close, &QAction::triggered, this, [this] { this->close(); });
    const QString about = res::LoadString(res::kAboutString);
    if (!about.isEmpty()) {
        systemMenu_->addSeparator();
        QAction* entry = systemMenu_->addAction(about);
        entry->setData(int(kAbout));
        connect(entry, &QAction::triggered, this, [this] { OnSysCommand(kAbout); });
    }
}

void MainDialog::OnSysCommand(int command)
{
    if ((command & ~0xF) == kAbout) {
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
    for (const DispatchEntry& entry : kDispatchTable)
        if (entry.command == command) {
            (this->*entry.handler)();
            return;
        }
}

void MainDialog::OnTimer(int timerId)
{
    if (timerId == kClockTimer) {
        clock_ = MakeClockReading(QDateTime::currentDateTime());
        clockLabel_->setText(FormatClock(clock_));
    }
}

void MainDialog::accept() {}
void MainDialog::reject() {}

void MainDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button that has the focus, as in any dialog, and
    // does nothing elsewhere.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
    event->accept();
}

void MainDialog::OnExit()
{
    exiting_ = true;
    netClient_.ClientExit();
    discovery_.Cleanup();
    QDialog::done(QDialog::Rejected);
}

void MainDialog::OnDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    ClearDeviceTable();
    discovery_.Cleanup();
    netClient_.ClientExit();
}

void MainDialog::SetStatus(const QString& text)
{
    statusText_ = text;
    DoDataExchange();
}

void MainDialog::FocusTable() { tableView_->setFocus(Qt::OtherFocusReason); }

CommandContext MainDialog::Context()
{
    return CommandContext{this,
                          deviceTable_,
                          *tableView_->selectionModel(),
                          discovery_,
                          netClient_,
                          prompts_,
                          [this](const QString& text) { SetStatus(text); },
                          [this] { FocusTable(); }};
}

void MainDialog::EnableUpgradeButtons(bool enable)
{
    for (int id : {1011, 1017, 1001})
        res::FindControl(*this, id)->setEnabled(enable);
}

void MainDialog::ClearDeviceTable()
{
    deviceTable_.Clear();
    selectAllChecked_ = false;
}

void MainDialog::RepaintTableCoalesced(bool force)
{
    if (!force && lastTableRepaint_.isValid() &&
        lastTableRepaint_.elapsed() < kTableRepaintIntervalMs)
        return;
    tableView_->viewport()->repaint();
    lastTableRepaint_.start();
}

void MainDialog::OnSearch()
{
    SetStatus(QStringLiteral("Status:searching device..."));
    EnableUpgradeButtons(false);
    ClearDeviceTable();
    // The searches hold this thread for seconds: show the empty table, the
    // status and the locked buttons now, not afterwards.
    repaint();
    lastTableRepaint_.start();
    if (!discovery_.Searchcam(2000, &vistrek::OnDeviceFound, 0))
        prompts_.ShowMessage(this, QStringLiteral("VISTREK_Searchcam failed!"),
                             Prompts::Buttons::Ok, Prompts::Icon::Warning);
    if (!discovery_.SearchcamOld(1000, &vistrek::OnDeviceFound, 0))
        prompts_.ShowMessage(this, QStringLiteral("VISTREK_Searchcam_old failed!"),
                             Prompts::Buttons::Ok, Prompts::Icon::Warning);
    RepaintTableCoalesced(true);
    SetStatus(QStringLiteral("Status:search done!"));
    EnableUpgradeButtons(true);
}

void MainDialog::OnDeviceFound(int deviceType, const char* serverName, const char* ip,
                               const uint8_t* mac, int webPort, int dataPort, const char* netmask,
                               const char* gateway, const char* multicastIp, const char* dns,
                               int multicastPort, int channelCount)
{
    // The record is filled first so the row shows exactly what it keeps:
    // texts longer than their fields are cut, never overflow.
    auto record = std::make_unique<DeviceRecord>();
    std::memcpy(record->mac, mac, sizeof record->mac);
    CopyText(record->serverName,
             CutUtf8(QByteArray(serverName ? serverName : ""), sizeof record->serverName - 1)
                 .constData());
    CopyText(record->ip, ip);
    CopyText(record->netmask, netmask);
    CopyText(record->gateway, gateway);
    CopyText(record->multicastIp, multicastIp);
    CopyText(record->dns, dns);
    record->webPort = uint16_t(webPort);
    record->dataPort = uint16_t(dataPort);
    record->multicastPort = uint16_t(multicastPort);
    record->channelCount = channelCount;
    record->deviceType = deviceType;

    const int row = deviceTable_.InsertRow(QByteArray(record->ip));
    deviceTable_.SetCell(row, DeviceTableModel::kTypeColumn, DeviceTypeText(deviceType));
    deviceTable_.SetCell(row, DeviceTableModel::kNameColumn, QString::fromUtf8(record->serverName));
    deviceTable_.SetCell(row, DeviceTableModel::kMacColumn, FormatMac(record->mac));
    deviceTable_.SetCell(row, DeviceTableModel::kWebPortColumn, QString::number(record->webPort));
    deviceTable_.SetCell(row, DeviceTableModel::kDataPortColumn, QString::number(record->dataPort));
    deviceTable_.SetCell(row, DeviceTableModel::kChannelColumn, QString::number(channelCount));
    deviceTable_.AttachRecord(row, std::move(record));
    RepaintTableCoalesced(false);
}

int OnDeviceFound(int deviceType, const char* serverName, const char* ip, const uint8_t* mac,
                  int webPort, int dataPort, const char* netmask, const char* gateway,
                  const char* multicastIp, const char* dns, int multicastPort, int channelCount)
{
    // An answer without an address or MAC could not be told apart or reached.
    if (mainDialog && ip && mac)
        mainDialog->OnDeviceFound(deviceType, serverName, ip, mac, webPort, dataPort, netmask,
                                  gateway, multicastIp, dns, multicastPort, channelCount);
    return 1;
}

void MainDialog::OnSelectAll()
{
    const int rows = deviceTable_.rowCount();
    const bool check = !selectAllChecked_;
    for (int row = 0; row < rows; ++row)
        deviceTable_.SetChecked(row, check);
    selectAllChecked_ = check;
}

void MainDialog::OnTableDoubleClick()
{
    if (FirstHighlightedRow(*tableView_->selectionModel()))
        OnModify();
}

std::unique_ptr<QMenu> MainDialog::MakeTableMenu()
{
    if (deviceTable_.rowCount() == 0 || !FirstHighlightedRow(*tableView_->selectionModel()))
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const res::MenuItemTemplate& item : res::LoadMenu(res::kTableMenu)) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
    }
    for (const ControlText& entry : kTableMenuTexts)
        for (QAction* action : menu->actions())
            if (action->data().toInt() == entry.id)
                action->setText(QString::fromLatin1(entry.text));
    return menu;
}

void MainDialog::OnTableRightClick()
{
    std::unique_ptr<QMenu> menu = MakeTableMenu();
    if (!menu)
        return;
    // Items are never greyed: a command runs from here even while its button
    // is disabled. It runs after the menu has closed.
    QAction* chosen = nullptr;
    connect(menu.get(), &QMenu::triggered, this, [&chosen](QAction* action) { chosen = action; });
    if (QAction* returned = menu->exec(QCursor::pos()); !chosen)
        chosen = returned;
    if (chosen)
        Dispatch(chosen->data().toInt());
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

// Commands of the later subsystems come with their own modules.
void MainDialog::OnVersionInfo() {}
void MainDialog::OnDeadPoint() {}
void MainDialog::OnBatchUpgrade() {}
void MainDialog::OnOpenWeb() {}
void MainDialog::OnMacTool() {}
void MainDialog::OnSyncTime() {}
void MainDialog::OnCheckUsers() {}
void MainDialog::OnRemoteSet() {}
void MainDialog::OnRunTime() {}

}  // namespace vistrek
