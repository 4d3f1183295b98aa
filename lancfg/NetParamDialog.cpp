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

bool ParseIpv4(const QString& text, quint32* value)
{
    const QStringList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    quint32 result = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < '0' || c > '9')
                return false;
        const int octet = part.toInt();
        if (octet > 255)
            return false;
        result = (result << 8) | quint32(octet);
    }
    if (value)
        *value = result;
    return true;
}

}  // namespace

bool IsDottedIpv4(const QString& text) { return ParseIpv4(text, nullptr); }

bool IsNetmask(const QString& text)
{
    quint32 mask = 0;
    if (!ParseIpv4(text, &mask) || mask == 0)
        return false;
    const quint32 inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;  // ones then zeros
}

QByteArray CutUtf8(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int cut = maxBytes;
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)  // inside a character
        --cut;
    return bytes.left(cut);
}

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
    for (const LabelText& label : kLabels) {
        QWidget* control = res::FindControl(*this, label.id);
        if (auto* button = qobject_cast<QPushButton*>(control))
            button->setText(QString::fromLatin1(label.text));
        else if (auto* text = qobject_cast<QLabel*>(control))
            text->setText(QString::fromLatin1(label.text));
    }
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
                         Prompts::Icon::Exclamation);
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
    NetParamDialog& d = *this;
    auto readAll = [&] {
        return d.ReadAddress(kIpEdit, edited.ip, false, "Please enter a valid IP address!") &&
               d.ReadAddress(kNetmaskEdit, edited.netmask, false, "Please enter a valid netmask!") &&
               d.ReadAddress(kGatewayEdit, edited.gateway, true, "Please enter a valid gateway!") &&
               d.ReadAddress(kMulticastIpEdit, edited.multicastIp, true,
                             "Please enter a valid multicast IP!") &&
               d.ReadAddress(kDnsEdit, edited.dns, true, "Please enter a valid DNS address!") &&
               d.ReadPort(kWebPortEdit, edited.webPort, 1, "WEB port must be between 1 and 65535!") &&
               d.ReadPort(kDataPortEdit, edited.dataPort, 1,
                          "Local port must be between 1 and 65535!") &&
               d.ReadPort(kMulticastPortEdit, edited.multicastPort, 0,
                          "Multi port must be between 0 and 65535!");
    };
    if (!readAll())
        return;
    const QByteArray name = CutUtf8(Edit(kServerNameEdit)->text(), sizeof edited.serverName - 1);
    CopyText(edited.serverName, name.constData());
    record = edited;
    QDialog::accept();
}

}  // namespace vistrek
