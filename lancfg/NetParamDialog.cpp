/*
 * Lets the user edit a device's network parameters and accepts the result only when every field is
 * valid. The constructor builds the dialog from its resource, wires OK and Cancel, and fills the
 * edits from a copy of the source record through OnInitDialog. accept reads each edit into a
 * second copy, in a fixed order, and stops at the first refusal, which Refuse reports with the
 * edit focused. Only when all fields pass is the public record replaced and the dialog accepted,
 * so callers read record after an Accepted result.
 */
#include "NetParamDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "DeviceRecordText.h"
#include "DialogBuilder.h"
#include "Prompts.h"

namespace vistrek {
namespace {

// 15 characters is the longest dotted IPv4 text.
constexpr int kAddressRoom = 15;  // "255.255.255.255"
// Five characters hold the largest port, 65535.
constexpr int kPortRoom = 5;

// QT_TRANSLATE_NOOP only marks these strings for extraction under the NetParamDialog context; they
// stay untranslated literals in the table.
constexpr res::ControlText kLabels[] = {
    {kNetServerNameLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Servername:")},
    {kNetIpLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "IP:")},
    {kNetMaskLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Netmask:")},
    {kNetGatewayLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Gateway:")},
    {kNetMulticastLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Multi IP:")},
    {kNetWebPortLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "WEB port:")},
    {kNetDataPortLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Local port:")},
    {kNetMulticastPortLabel, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "Multi port:")},
    {kOkButton, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "OK")},
    {kCancelButton, QT_TRANSLATE_NOOP("vistrek::NetParamDialog", "CANCLE")},
};

}  // namespace

NetParamDialog::NetParamDialog(const DeviceRecord& source, Prompts& prompts, QWidget* parent)
    : QDialog(parent), record(source), prompts_(prompts)
{
    res::BuildDialog(*res::FindDialog(res::kNetParamDialog), *this);
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &NetParamDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    OnInitDialog();
}

QLineEdit* NetParamDialog::Edit(int id) const
{
    return res::Control<QLineEdit>(*this, id);
}

void NetParamDialog::OnInitDialog()
{
    setWindowTitle(tr("Modify net param"));
    res::SetControlTexts(*this, kLabels);
    // The server name is read as UTF-8 while the address fields are read as Latin-1, matching how
    // accept writes them back.
    Edit(kNetServerNameEdit)->setText(QString::fromUtf8(record.serverName));
    const std::pair<int, const char*> addresses[] = {{kNetIpEdit, record.ip},
                                                     {kNetMaskEdit, record.netmask},
                                                     {kNetGatewayEdit, record.gateway},
                                                     {kNetMulticastEdit, record.multicastIp},
                                                     {kNetDnsEdit, record.dns}};
    for (const auto& [id, text] : addresses) {
        Edit(id)->setMaxLength(kAddressRoom);
        Edit(id)->setText(QString::fromLatin1(text));
    }
    const std::pair<int, uint16_t> ports[] = {{kNetWebPortEdit, record.webPort},
                                              {kNetDataPortEdit, record.dataPort},
                                              {kNetMulticastPortEdit, record.multicastPort}};
    for (const auto& [id, value] : ports) {
        Edit(id)->setMaxLength(kPortRoom);
        Edit(id)->setText(QString::number(value));
    }
    res::FindControl(*this, kOkButton)->setFocus(Qt::OtherFocusReason);
}

void NetParamDialog::Refuse(int editId, const char* message)
{
    // The messages come in marked with QT_TR_NOOP, so tr() here is where they are actually
    // translated, in this class's context.
    prompts_.ShowMessage(this, tr(message), Prompts::Buttons::Ok, Prompts::Icon::Warning);
    Edit(editId)->setFocus(Qt::OtherFocusReason);
    Edit(editId)->selectAll();
}

bool NetParamDialog::ReadAddress(int editId, char (&field)[20], bool emptyMeansNone,
                                 const char* refusal)
{
    const QString text = Edit(editId)->text().trimmed();
    // An empty field passes only where emptyMeansNone is set (gateway, multicast, DNS). The
    // netmask edit is checked as a netmask, and every other address as a dotted IPv4.
    const bool valid = (emptyMeansNone && text.isEmpty()) ||
                       (editId == kNetMaskEdit ? IsNetmask(text) : IsDottedIpv4(text));
    if (!valid || text.size() > kAddressRoom) {
        Refuse(editId, refusal);
        return false;
    }
    // An accepted empty text is copied too, so clearing an optional address clears it in the
    // record.
    CopyText(field, text.toLatin1().constData());
    return true;
}

bool NetParamDialog::ReadPort(int editId, uint16_t& port, int lowest, const char* refusal)
{
    const QString text = Edit(editId)->text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on empty or non-numeric text. The range is lowest to 65535, so "0" fails for the
    // web and data ports but passes for the multicast port, and "65536" always fails.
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
    // The checks run in the order IP, netmask, gateway, multicast, DNS, then web, data and
    // multicast ports, so the first bad field in that order is the one reported.
    if (!ReadAddress(kNetIpEdit, edited.ip, false, QT_TR_NOOP("Please enter a valid IP address!")))
        return;
    if (!ReadAddress(kNetMaskEdit, edited.netmask, false,
                     QT_TR_NOOP("Please enter a valid netmask!")))
        return;
    if (!ReadAddress(kNetGatewayEdit, edited.gateway, true,
                     QT_TR_NOOP("Please enter a valid gateway!")))
        return;
    if (!ReadAddress(kNetMulticastEdit, edited.multicastIp, true,
                     QT_TR_NOOP("Please enter a valid multicast IP!")))
        return;
    if (!ReadAddress(kNetDnsEdit, edited.dns, true,
                     QT_TR_NOOP("Please enter a valid DNS address!")))
        return;
    if (!ReadPort(kNetWebPortEdit, edited.webPort, 1,
                  QT_TR_NOOP("WEB port must be between 1 and 65535!")))
        return;
    if (!ReadPort(kNetDataPortEdit, edited.dataPort, 1,
                  QT_TR_NOOP("Local port must be between 1 and 65535!")))
        return;
    if (!ReadPort(kNetMulticastPortEdit, edited.multicastPort, 0,
                  QT_TR_NOOP("Multi port must be between 0 and 65535!")))
        return;
    // The server name is never refused; it is only cut by CutUtf8 to one byte less than the
    // field's size before being copied.
    const QByteArray name =
        CutUtf8(Edit(kNetServerNameEdit)->text().toUtf8(), sizeof edited.serverName - 1);
    CopyText(edited.serverName, name.constData());
    // The record is replaced only after every field has passed.
    record = edited;
    QDialog::accept();
}

}  // namespace vistrek
