/*
 * Implements the remote-settings control. LinkServer reads a device's settings through the
 * netclient call, shows them in a modal SettingsWindow, and writes them back each time the user
 * presses Apply. The window keeps the settings it was shown and lays the user's edits over them in
 * Read, so fields it has no widget for go back to the device unchanged. The result is 1 only when
 * the read worked and no Apply was refused; closing without applying also gives 1. The plugin
 * class only hands out new controls.
 */
#include "RemoteSettingsControl.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>
#include <functional>

namespace vistrek {
namespace {

// The longest prefix that fits in maxBytes without splitting a character.
QByteArray CutUtf8(const QByteArray& text, int maxBytes)
{
    // Text that already fits is returned whole.
    if (text.size() <= maxBytes)
        return text;
    // Steps back over continuation bytes (10xxxxxx) from the first byte that would not fit, so the
    // cut lands at the start of a character. For "aé" (61 C3 A9) and maxBytes 2, text[2] is A9,
    // end moves to 1 and only "a" is kept.
    int end = maxBytes;
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

// The window the user works in, one per LinkServer call.
class SettingsWindow : public QDialog {
public:
    SettingsWindow(const QString& title, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("remoteSettingsWindow"));
        setWindowTitle(title);
        setMinimumWidth(420);  // room for the title naming the device
        auto* form = new QFormLayout;
        osd_ = Add<QLineEdit>(form, "OSD text:", "osdEdit");
        // One byte of osdText is kept for the terminating zero. This limit counts characters, so
        // Read cuts the text again in bytes.
        osd_->setMaxLength(int(sizeof RemoteSettings{}.osdText) - 1);
        resolution_ = Add<QComboBox>(form, "Resolution:", "resolutionCombo");
        // Show and Read use the item index as settings.resolution, so reordering these items
        // changes what is sent to the device.
        resolution_->addItems(
            {QStringLiteral("704x576"), QStringLiteral("1280x720"), QStringLiteral("1920x1080")});
        bitrate_ = AddNumber(form, "Bit rate (kbit/s):", "bitrateSpin", 64, 16384);
        frameRate_ = AddNumber(form, "Frame rate:", "frameRateSpin", 1, 30);
        brightness_ = AddNumber(form, "Brightness:", "brightnessSpin", 0, 100);
        contrast_ = AddNumber(form, "Contrast:", "contrastSpin", 0, 100);
        saturation_ = AddNumber(form, "Saturation:", "saturationSpin", 0, 100);
        hue_ = AddNumber(form, "Hue:", "hueSpin", 0, 100);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusLabel"));
        status_->setTextFormat(Qt::PlainText);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, this);
        buttons->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("applyButton"));
        buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
        // Apply calls onApply when it is set and leaves the window open; Close rejects the dialog,
        // which ends exec.
        connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
            if (onApply)
                onApply();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(status_);
        layout->addWidget(buttons);
    }

    void Show(const RemoteSettings& settings)
    {
        // Kept so that Read starts from exactly what the device sent.
        shown_ = settings;
        // osdText need not end in a zero; strnlen stops at the array's size.
        osd_->setText(QString::fromUtf8(settings.osdText,
                                        int(strnlen(settings.osdText, sizeof settings.osdText))));
        resolution_->setCurrentIndex(settings.resolution);
        // A spin box clamps a value outside its range, so Read sends the clamped value back.
        bitrate_->setValue(int(settings.bitrateKbps));
        frameRate_->setValue(settings.frameRate);
        brightness_->setValue(settings.brightness);
        contrast_->setValue(settings.contrast);
        saturation_->setValue(settings.saturation);
        hue_->setValue(settings.hue);
    }

    // What the device holds, with the user's changes over it: a value the
    // window cannot show stays as the device had it.
    RemoteSettings Read() const
    {
        RemoteSettings settings = shown_;
        // The whole array is cleared so no bytes of a longer old text remain, and the last byte
        // stays zero.
        std::memset(settings.osdText, 0, sizeof settings.osdText);
        const QByteArray osd = CutUtf8(osd_->text().toUtf8(), int(sizeof settings.osdText) - 1);
        std::memcpy(settings.osdText, osd.constData(), std::size_t(osd.size()));
        settings.bitrateKbps = uint32_t(bitrate_->value());
        settings.frameRate = uint8_t(frameRate_->value());
        settings.brightness = uint8_t(brightness_->value());
        settings.contrast = uint8_t(contrast_->value());
        settings.saturation = uint8_t(saturation_->value());
        settings.hue = uint8_t(hue_->value());
        // With no item selected, the device's own resolution is kept.
        if (resolution_->currentIndex() >= 0)
            settings.resolution = uint8_t(resolution_->currentIndex());
        return settings;
    }

    void SetStatus(const QString& text) { status_->setText(text); }

    std::function<void()> onApply;

private:
    // Creates the field as a child of the window, names it so it can be found, and adds it as a
    // labelled form row.
    template <typename Field>
    Field* Add(QFormLayout* form, const char* label, const char* name)
    {
        auto* field = new Field(this);
        field->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(label), field);
        return field;
    }
    QSpinBox* AddNumber(QFormLayout* form, const char* label, const char* name, int low, int high)
    {
        QSpinBox* box = Add<QSpinBox>(form, label, name);
        box->setRange(low, high);
        return box;
    }

    QLineEdit* osd_;
    QComboBox* resolution_;
    QSpinBox *bitrate_, *frameRate_, *brightness_, *contrast_, *saturation_, *hue_;
    QLabel* status_;
    RemoteSettings shown_{};
};

}  // namespace

RemoteSettingsControl::RemoteSettingsControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("remoteSettingsControl"));
}

int RemoteSettingsControl::LinkServer(const QString& serverName, const QString& ip, qint16 dataPort,
                                      const QString& userName, const QString& password)
{
    // Converted once and kept for the whole call, because the Apply handler passes their data
    // pointers again on every press.
    const QByteArray name = serverName.toUtf8(), address = ip.toLatin1(), user = userName.toUtf8(),
                     secret = password.toUtf8();
    // The port travels as a signed 16-bit value; the device's port is its bits.
    const auto port = static_cast<uint16_t>(dataPort);
    RemoteSettings settings{};
    // If the settings cannot be read, no window is shown and 0 is returned.
    if (!TELAV_ClientGetRemoteSettings(name.constData(), address.constData(), user.constData(),
                                       secret.constData(), &settings, port))
        return 0;

    // Parented to the top-level window that holds the hidden control, so it opens over the
    // program.
    SettingsWindow window(QStringLiteral("Remote settings - %1 (%2)").arg(serverName, ip),
                          this->window());
    window.Show(settings);
    bool allTaken = true;
    // Captures by reference; it runs only inside exec, while the window, the byte arrays and
    // allTaken still exist.
    window.onApply = [&] {
        const RemoteSettings changed = window.Read();
        const bool taken =
            TELAV_ClientSetRemoteSettings(name.constData(), address.constData(), user.constData(),
                                          secret.constData(), &changed, port) != 0;
        // One refused Apply makes the result 0, even if a later Apply is taken.
        allTaken &= taken;
        window.SetStatus(taken ? QStringLiteral("Settings saved on the device.")
                               : QStringLiteral("The device did not take the settings."));
    };
    window.exec();
    return allTaken ? 1 : 0;
}

// The new control belongs to parent, as the interface requires.
QWidget* RemoteSettingsPlugin::CreateControl(QWidget* parent)
{
    return new RemoteSettingsControl(parent);
}

}  // namespace vistrek
