#pragma once

#include <QDialog>

namespace vistrek {

// The about box: icon, version and date; OK or Escape close it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace vistrek
