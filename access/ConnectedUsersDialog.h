// The clients connected to each video channel of one server. The lists are
// read once, when the dialog opens; the channel box only changes what is shown.
#pragma once

#include <QDialog>
#include <cstdint>

#include "device_records.h"

class QComboBox;
class QStandardItemModel;

namespace vistrek {

class NetClientApi;
class Prompts;

class ConnectedUsersDialog : public QDialog {
    Q_OBJECT
public:
    ConnectedUsersDialog(NetClientApi& netClient, Prompts& prompts, QWidget* parent = nullptr);
    ~ConnectedUsersDialog() override;

    char serverName[24] = {};
    char ip[40] = {};
    char userName[20] = {};
    char password[20] = {};
    uint16_t dataPort = 0;

    // Reads the channel count and the client lists. False, after telling the
    // user why, when the dialog has nothing to show.
    bool OnInitDialog();
    void OnChannelChange();

    int UserCount() const { return userCount_; }
    QStringList ShownUsers() const;

    // CUT disconnects nobody, and Enter does not close the dialog.
    void accept() override {}

private:
    enum class TableKind { kNone = -1, kExtended = 0, kOlder = 1 };

    NetClientApi& netClient_;
    Prompts& prompts_;
    QComboBox* channelCombo_;
    QStandardItemModel* userList_;
    int userCount_ = 0;
    ConnectIpTable ipTable_{};
    ConnectIpTableEx ipTableEx_{};
    TableKind tableKind_ = TableKind::kNone;
    uint32_t channelTotal_ = 0;
};

}  // namespace vistrek
