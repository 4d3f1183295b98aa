#include "NetParamDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DeviceRecordText.h"
#include "DialogBuilder.h"
#include "Prompts.h"

namespace vistrek {
namespace {

enum EditId {
    kServerNameEdit = 1003,
    kIpEdit = 1004,
    kNetmaskEdit = 1005,
    kGatewayEdit = 1006,
    kMulticastIpEdit = 1007,
    kWebPortEdit = 1008,
    kDataPortEdit = 1009,
    kMulticastPortEdit = 1010,
    kDnsEdit = 1011,
};

constexpr int kAddressRoom = 15;  // "255.255.255.255"
constexpr int kPortRoom = 5;

struct LabelText {
    int id;
    const char* text;
};
constexpr LabelText kLabels[] = {
    {1021, "Servername:"}, {1035, "IP:"},        {1037, "Netmask:"},  {1038, "Gateway:"},
    {1041, "Multi IP:"},   {1042, "WEB port:"},  {1043, "Local port:"}, {1044, "Multi port:"},
    {1, "OK"},             {2, "CANCLE"},
};

}  // namespace

NetParamDialog::NetParamDialog(const DeviceRecord& source, Prompts& prompts, QWidget* parent)
    : QDialog(parent), record(source), prompts_(prompts)
{
    res::BuildDialog(*res::FindDialog(res::kNetParamDialog), *this);
    connect(res::Control<QPushButton>(*this, 1), &QPushButton::clicked, this,
            &NetParamDialog::accept);
    connect(res::Control<QPushButton>(*this, 2), &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

QLineEdit* NetParamDialog::Edit(int id) const { return res::Control<QLineEdit>(*this, id); }

void NetParamDialog::OnInitDialog()
{
    setWindowTitle(QStringLiteral("Modify net param"));
    for (const LabelText& label : kLabels)
        res::SetControlText(*this, label.id, QString::fromLatin1(label.text));
    Edit(kServerNameEdit)->setText(QString::fromUtf8(record.serverName));
    const std::pair<int, const char*> addresses[] = {
        {kIpEdit, record.ip},           {kNetmaskEdit, record.netmask},
        {kGatewayEdit, record.gateway}, {kMulticastIpEdit, record.multicastIp},
        {kDnsEdit, record.dns}};
    for (const auto& [id, text] : addresses) {
        Edit(id)->setMaxLength(kAddressRoom);
        Edit(id)->setText(QString::fromLatin1(text));
    }
    const std::pair<int, uint16_t> ports[] = {{kWebPortEdit, record.webPort},
                                              {kDataPortEdit, record.dataPort},
                                              {kMulticastPortEdit, record.multicastPort}};
    for (const auto& [id, value] : ports) {
        Edit(id)->setMaxLength(kPortRoom);
        Edit(id)->setText(QString::number(value));
    }
    res::FindControl(*this, 1)->setFocus(Qt::OtherFocusReason);
}

void NetParamDialog::Refuse(int editId, const char* message)
{
    prompts_.ShowMessage(this, QString::fromLatin1(message), Prompts::Buttons::Ok,
                         Prompts::Icon::Warning);
    Edit(editId)->setFocus(Qt::OtherFocusReason);
    Edit(editId)->selectAll();
}

bool NetParamDialog::ReadAddress(int editId, char (&field)[20], bool emptyMeansNone,
                                 const char* refusal)
{
    const QString text = Edit(editId)->text().trimmed();
    const bool valid = (emptyMeansNone && text.isEmpty()) ||
                       (editId == kNetmaskEdit ? IsNetmask(text) : IsDottedIpv4(text));
    if (!valid || text.size() > kAddressRoom) {
        Refuse(editId, refusal);
        return false;
    }
    CopyText(field, text.toLatin1().constData());
    return true;
}

bool NetParamDialog::ReadPort(int editId, uint16_t& port, int lowest, const char* refusal)
{
    const QString text = Edit(editId)->text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || text.size() > kPortRoom || value < lowest || value > 65535) {
        Refuse(editId, refusal);
        return false;
    }
    port = uint16_t(value);
    return true;
}

void NetParamDialog::accept()
{
    // Read into a copy so a refused value leaves `record` as it was.
    DeviceRecord edited = record;
    if (!ReadAddress(kIpEdit, edited.ip, false, "Please enter a valid IP address!"))
        return;
    if (!ReadAddress(kNetmaskEdit, edited.netmask, false, "Please enter a valid netmask!"))
        return;
    if (!ReadAddress(kGatewayEdit, edited.gateway, true, "Please enter a valid gateway!"))
        return;
    if (!ReadAddress(kMulticastIpEdit, edited.multicastIp, true,
                     "Please enter a valid multicast IP!"))
        return;
    if (!ReadAddress(kDnsEdit, edited.dns, true, "Please enter a valid DNS address!"))
        return;
    if (!ReadPort(kWebPortEdit, edited.webPort, 1, "WEB port must be between 1 and 65535!"))
        return;
    if (!ReadPort(kDataPortEdit, edited.dataPort, 1, "Local port must be between 1 and 65535!"))
        return;
    if (!ReadPort(kMulticastPortEdit, edited.multicastPort, 0,
                  "Multi port must be between 0 and 65535!"))
        return;
    const QByteArray name = CutUtf8(Edit(kServerNameEdit)->text().toUtf8(), sizeof edited.serverName - 1);
    CopyText(edited.serverName, name.constData());
    record = edited;
    QDialog::accept();
}

}  // namespace vistrek
