// SPDX-License-Identifier: GPL-3.0-or-later
// Printed reports, rendered into PDF files as a printer would receive them and read back with
// poppler's pdftotext and pdfinfo: every line in order, on as many pages as needed, in an
// 8-point fixed-pitch font, wide lines wrapped at the margin.
#include <QAction>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "RecordingPrinterDialogs.h"
#include "TemplateResults/ReportPrinting.h"
#include "TemplateResults/TfrmTemplateResults.h"

namespace {

// Bounded: a tool that does not answer fails the test instead of hanging it.
constexpr int ToolTimeoutMs = 30000;

// A4 with 15 mm margins, all in points: the page the text must stay inside.
constexpr double PageWidthPt = 595.276;
constexpr double MarginPt = 15.0 * 72.0 / 25.4;

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(ToolTimeoutMs) || tool.exitCode() != 0)
        return "<" + program + " failed: " + tool.readAllStandardError() + ">";
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The non-empty lines of each page, blanks at either end removed.
QList<QStringList> PageLines(const QString& pdf) {
    QList<QStringList> pages;
    const QString text = RunTool("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    for (const QString& page : text.split('\f')) {
        QStringList lines;
        for (const QString& line : page.split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        pages << lines;
    }
    // pdftotext ends every page with a form feed, leaving an empty piece after the last.
    if (!pages.isEmpty() && pages.back().isEmpty())
        pages.removeLast();
    return pages;
}

int PageCount(const QString& pdf) {
    const QRegularExpressionMatch match =
        QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
            .match(RunTool("pdfinfo", {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Each word with its box in points from the top left of the page (first page only).
QList<Word> Words(const QString& pdf) {
    QList<Word> words;
    const QString html = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                  "yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

const Word* Find(const QList<Word>& words, const QString& text) {
    for (const Word& word : words)
        if (word.text == text)
            return &word;
    return nullptr;
}

QStringList Trimmed(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    return kept;
}

std::vector<std::string> Utf8(const QStringList& lines) {
    std::vector<std::string> utf8;
    for (const QString& line : lines)
        utf8.push_back(line.toStdString());
    return utf8;
}

} // namespace

class ReportPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printAllHasEveryLineInOrder();
    void longReportRunsOverSeveralPages();
    void eightPointFixedPitchRows();
    void wideLineWrapsAtTheMargin();
    void printSelectionHasOnlyTheSelection();
    void emptyReportPrintsOneBlankPage();
    void savedPdfHoldsEveryLineOnItsPages();
    void textKeepsTheMarginsFromThePapersEdges_data();
    void textKeepsTheMarginsFromThePapersEdges();

private:
    QString Print(const QString& text);

    RecordingPrinterDialogs* dialogs = nullptr;
    TfrmTemplateResults* window = nullptr;
    QTemporaryDir* folder = nullptr;
};

void ReportPrintingTest::init() {
    dialogs = new RecordingPrinterDialogs;
    window = new TfrmTemplateResults(*dialogs, *dialogs);
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
}

void ReportPrintingTest::cleanup() {
    delete window;
    delete dialogs;
    delete folder;
}

// Prints text as Print All and Print Selection do, into a PDF file instead of a printer.
QString ReportPrintingTest::Print(const QString& text) {
    const QString pdf = folder->filePath("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QString error;
    if (!PrintText(printer, text, error))
        return "<" + error + ">";
    return pdf;
}

void ReportPrintingTest::printAllHasEveryLineInOrder() {
    const QStringList report = {
        "",
        "GAPSCORE.EXE: Point estimate and confidence limits on the abnormality of test score "
        "differences",
        "",
        " User's Notes: Case 12, first assessment",
        "               Retest planned",
        " ",
        " INPUTS:",
        " Mean of the control or normative sample on Test X= 100",
        " Correlation between Tests X and Y in normative sample= 0.6",
        "",
        "",
        " OUTPUTS:",
        " 95% lower confidence limits on the percentage = 0.904%",
        " Zürich – 5 µm",
        ""};
    window->AppendLines(Utf8(report));
    const QString pdf = Print(window->TextToPrint(false));
    QCOMPARE(PageCount(pdf), 1);
    QCOMPARE(PageLines(pdf), QList<QStringList>{Trimmed(report)});
}

void ReportPrintingTest::longReportRunsOverSeveralPages() {
    QStringList report;
    for (int i = 1; i <= 400; ++i)
        report << QStringLiteral(" Line %1 of the long report").arg(i, 3, 10, QLatin1Char('0'));
    report << ""; // a report ends in an empty line
    window->AppendLines(Utf8(report));
    const QString pdf = Print(window->TextToPrint(false));

    const QList<QStringList> pages = PageLines(pdf);
    QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));
    QCOMPARE(PageCount(pdf), pages.size()); // no page without a line on it
    QStringList all;
    for (const QStringList& page : pages) {
        QVERIFY(!page.isEmpty());
        all << page;
    }
    QCOMPARE(all, Trimmed(report));
    // Full pages all hold the same number of lines; the last holds the rest.
    for (int p = 1; p + 1 < pages.size(); ++p)
        QCOMPARE(pages[p].size(), pages[0].size());
    QVERIFY(pages.back().size() <= pages[0].size());
}

void ReportPrintingTest::eightPointFixedPitchRows() {
    window->AppendLines({"iiiiiiiiii", "WWWWWWWWWW", "", "", "after"});
    const QList<Word> words = Words(Print(window->TextToPrint(false)));
    const Word* narrow = Find(words, "iiiiiiiiii");
    const Word* wide = Find(words, "WWWWWWWWWW");
    const Word* after = Find(words, "after");
    QVERIFY(narrow && wide && after);

    // Fixed pitch: ten i's as wide as ten W's. An 8-point Courier-like face advances about
    // 0.6 em = 4.8 points a character.
    const double narrowWidth = narrow->xMax - narrow->xMin;
    const double wideWidth = wide->xMax - wide->xMin;
    QVERIFY2(qAbs(narrowWidth - wideWidth) < 0.2,
             qPrintable(QString("%1 vs %2").arg(narrowWidth).arg(wideWidth)));
    QVERIFY2(narrowWidth / 10 > 4.5 && narrowWidth / 10 < 5.1,
             qPrintable(QString::number(narrowWidth / 10)));

    // Rows about 8 to 11 points apart; the two empty lines keep their rows.
    const double row = wide->yMin - narrow->yMin;
    QVERIFY2(row > 8 && row < 11, qPrintable(QString::number(row)));
    QVERIFY2(qAbs((after->yMin - wide->yMin) - 3 * row) < 0.5,
             qPrintable(QString::number(after->yMin - wide->yMin)));
    // The first row starts at the top margin.
    QVERIFY2(narrow->yMin >= MarginPt - 0.5 && narrow->yMin < MarginPt + row,
             qPrintable(QString::number(narrow->yMin)));
    QVERIFY2(qAbs(narrow->xMin - MarginPt) < 1.0, qPrintable(QString::number(narrow->xMin)));
}

void ReportPrintingTest::wideLineWrapsAtTheMargin() {
    QStringList tokens;
    for (int i = 1; i <= 60; ++i)
        tokens << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString wide = tokens.join(QStringLiteral("   ")); // about 300 characters
    window->AppendLines(Utf8({"before", wide, "after"}));
    const QString pdf = Print(window->TextToPrint(false));

    // In reading order: row by row, left to right.
    QList<Word> words = Words(pdf);
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return qRound(a.yMin) != qRound(b.yMin) ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    QStringList seen;
    QSet<int> rows;
    for (const Word& word : words) {
        if (word.text.startsWith('w')) {
            seen << word.text;
            rows.insert(qRound(word.yMin));
        }
        QVERIFY2(word.xMax <= PageWidthPt - MarginPt + 0.5,
                 qPrintable(word.text + " ends at " + QString::number(word.xMax)));
    }
    QCOMPARE(seen, tokens);
    QVERIFY2(rows.size() >= 3, qPrintable(QString::number(rows.size())));
    const QStringList lines = PageLines(pdf).value(0);
    QCOMPARE(lines.front(), QStringLiteral("before"));
    QCOMPARE(lines.back(), QStringLiteral("after"));
}

void ReportPrintingTest::printSelectionHasOnlyTheSelection() {
    window->AppendLines({"first line", "second line", "third line", "fourth line"});
    // Selected as the user drags: from the "c" of "second" to the end of "third".
    const QString text = window->memoResults->toPlainText();
    QTextCursor cursor = window->memoResults->textCursor();
    cursor.setPosition(text.indexOf("cond"));
    cursor.setPosition(text.indexOf("third line") + 10, QTextCursor::KeepAnchor);
    window->memoResults->setTextCursor(cursor);

    QCOMPARE(window->TextToPrint(true), QStringLiteral("cond line\nthird line\n"));
    const QString pdf = Print(window->TextToPrint(true));
    QCOMPARE(PageLines(pdf), QList<QStringList>{(QStringList{"cond line", "third line"})});
}

void ReportPrintingTest::emptyReportPrintsOneBlankPage() {
    QCOMPARE(window->TextToPrint(false), QStringLiteral("\n"));
    const QString pdf = Print(window->TextToPrint(false));
    QCOMPARE(PageCount(pdf), 1);
    QCOMPARE(PageLines(pdf), QList<QStringList>{QStringList{}}); // one page, no text
}

void ReportPrintingTest::savedPdfHoldsEveryLineOnItsPages() {
    // Without a printer the pages are those of a new printer: every line, in order, a new
    // page when one is full.
    QStringList report;
    for (int i = 1; i <= 400; ++i)
        report << QStringLiteral(" Line %1 of the long report").arg(i, 3, 10, QLatin1Char('0'));
    report << "";
    window->AppendLines(Utf8(report));
    const QString pdf = folder->filePath("results.pdf");
    dialogs->saveFileAnswers.push_back(pdf.toStdString());
    window->mnuSaveAsPdf->trigger();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});

    const QList<QStringList> pages = PageLines(pdf);
    QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));
    QCOMPARE(PageCount(pdf), pages.size());
    QStringList all;
    for (const QStringList& page : pages)
        all << page;
    QCOMPARE(all, Trimmed(report));
    for (int p = 1; p + 1 < pages.size(); ++p)
        QCOMPARE(pages[p].size(), pages[0].size());
}

