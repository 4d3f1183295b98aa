/*
 * Shows, per video channel, the client addresses connected to one server. The caller fills the
 * public server and login fields, then calls OnInitDialog before running the dialog. OnInitDialog
 * reads the channel count, fills the channel box and reads every channel's clients in one call,
 * into either the extended or the older table. After that, OnChannelChange only copies the chosen
 * channel's entries from whichever table was read into the list model and the count box.
 */
#include "ConnectedUsersDialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstring>

#include "ControlIds.h"
#include "DeviceLibraries.h"
#include "DialogBuilder.h"
#include "Prompts.h"

namespace vistrek {
namespace {

constexpr int kUserColumnWidth = 200;

// Texts for the two buttons and two labels, marked for translation in this class's context and
// applied once the dialog is built.
constexpr res::ControlText kEnglishTexts[] = {
    {kOkButton, QT_TRANSLATE_NOOP("vistrek::ConnectedUsersDialog", "CUT")},
    {kCancelButton, QT_TRANSLATE_NOOP("vistrek::ConnectedUsersDialog", "EXIT")},
    {kUsersChannelLabel, QT_TRANSLATE_NOOP("vistrek::ConnectedUsersDialog", "Channel:")},
    {kUsersCountLabel, QT_TRANSLATE_NOOP("vistrek::ConnectedUsersDialog", "USCount:")},
};

// A device may report more than the tables hold; what lies beyond is never read.
int ClampedCount(int32_t count)
{
    // A negative count lists nobody, and a count above CONNECT_CLIENTS_PER_CHANNEL lists only that
    // many, so the loops stay inside one channel's row of entries.
    return std::clamp<int>(count, 0, CONNECT_CLIENTS_PER_CHANNEL);
}

}  // namespace

ConnectedUsersDialog::ConnectedUsersDialog(NetClientApi& netClient, Prompts& prompts,
                                           QWidget* parent)
    : QDialog(parent), netClient_(netClient), prompts_(prompts)
{
    res::BuildDialog(*res::FindDialog(res::kConnectedUsersDialog), *this);
    setWindowTitle(tr("Linked Users IP"));
    res::SetControlTexts(*this, kEnglishTexts);
    channelCombo_ = res::Control<QComboBox>(*this, kUsersChannelCombo);
    auto* view = res::Control<QTableView>(*this, kUsersList);
    // A one-column model owned by the dialog, emptied and refilled on each channel change.
    userList_ = new QStandardItemModel(0, 1, this);
    userList_->setHorizontalHeaderLabels({tr("User IP")});
    view->setModel(userList_);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setColumnWidth(0, kUserColumnWidth);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &ConnectedUsersDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(channelCombo_, &QComboBox::currentIndexChanged, this,
            &ConnectedUsersDialog::OnChannelChange);
}

ConnectedUsersDialog::~ConnectedUsersDialog() = default;

bool ConnectedUsersDialog::OnInitDialog()
{
    // GetChannelCount also fills two counts this dialog ignores. A failed call is shown as a link
    // failure, and the caller then does not run the dialog.
    int32_t unused1 = 0, unused2 = 0;
    if (!netClient_.GetChannelCount(serverName, ip, &channelTotal_, &unused1, &unused2, dataPort)) {
        prompts_.ShowMessage(this, tr("Link servr failed!"), Prompts::Buttons::Ok,
                             Prompts::Icon::Warning);
        return false;
    }
    // More channels than either table holds would only list empty channels.
    const uint32_t shown = std::min<uint32_t>(channelTotal_, CONNECT_IP_EX_CHANNELS);
    {
        const QSignalBlocker quiet(channelCombo_);  // the lists are not read yet
        for (uint32_t channel = 1; channel <= shown; ++channel)
            channelCombo_->addItem(tr("Channel%1").arg(channel));
        // With no channels the index is -1, which OnChannelChange treats as nothing to show.
        channelCombo_->setCurrentIndex(shown > 0 ? 0 : -1);
    }
    // A single channel leaves nothing to choose. With zero channels the box stays enabled but
    // empty.
    if (channelTotal_ == 1)
        channelCombo_->setEnabled(false);

    // Zeroed again, so a repeated call starts from empty tables whatever an earlier read left in
    // them.
    std::memset(&ipTable_, 0, sizeof ipTable_);
    std::memset(&ipTableEx_, 0, sizeof ipTableEx_);
    // The extended table is asked for first, and the older one only when that call fails.
    // tableKind_ records which table OnChannelChange must read.
    if (netClient_.GetConnectIpEx(serverName, ip, userName, password, &ipTableEx_, dataPort))
        tableKind_ = TableKind::kExtended;
    else if (netClient_.GetConnectIp(serverName, ip, userName, password, &ipTable_, dataPort))
        tableKind_ = TableKind::kOlder;
    else {
        prompts_.ShowMessage(this, tr("Get user IP failed!"), Prompts::Buttons::Ok,
                             Prompts::Icon::Warning);
        return false;
    }
    OnChannelChange();
    return true;
}

void ConnectedUsersDialog::OnChannelChange()
{
    const int channel = channelCombo_->currentIndex();
    if (channel < 0)
        return;
    userList_->removeRows(0, userList_->rowCount());
    QStringList users;
    // The box can list up to CONNECT_IP_EX_CHANNELS entries, so an index past the older table's
    // CONNECT_IP_CHANNELS shows no users instead of reading past that table.
    if (tableKind_ == TableKind::kOlder) {
        if (channel < CONNECT_IP_CHANNELS) {
            userCount_ = ClampedCount(ipTable_.clientCount[channel]);
            for (int i = 0; i < userCount_; ++i) {
                const uint8_t* a = ipTable_.clients[channel][i];
                // An older entry is four raw bytes printed as dotted decimal. For example, bytes
                // 192, 168, 1 and 20 give 192.168.1.20.
                users << QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
            }
        } else {
            userCount_ = 0;
        }
    } else {
        // The box was capped at CONNECT_IP_EX_CHANNELS entries, so the index stays inside this
        // table.
        userCount_ = ClampedCount(ipTableEx_.clientCount[channel]);
        for (int i = 0; i < userCount_; ++i) {
            const char* text = ipTableEx_.clients[channel][i];
            // An entry may fill all CONNECT_CLIENT_TEXT bytes with no terminator, so its length is
            // bounded by strnlen.
            users << QString::fromUtf8(text, int(strnlen(text, CONNECT_CLIENT_TEXT)));
        }
    }
    // Each client goes in at the top: the newest connection is listed first.
    for (const QString& user : users)
        userList_->insertRow(0, new QStandardItem(user));
    // Shows the clamped count, which equals the number of rows listed, not necessarily what the
    // device reported.
    res::Control<QLineEdit>(*this, kUsersCountEdit)->setText(QString::number(userCount_));
}

// Reads the model top to bottom, which is the reverse of the order the table held them in.
QStringList ConnectedUsersDialog::ShownUsers() const
{
    QStringList users;
    for (int row = 0; row < userList_->rowCount(); ++row)
        users << userList_->item(row)->text();
    return users;
}

}  // namespace vistrek
