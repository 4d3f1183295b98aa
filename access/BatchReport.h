// A batch command's result per device, shown as a table the user can copy or
// save as CSV. Every text in it is shown as plain text.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

namespace vistrek {

class Prompts;

struct ReportLine {
    QString ip, mac, name, result, reason;
};

// A header line, then one line per device; cells a spreadsheet would run as
// formulas are defused.
QString ReportCsv(const std::vector<ReportLine>& lines);

class BatchReportDialog : public QDialog {
    Q_OBJECT
public:
    BatchReportDialog(const QString& title, const QString& summary, std::vector<ReportLine> lines,
                      Prompts& prompts, QWidget* parent = nullptr);

    // "Copy": the report as CSV on the clipboard.
    void Copy();
    // "Save...": asks for a file and writes the report to it; false when
    // nothing was written.
    bool Save();

private:
    std::vector<ReportLine> lines_;
    Prompts& prompts_;
};

}  // namespace vistrek