void ReportPrintingTest::textKeepsTheMarginsFromThePapersEdges_data() {
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<double>("leftPt"); // where the text must begin, from the left edge
    QTest::addColumn<double>("topPt");  // the least distance from the top edge
    const QPageSize a4(QPageSize::A4);
    const double tenMm = 10.0 * 72.0 / 25.4;
    // Qt's default for a new printer (10 points) is nearer the edge than many printers print.
    QTest::newRow("a new printer's layout") << QPrinter().pageLayout() << tenMm << tenMm;
    QTest::newRow("no margins") << QPageLayout(a4, QPageLayout::Portrait, QMarginsF()) << tenMm
                                << tenMm;
    QTest::newRow("15 mm asked") << QPageLayout(a4, QPageLayout::Portrait,
                                                QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter)
                                 << MarginPt << MarginPt;
    // A printer that reports 20 mm it cannot print on at the left and 18 mm at the top.
    QTest::newRow("hardware margins")
        << QPageLayout(a4, QPageLayout::Portrait, QMarginsF(20, 18, 5, 5), QPageLayout::Millimeter,
                       QMarginsF(20, 18, 5, 5))
        << 20.0 * 72.0 / 25.4 << 18.0 * 72.0 / 25.4;
}

void ReportPrintingTest::textKeepsTheMarginsFromThePapersEdges() {
    QFETCH(QPageLayout, layout);
    QFETCH(double, leftPt);
    QFETCH(double, topPt);
    window->AppendLines({"Mean of the control sample= 100", "", "OUTPUTS:"});
    const QString pdf = folder->filePath("margins.pdf");
    QString error;
    QVERIFY2(SaveTextAsPdf(window->TextToPrint(false), "report", layout, pdf, error),
             qPrintable(error));
    const QList<Word> words = Words(pdf);
    QVERIFY(!words.isEmpty());
    double left = 1e9;
    double top = 1e9;
    for (const Word& word : words) {
        left = std::min(left, word.xMin);
        top = std::min(top, word.yMin);
    }
    // The first column starts at the margin, not nearer the edge; the first row's glyphs
    // start at the top margin or a little below.
    QVERIFY2(left >= leftPt - 0.5 && left < leftPt + 1.0, qPrintable(QString::number(left)));
    QVERIFY2(top >= topPt - 0.5 && top < topPt + 4.0, qPrintable(QString::number(top)));
}

QTEST_MAIN(ReportPrintingTest)
#include "ReportPrintingTest.moc"
