/*
 * Turns a batch command's per-device results into a read-only five-column table and into CSV text.
 * The dialog keeps its own copy of the lines. The table is filled once, at construction, while
 * Copy and Save each rebuild the CSV from that copy through ReportCsv, so the table, the clipboard
 * and the file show the same cells in the same column order. Save picks its path and reports a
 * write error through Prompts.
 */
#include "BatchReport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "InventoryFormat.h"
#include "Prompts.h"

namespace vistrek {
namespace {

// The one place that fixes the column order: ColumnTitles and the literal CSV header must name the
// same five fields in this order.
QStringList Cells(const ReportLine& line)
{
    return {line.ip, line.mac, line.name, line.result, line.reason};
}

QStringList ColumnTitles()
{
    return {BatchReportDialog::tr("IP Address"), BatchReportDialog::tr("MAC"),
            BatchReportDialog::tr("Server Name"), BatchReportDialog::tr("Result"),
            BatchReportDialog::tr("Reason")};
}

QTableWidget* MakeTable(const std::vector<ReportLine>& lines, QWidget* parent)
{
    // The column count comes from the titles, five here, and there is one row per line, so an
    // empty report gives a table with headers and no rows.
    auto* table = new QTableWidget(int(lines.size()), int(ColumnTitles().size()), parent);
    table->setObjectName(QStringLiteral("results"));
    table->setHorizontalHeaderLabels(ColumnTitles());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < int(lines.size()); ++row) {
        const QStringList cells = Cells(lines[row]);
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    return table;
}

}  // namespace

QString ReportCsv(const std::vector<ReportLine>& lines)
{
    // The header line is written as it stands. Every cell goes through CsvField before the comma
    // join, and each line ends in a newline, so two report lines give three text lines.
    QString text = QStringLiteral("ip,mac,name,result,reason\n");
    for (const ReportLine& line : lines) {
        QStringList fields;
        for (const QString& cell : Cells(line))
            fields << CsvField(cell);
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

BatchReportDialog::BatchReportDialog(const QString& title, const QString& summary,
                                     std::vector<ReportLine> lines, Prompts& prompts,
                                     QWidget* parent)
    : QDialog(parent), lines_(std::move(lines)), prompts_(prompts)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(summary, this);
    label->setObjectName(QStringLiteral("summary"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    // Built from lines_, since the lines parameter was moved into it and is empty by now.
    layout->addWidget(MakeTable(lines_, this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    QPushButton* save = buttons->addButton(tr("Save..."), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    save->setObjectName(QStringLiteral("saveButton"));
    connect(copy, &QPushButton::clicked, this, &BatchReportDialog::Copy);
    connect(save, &QPushButton::clicked, this, &BatchReportDialog::Save);
    // Close has the rejected role, so it and Escape end the dialog. Copy and Save are action-role
    // buttons and leave it open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
}

void BatchReportDialog::Copy()
{
    QApplication::clipboard()->setText(ReportCsv(lines_));
}

bool BatchReportDialog::Save()
{
    const QString path =
        prompts_.PickSaveFile(this, tr("CSV file (*.csv)|*.csv||"), QStringLiteral("csv"));
    // An empty path ends Save with nothing written and no message.
    if (path.isEmpty())
        return false;
    const QByteArray text = ReportCsv(lines_).toUtf8();
    // Written aside and renamed, so a failure never leaves half a report.
    QSaveFile file(path);
    // Each step must succeed in turn. A short write skips commit, and errorString then tells why.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    prompts_.ShowMessage(
        this, tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()),
        Prompts::Buttons::Ok, Prompts::Icon::Warning);
    return false;
}

}  // namespace vistrek
