/*
 * Builds the about box from its resource template and closes it when control 1 is clicked.
 */
#include "AboutDialog.h"

#include <QPushButton>

#include "DialogBuilder.h"

namespace vistrek {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    res::BuildDialog(*res::FindDialog(res::kAboutDialog), *this);
    connect(res::Control<QPushButton>(*this, 1), &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vistrek
