// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemplateResults/ReportPrinting.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextOption>

#include "Metrics_Papers/Files/WholeFileSave.h"
#include "TemplateResults/PrintSpooler.h"
#include "TemplateResults/ReportText.h"

namespace {

// The printed report's size, whatever size the box shows it in.
constexpr qreal PrintedPointSize = 8.0;
// A tab (pasted into the box) reaches the next multiple of this many columns.
constexpr int TabColumns = 8;
// The least margin on each side of the printed text: many printers cannot print nearer to the
// paper's edge than 4 to 6 mm, and a PDF file is printed on any of them.
constexpr qreal LeastMarginMm = 10.0;
constexpr qreal PointsPerMm = 72.0 / 25.4;

// True when a row of the laid-out text would put no ink on the page.
bool IsBlank(const QString& line, const QTextLine& row) {
    return line.mid(row.textStart(), row.textLength()).trimmed().isEmpty();
}

} // namespace

QMarginsF PrintedMargins(const QPageLayout& layout) {
    // Each side takes the largest of the margin asked for, the printer's own (its hardware
    // margins, where it reports them) and the least margin.
    QPageLayout inPoints = layout;
    inPoints.setUnits(QPageLayout::Point); // converts the margins and the hardware margins
    const QMarginsF asked = inPoints.margins();
    const QMarginsF hardware = inPoints.minimumMargins();
    const qreal least = LeastMarginMm * PointsPerMm;
    const auto side = [least](qreal a, qreal b) { return std::max({a, b, least}); };
    return {side(asked.left(), hardware.left()), side(asked.top(), hardware.top()),
            side(asked.right(), hardware.right()), side(asked.bottom(), hardware.bottom())};
}

bool PrintText(QPrinter& printer, const QString& text, QString& error) {
    QFont font = ReportFont();
    font.setPointSizeF(PrintedPointSize);

    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("the printer could not begin the pages");
        return false;
    }
    // The text keeps the printed margins (PrintedMargins) from the paper's edges. The painter's
    // origin is the top left corner of the page layout's paint area, which may lie nearer the
    // edge: the text is moved in from there.
    const QPageLayout pageLayout = printer.pageLayout();
    const int resolution = printer.resolution();
    const QRectF paper = pageLayout.fullRectPixels(resolution);
    const QRectF origin = pageLayout.paintRectPixels(resolution);
    const QRectF printable = paper.marginsRemoved(PrintedMargins(pageLayout) * (resolution / 72.0));
    painter.translate(printable.topLeft() - origin.topLeft());
    const QFontMetricsF metrics(font, &printer);
    const qreal rowHeight = metrics.lineSpacing();

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TabColumns * metrics.horizontalAdvance(QLatin1Char(' ')));

    // Rows are placed page by page; a page is begun only when a row with ink needs it, so that
    // pages in the middle holding only empty lines are still printed, but the empty lines at
    // the end (the report's last line end, and the one printing adds) never start a page.
    int page = 0;
    int pagesBegun = 0;
    qreal top = 0;
    for (const QString& line : TextLines(text)) {
        QTextLayout layout(line, font, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(printable.width());
        layout.endLayout();

        const int rows = std::max(layout.lineCount(), 1); // an empty line still takes a row
        for (int i = 0; i < rows; ++i) {
            // The check on top stops a page shorter than one row from asking for pages forever.
            if (top > 0 && top + rowHeight > printable.height()) {
                ++page;
                top = 0;
            }
            if (i < layout.lineCount() && !IsBlank(line, layout.lineAt(i))) {
                for (; pagesBegun < page; ++pagesBegun) {
                    if (!printer.newPage()) {
                        painter.end();
                        error = QStringLiteral("the printer could not begin a new page");
                        return false;
                    }
                }
                const QTextLine row = layout.lineAt(i);
                row.draw(&painter, QPointF(0, top - row.y()));
            }
            top += rowHeight;
        }
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        error = QStringLiteral("the printer could not finish the pages");
        return false;
    }
    return true;
}

namespace {

// Lays text out as PrintText does into a PDF file at path, on pages of the given layout.
bool RenderPdf(const QString& text, const QString& title, const QPageLayout& layout,
               const QString& path, QString& error) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    printer.setCreator(title);
    return PrintText(printer, text, error);
}

} // namespace

QPageLayout ReportPageLayout() {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    // The printer's own paper and margins; without a printer, those Qt gives a new printer
    // (the paper of the user's locale).
    return target.isNull() ? QPrinter().pageLayout() : QPrinter(target).pageLayout();
}

