// Chooses the one firmware file of a batch: an ITM file or a ROM web-page
// image. The row whose "View" last ended with a file decides the kind.
#pragma once

#include <QDialog>
#include <QString>

namespace vistrek {

class Prompts;

class UpgradeFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpgradeFileDialog(Prompts& prompts, QWidget* parent = nullptr);

    QString itmPath;
    QString romPath;
    int isItm = 1;
    int fileChosen = 0;

    // The path of the batch's kind.
    const QString& ChosenPath() const { return isItm ? itmPath : romPath; }

    void OnBrowseItm();
    void OnBrowseRom();
    void accept() override;  // OK

private:
    void Browse(const char* filter, const char* defaultExtension, int editId, int itm);

    Prompts& prompts_;
};

}  // namespace vistrek
