#pragma once

#include <QDialog>

#include "device_records.h"

class QLineEdit;

namespace vistrek {

class Prompts;

// Edits the network parameters of one device. `record` is a copy of the row's
// record; it holds the edited values once the dialog ends with OK. Malformed
// addresses and ports outside 1-65535 (0 allowed for the multicast port) are
// refused and the dialog stays open.
class NetParamDialog : public QDialog {
    Q_OBJECT
public:
    NetParamDialog(const DeviceRecord& record, Prompts& prompts, QWidget* parent = nullptr);

    DeviceRecord record;

    void accept() override;  // OK

private:
    void OnInitDialog();
    QLineEdit* Edit(int id) const;
    bool ReadAddress(int editId, char (&field)[20], bool emptyMeansNone, const char* refusal);
    // Devices without multicast report port 0, so that port may stay 0.
    bool ReadPort(int editId, uint16_t& port, int lowest, const char* refusal);
    void Refuse(int editId, const char* message);

    Prompts& prompts_;
};

}  // namespace vistrek