namespace {

// Makes the pages of text as a PDF file and hands it to the spooler as one job on the queue
// `name`, with the spooler's options (copies, pages...). The spooler, unlike Qt's own
// hand-over, says when the printer refuses the job, and the user is told.
bool SendToQueue(const QString& text, const QString& title, const QString& name,
                 const QPageLayout& layout, const SpoolerOptions& options, QString& error) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        error = QStringLiteral("The report could not be printed: no temporary file for the "
                               "pages (%1)")
                    .arg(folder.errorString());
        return false;
    }
    const QString pages = folder.filePath(QStringLiteral("report.pdf"));
    QString reason;
    if (!RenderPdf(text, title, layout, pages, reason)) {
        error = QStringLiteral("The report could not be printed on \"%1\": %2").arg(name, reason);
        return false;
    }

    // A name "printer/instance" names a saved set of options; the spooler wants the printer.
    const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    std::string spoolerReason;
    if (!SubmitPrintJob(queue.toStdString(), pages.toLocal8Bit().toStdString(),
                        title.toUtf8().toStdString(), options, spoolerReason)) {
        error = QStringLiteral("The printer \"%1\" did not accept the print job: %2")
                    .arg(name, QString::fromStdString(spoolerReason));
        return false;
    }
    return true;
}

// The spooler's options for what the print dialog chose beyond the printer and the paper.
SpoolerOptions ChosenOptions(const QPrinter& chosen) {
    SpoolerOptions options;
    if (chosen.copyCount() > 1) {
        options.push_back({"copies", std::to_string(chosen.copyCount())});
        options.push_back({"collate", chosen.collateCopies() ? "true" : "false"});
    }
    // "1-3,5": the page ranges are written as the spooler's page-ranges option reads them.
    if (chosen.printRange() == QPrinter::PageRange && !chosen.pageRanges().isEmpty())
        options.push_back({"page-ranges", chosen.pageRanges().toString().toStdString()});
    switch (chosen.duplex()) {
    case QPrinter::DuplexLongSide:
        options.push_back({"sides", "two-sided-long-edge"});
        break;
    case QPrinter::DuplexShortSide:
        options.push_back({"sides", "two-sided-short-edge"});
        break;
    case QPrinter::DuplexNone:
        options.push_back({"sides", "one-sided"});
        break;
    case QPrinter::DuplexAuto:
        break; // the printer's own setting
    }
    return options;
}

} // namespace

bool PrintOnDefaultPrinter(const QString& text, const QString& title, QString& error) {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        error = QStringLiteral("No default printer is set up, so nothing was printed");
        return false;
    }
    return SendToQueue(text, title, target.printerName(), QPrinter(target).pageLayout(), {}, error);
}

bool PrintOnChosenPrinter(const QString& text, const QString& title, const QPrinter& chosen,
                          QString& error) {
    if (chosen.outputFormat() == QPrinter::PdfFormat) {
        // "Print to file" in the dialog: the pages of Print All, in the file named there.
        const QString path = chosen.outputFileName();
        if (path.isEmpty()) {
            error = QStringLiteral("No file name was given, so nothing was printed");
            return false;
        }
        QString reason;
        if (!SaveTextAsPdf(text, title, chosen.pageLayout(), path, reason)) {
            error =
                QStringLiteral("The report could not be printed to \"%1\": %2").arg(path, reason);
            return false;
        }
        return true;
    }
    if (chosen.printerName().isEmpty()) {
        error = QStringLiteral("No printer was chosen, so nothing was printed");
        return false;
    }
    return SendToQueue(text, title, chosen.printerName(), chosen.pageLayout(),
                       ChosenOptions(chosen), error);
}

bool SaveTextAsPdf(const QString& text, const QString& title, const QString& path, QString& error) {
    return SaveTextAsPdf(text, title, ReportPageLayout(), path, error);
}

bool SaveTextAsPdf(const QString& text, const QString& title, const QPageLayout& layout,
                   const QString& path, QString& error) {
    // The pages are made in a temporary folder and then put in place whole, so that a failure
    // on the way leaves an earlier file of that name as it was.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        error = QStringLiteral("no temporary file for the pages (%1)").arg(folder.errorString());
        return false;
    }
    const QString pages = folder.filePath(QStringLiteral("report.pdf"));
    QString reason;
    if (!RenderPdf(text, title, layout, pages, reason)) {
        error = QStringLiteral("the pages could not be made: %1").arg(reason);
        return false;
    }
    QFile made(pages);
    if (!made.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the pages could not be made: %1").arg(made.errorString());
        return false;
    }
    const QByteArray bytes = made.readAll();
    // Qt's PDF writer does not report a write that fails (a full disk): a PDF file ends with
    // its end-of-file mark, which a cut one lacks.
    if (made.error() != QFileDevice::NoError || !bytes.trimmed().endsWith("%%EOF")) {
        error = QStringLiteral("the pages could not be made: the temporary PDF file in %1 was "
                               "not written whole")
                    .arg(QDir::toNativeSeparators(folder.path()));
        return false;
    }
    std::string saveReason;
    if (SaveWholeFile(QFile::encodeName(path).toStdString(), bytes.toStdString(), saveReason))
        return true;
    error = QString::fromLocal8Bit(saveReason);
    return false;
}
