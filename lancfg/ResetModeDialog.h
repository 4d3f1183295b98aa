#pragma once

#include <QDialog>

namespace vistrek {

// Asks between a plain factory restore (mode 0) and a deep one (mode 1).
// Its texts stay the resource's.
class ResetModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResetModeDialog(QWidget* parent = nullptr);

    int mode = 0;

    void accept() override;

    // The note under the radio buttons for each mode.
    static QString NoteFor(int mode);

private:
    int CheckedRadio() const;
    void OnModeClicked();
};

}  // namespace vistrek
