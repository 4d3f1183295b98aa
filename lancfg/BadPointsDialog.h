// The bad points dialog: the allowed range of static bad points before a
// detection (input mode), or the count a detection found (results mode).
#pragma once

#include <QDialog>

class QLineEdit;

namespace vistrek {

class Prompts;

struct BadPointValues {
    unsigned badPointCount = 0;
    unsigned minAllowed = 0;
    unsigned maxAllowed = 0;
};

class BadPointsDialog : public QDialog {
    Q_OBJECT
public:
    BadPointsDialog(Prompts& prompts, QWidget* parent = nullptr, BadPointValues values = {},
                    bool showResults = false);

    unsigned badPointCount;
    unsigned minAllowed;
    unsigned maxAllowed;
    const int showResults;

    // Reads the three edits; on a refused text tells why, focuses that edit
    // and returns false.
    bool ReadEdits();
    // Stays open, saying which values pass, until the minimum is below the
    // maximum.
    void accept() override;

private:
    // Tells why, then hands the edit the focus with its text selected.
    void Refuse(QLineEdit& edit, const QString& why);
    bool ReadUnsigned(int editId, unsigned& member, unsigned lowest, unsigned highest);

    Prompts& prompts_;
};

}  // namespace vistrek
