// SPDX-License-Identifier: GPL-3.0-or-later
// The results window driven as a user drives it: reports appended, typed into, saved to real
// files, cleared, left for the worksheet, and the program left. Boxes are recorded.
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "RecordingPrinterDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"

namespace {

// The first line is empty, so the box's text begins with a line end and offset 1 is the "G" of the
// title. Tests compare ResultLineCount with this list's size, 3, so the empty line must count as a
// line.
const std::vector<std::string> ThreeLines = {"", "GAPSCORE.EXE: first line", " INPUTS:"};

// The non-empty lines of a PDF file's text, blanks at either end removed (pdftotext, Debian
// poppler-utils).
QStringList PdfLines(const QString& pdf) {
    // Pages are joined into one list: a form feed splits the text just as a newline does. Equal
    // results therefore mean the same lines in the same order, not the same page breaks.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", pdf, "-"});
    // The wait also returns false when the tool cannot be started. The message then comes back as
    // the only line, so a comparison with the expected report fails and shows the reason.
    if (!process.waitForFinished(30000))
        return {QStringLiteral("pdftotext did not finish")};
    QStringList lines;
    // The output is decoded as UTF-8 to match the -enc argument above. Trimming drops the indent
    // that -layout keeps, so expected lines have to be trimmed as well.
    for (const QString& line :
         QString::fromUtf8(process.readAll()).split(QRegularExpression("[\n\f]")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// The lines as the window takes them, UTF-8 encoded.
std::vector<std::string> Utf8Lines(const QStringList& lines) {
    // toStdString encodes as UTF-8 whatever the locale, so rows such as "Zürich – 5 µm" reach the
    // window with their multi-byte characters intact.
    std::vector<std::string> utf8;
    for (const QString& line : lines)
        utf8.push_back(line.toStdString());
    return utf8;
}

// A report of two pages and more: a heading and numbered lines.
std::vector<std::string> LongReport(QStringList& printed) {
    std::vector<std::string> lines = {"", "GAPSCORE.EXE: a report over two pages", ""};
    // The number is padded to three digits and differs on each line, so a lost, repeated or
    // swapped line shows up in the comparison.
    for (int i = 1; i <= 120; ++i)
        lines.push_back(
            QStringLiteral(" Line %1 of the report").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    // Emptied first, so the caller's list holds only this report even if it was used before.
    printed.clear();
    for (const std::string& line : lines)
        if (!QString::fromStdString(line).trimmed().isEmpty())
            printed << QString::fromStdString(line).trimmed();
    return lines;
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and for data-driven ones around
// each row, so no test sees another's text, recorded boxes or files. A slot named with _data
// supplies the rows that the slot of the same name fetches. Tests act on the window through its
// widgets and actions, then read what the recorder and the folder hold.
class ResultsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdHiddenEmptyWithItsControls();
    void shownWithReturnFocusedAndTabOrder();
    void appendedLinesAreCounted_data();
    void appendedLinesAreCounted();
    void aReportFollowsALineBelowTheSeparator_data();
    void aReportFollowsALineBelowTheSeparator();
    void saveWritesEachLineWithCrLf_data();
    void saveWritesEachLineWithCrLf();
    void saveCancelledWritesNothing();
    void saveOffersTheLastChosenName();
    void saveReplacesAnEarlierFile();
    void saveFailureShowsPathAndReason();
    void saveFailureLeavesEarlierFileWhole();
    void clearResultsEmptiesTheBoxOnly();
    void returnHidesAndShowsTheWorksheet();
    void exitAnsweredNoChangesNothing();
    void exitAnsweredYesEndsTheProgram();
    void printSelectionWithNothingSelectedWarns();
    void printWithoutDefaultPrinterSaysSo();
    void f10AndAltPOpenTheMenu();
    void reportColoursFollowTheStyle();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void saveAsPdfOffersResultsPdfAndTheLastName();
    void saveAsPdfFailureLeavesEarlierFileWhole();
    void printDialogCancelledPrintsNothing();
    void printDialogToFileWritesThePagesOfPrintAll();
    void printPreviewShowsThePagesOfPrintAll();

private:
    // The three objects are owned by the test: init creates them and cleanup deletes them. They
    // have no Qt parent, so nothing else frees them.
    RecordingPrinterDialogs* dialogs = nullptr;
    TfrmTemplateResults* window = nullptr;
    QTemporaryDir* folder = nullptr;
};

void ResultsWindowTest::init() {
    // The recorder must exist before the window, whose constructor takes it by reference. The one
    // object serves both parameters, so file names, confirmations, errors and printer choices are
    // all recorded in one place.
    dialogs = new RecordingPrinterDialogs;
    window = new TfrmTemplateResults(*dialogs, *dialogs);
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
}

void ResultsWindowTest::cleanup() {
    // The window goes first because it was built on references to the recorder. Deleting the
    // QTemporaryDir last also removes the folder with the files the test saved in it.
    delete window;
    delete dialogs;
    delete folder;
}

void ResultsWindowTest::createdHiddenEmptyWithItsControls() {
    // Nothing has called show yet: these checks describe the window as its constructor leaves it.
    // An empty box counts 0 lines, although a text document always has at least one block.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Output"));
    QVERIFY(window->memoResults->toPlainText().isEmpty());
    QCOMPARE(window->ResultLineCount(), 0);

    // No close, minimise or maximise box and no system menu; nothing resizes the frame.
    const Qt::WindowFlags flags = window->windowFlags();
    // With this hint Qt adds no default title bar buttons, so the absence of the four flags below
    // is the window's own setting.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    for (const auto button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        QVERIFY(!flags.testFlag(button));
    // Equal minimum and maximum sizes are what keep the frame from being resized. The client area
    // is checked on its own because the menu bar's height depends on font and style, while 792 by
    // 554 does not.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->client->size(), QSize(792, 554)); // the client area below the menu
    // The window holds the client area whole, below the menu bar.
    QCOMPARE(window->size(), QSize(792, 554 + window->menuBar()->heightForWidth(792)));

    // The box: editable, wrapping on screen, a vertical scroll bar only, a fixed-pitch font.
    QVERIFY(!window->memoResults->isReadOnly());
    QCOMPARE(window->memoResults->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(window->memoResults->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(window->memoResults->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The narrowest and the widest letter advance by the same amount only in a fixed-pitch font,
    // so this holds for whichever font family the system supplies.
    const QFontMetrics metrics(window->memoResults->font());
    QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
    QCOMPARE(window->memoResults->parentWidget(), window->Panel1);

    // The ampersand marks the letter that works with Alt: S, C, R and, in "E&xit", x. The captions
    // are compared with it, so moving a shortcut fails here.
    const QList<std::pair<QPushButton*, QString>> buttons = {
        {window->cmdSaveOutput, "&Save Output"},
        {window->cmdClearResults, "&Clear Results"},
        {window->cmdReturn, "&Return to Worksheet"},
        {window->cmdExit, "E&xit"}};
    for (const auto& [button, caption] : buttons) {
        QCOMPARE(button->text(), caption);
        // Each button lies over the Panel2 strip, not under it.
        QCOMPARE(window->client->childAt(button->geometry().center()), button);
        QVERIFY(window->Panel2->geometry().contains(button->geometry()));
    }

    const QList<QAction*> menus = window->menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.front()->text(), QStringLiteral("&Printer options..."));
    const QList<QAction*> items = menus.front()->menu()->actions();
    // Three actions, a separator at index 3 and two more actions make six. The items are compared
    // by pointer, which fixes their order; the texts are checked separately below.
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.mid(0, 3),
             (QList<QAction*>{window->mnuPrint, window->mnuPrintSelection, window->mnuSaveAsPdf}));
    QVERIFY(items[3]->isSeparator());
    QCOMPARE(items.mid(4), (QList<QAction*>{window->mnuPrintDialog, window->mnuPrintPreview}));
    QCOMPARE(window->mnuPrintDialog->text(), QStringLiteral("P&rint..."));
    QCOMPARE(window->mnuPrintPreview->text(), QStringLiteral("Print Pre&view..."));
    QCOMPARE(window->mnuPrint->text(), QStringLiteral("Print &All"));
    QCOMPARE(window->mnuPrintSelection->text(), QStringLiteral("Print &Selection"));
    QCOMPARE(window->mnuSaveAsPdf->text(), QStringLiteral("Save as &PDF..."));
}

void ResultsWindowTest::shownWithReturnFocusedAndTabOrder() {
    window->AppendLines(ThreeLines);
    window->show();
    // QApplication::focusWidget returns null while the program has no active window, so the focus
    // can be checked only after activation.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget(), window->cmdReturn);

    // Centred on the screen.
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // A distance of up to two pixels is allowed because the centre of a rectangle is rounded to
    // whole pixels, once for the frame and once for the screen.
    QVERIFY((window->frameGeometry().center() - screenCentre).manhattanLength() <= 2);

    // Tab walks the box and the buttons in order; in the box, Tab types nothing.
    window->memoResults->setFocus();
    const QString before = window->memoResults->toPlainText();
    // The walk starts in the box, passes the four buttons and ends in the box again, so the list
    // also proves that the tab chain closes.
    const QList<QWidget*> order = {window->cmdSaveOutput, window->cmdClearResults,
                                   window->cmdReturn, window->cmdExit, window->memoResults};
    for (QWidget* next : order) {
        // The key goes to whichever widget has the focus now, not to a fixed one, so each step
        // depends on the one before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(window->memoResults->toPlainText(), before);

    // Back to the worksheet from another button, and shown again by the next report: the
    // focus is on cmdReturn again.
    QWidget worksheet;
    window->SetWorksheet(&worksheet);
    // The focus is moved off cmdReturn first. Otherwise the check after the second show would pass
    // even if showing the window did not set the focus.
    window->cmdSaveOutput->setFocus();
    window->cmdReturn->click();
    QVERIFY(QTest::qWaitForWindowActive(&worksheet));
    // Clicking cmdReturn may have changed the hidden window's remembered focus, so it is set to
    // another button once more before the window is shown again.
    window->cmdSaveOutput->setFocus();
    worksheet.hide();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The window's own focus widget is right as soon as it is active; the application-wide one may
    // follow a little later, so the next check is retried.
    QCOMPARE(window->focusWidget(), window->cmdReturn);
    QTRY_COMPARE(QApplication::focusWidget(), window->cmdReturn);
}

void ResultsWindowTest::appendedLinesAreCounted_data() {
    QTest::addColumn<QString>("typed"); // typed into the box before the lines are appended
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("three lines") << "" << QStringList{"", "title", " INPUTS:"}
                                 << QStringList{"", "title", " INPUTS:"};
    // An empty line is still a line: one appended "" counts 1, whereas the untouched box counts 0.
    QTest::newRow("one empty line") << "" << QStringList{""} << QStringList{""};
    QTest::newRow("two empty lines") << "" << QStringList{"", ""} << QStringList{"", ""};
    QTest::newRow("typed line, no line end")
        << "typed" << QStringList{"next"} << QStringList{"typed", "next"};
    // Typed text with and without a line end must give the same two lines: an unfinished line is
    // closed before "next" is added, and a finished one gets no extra empty line.
    QTest::newRow("typed line with its line end")
        << "typed\n"
        << QStringList{"next"} << QStringList{"typed", "next"};
    QTest::newRow("non-ASCII") << "" << QStringList{"Zürich – 5 µm"}
                               << QStringList{"Zürich – 5 µm"};
}

void ResultsWindowTest::appendedLinesAreCounted() {
    QFETCH(QString, typed);
    QFETCH(QStringList, appended);
    QFETCH(QStringList, lines);

    QCOMPARE(window->ResultLineCount(), 0);
    window->memoResults->setFocus();
    // Takes the part before the first line end, "typed" in both typed rows. The line end itself is
    // sent as the Return key below, as a user would enter it.
    QTest::keyClicks(window->memoResults, typed.section('\n', 0, 0));
    if (typed.endsWith('\n'))
        QTest::keyClick(window->memoResults, Qt::Key_Return);

    window->AppendLines(Utf8Lines(appended));
    QCOMPARE(window->ResultLines(), lines);
    // The count must agree with the list in each row, so the two ways of asking cannot drift
    // apart.
    QCOMPARE(window->ResultLineCount(), lines.size());
}

void ResultsWindowTest::aReportFollowsALineBelowTheSeparator_data() {
    QTest::addColumn<QStringList>("held");  // appended as lines before the report
    QTest::addColumn<QString>("typed");     // then typed at the end of the box
    QTest::addColumn<QStringList>("lines"); // the box's lines after the report

    // The line between two reports: 36 hyphens.
    const QString separator(36, QLatin1Char('-'));
    // Must stay the same as the lines passed to AppendReport in the test below, since the expected
    // lists end with it.
    const QStringList report{"", "GAPSCORE.EXE: next", " INPUTS:"};
    QTest::newRow("empty box") << QStringList{} << "" << report;
    // Two held lines, the separator and three report lines give six. The report's own leading
    // empty line stays below the separator.
    QTest::newRow("below a report") << QStringList{"", "GAPSCORE.EXE: first"} << ""
                                    << QStringList{"", "GAPSCORE.EXE: first", separator} + report;
    QTest::newRow("below typed text without a line end")
        << QStringList{} << "Seen by Dr Kemp" << QStringList{"Seen by Dr Kemp", separator} + report;
    // One empty line is enough for the box to count as holding something, so the separator
    // appears, unlike in the "empty box" row.
    QTest::newRow("below one empty line")
        << QStringList{""} << "" << QStringList{"", separator} + report;
}

void ResultsWindowTest::aReportFollowsALineBelowTheSeparator() {
    QFETCH(QStringList, held);
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);

    window->AppendLines(Utf8Lines(held));
    // Typing goes in at the cursor, so it is moved to the end to put the typed text below the held
    // lines.
    window->memoResults->moveCursor(QTextCursor::End);
    window->memoResults->setFocus();
    QTest::keyClicks(window->memoResults, typed);

    // AppendLines above adds lines as they are; AppendReport is the call that decides whether a
    // separator comes first.
    window->AppendReport({"", "GAPSCORE.EXE: next", " INPUTS:"});
    QCOMPARE(window->ResultLines(), lines);
}

void ResultsWindowTest::saveWritesEachLineWithCrLf_data() {
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QString>("typed"); // typed at the end of the box afterwards
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("three lines") << QStringList{"", "GAPSCORE.EXE: first line", " INPUTS:"} << ""
                                 << QByteArray("\r\nGAPSCORE.EXE: first line\r\n INPUTS:\r\n");
    // With no lines there is no line end to write either: the file is created with zero bytes.
    QTest::newRow("empty report") << QStringList{} << "" << QByteArray();
    // Appending leaves "report" as a finished line, so typing at the end starts a new one. The
    // typed line has no line end in the box but gets CR LF in the file.
    QTest::newRow("typed into the box") << QStringList{"report"} << "Seen by Dr Kemp"
                                        << QByteArray("report\r\nSeen by Dr Kemp\r\n");
    QTest::newRow("typed into an empty box")
        << QStringList{} << "only typed" << QByteArray("only typed\r\n");
    QTest::newRow("trailing blanks kept")
        << QStringList{" ", "a  "} << "" << QByteArray(" \r\na  \r\n");
    // The expected bytes are given as escapes: ü is C3 BC, the dash E2 80 93 and µ C2 B5. A save
    // in a local 8-bit encoding would differ, and so would one with a byte order mark.
    QTest::newRow("UTF-8") << QStringList{"Zürich – 5 µm"} << ""
                           << QByteArray("Z\xc3\xbcrich \xe2\x80\x93 5 \xc2\xb5m\r\n");
    // Far wider than the box: shown on several rows, saved as the one line it is.
    const QString wide = QString("word ").repeated(80).trimmed();
    QTest::newRow("wrapped on screen") << QStringList{wide} << "" << (wide.toUtf8() + "\r\n");
}

void ResultsWindowTest::saveWritesEachLineWithCrLf() {
    QFETCH(QStringList, appended);
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);

    window->AppendLines(Utf8Lines(appended));
    // Shown before saving so that the box has its real width and long lines are wrapped on screen
    // at the time of the save.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->memoResults->setFocus();
    window->memoResults->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->memoResults, typed);

    const QString path = folder->filePath("report.txt");
    dialogs->saveFileAnswers.push_back(path.toStdString());
    window->cmdSaveOutput->click();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
    QCOMPARE(dialogs->suggestedFileNames, std::vector<std::string>{"results.txt"});
    // Checked apart from the contents because the "empty report" row expects no bytes, and that
    // must mean an empty file, not a missing one.
    QVERIFY(QFile::exists(path));
    QCOMPARE(ReadBytes(path), bytes);
}

void ResultsWindowTest::saveCancelledWritesNothing() {
    window->AppendLines(ThreeLines);
    const QString before = window->memoResults->toPlainText();
    QDir::setCurrent(folder->path()); // where a relative "results.txt" would land
    window->cmdSaveOutput->click();   // no answer queued: the dialog is cancelled
    // One recorded name proves that the dialog was opened, so the empty folder below is the result
    // of cancelling and not of a button that did nothing.
    QCOMPARE(dialogs->suggestedFileNames.size(), size_t(1));
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{});
    QCOMPARE(window->memoResults->toPlainText(), before);
    QVERIFY(dialogs->errors.empty());
    // A cancelled dialog does not change the name offered next.
    window->cmdSaveOutput->click();
    QCOMPARE(dialogs->suggestedFileNames, (std::vector<std::string>{"results.txt", "results.txt"}));
}

void ResultsWindowTest::saveOffersTheLastChosenName() {
    window->AppendLines(ThreeLines);
    const std::string first = folder->filePath("case12").toStdString(); // no extension added
    // The first click gets a name and saves; the second gets nullopt, a cancelled dialog, and
    // serves only to record the name offered then.
    dialogs->saveFileAnswers = {first, std::nullopt};
    window->cmdSaveOutput->click();
    window->cmdSaveOutput->click();
    QCOMPARE(dialogs->suggestedFileNames, (std::vector<std::string>{"results.txt", first}));
    QVERIFY(QFile::exists(QString::fromStdString(first)));
    QVERIFY(!QFile::exists(QString::fromStdString(first) + ".txt"));
}

void ResultsWindowTest::saveReplacesAnEarlierFile() {
    const QString path = folder->filePath("results.txt");
    WriteBytes(path, QByteArray(5000, 'x')); // longer than the new report
    window->AppendLines({"new"});
    dialogs->saveFileAnswers.push_back(path.toStdString());
    window->cmdSaveOutput->click();
    QVERIFY(dialogs->errors.empty());
    // An exact match shows that the old contents were replaced: writing over the start alone would
    // leave thousands of x's behind "new".
    QCOMPARE(ReadBytes(path), QByteArray("new\r\n"));
}

void ResultsWindowTest::saveFailureShowsPathAndReason() {
    // A "folder" that is a file: no one, root included, can create a file in it.
    const QString notAFolder = folder->filePath("notes");
    WriteBytes(notAFolder, "a file");
    const QString path = notAFolder + "/results.txt";
    window->AppendLines(ThreeLines);
    dialogs->saveFileAnswers.push_back(path.toStdString());
    window->cmdSaveOutput->click();

    QCOMPARE(dialogs->errors.size(), size_t(1));
    const QString error = QString::fromStdString(dialogs->errors.front());
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains("Not a directory"), qPrintable(error)); // the system's reason
    QCOMPARE(ReadBytes(notAFolder), QByteArray("a file"));
    // A failed save leaves the report in the window, so the user can try again under another name.
    QCOMPARE(window->ResultLineCount(), int(ThreeLines.size()));
}

void ResultsWindowTest::saveFailureLeavesEarlierFileWhole() {
    const QString path = folder->filePath("results.txt");
    const QByteArray earlier = "an earlier report\r\n";
    WriteBytes(path, earlier);
    // Each line is saved as 60 characters and CR LF, so 200 lines need 12,400 bytes, about three
    // times the limit set below.
    window->AppendLines(std::vector<std::string>(200, std::string(60, 'r'))); // 12 kB
    dialogs->saveFileAnswers.push_back(path.toStdString());
    {
        // No more than 4 kB may be written, as on a disk that fills up during the save.
        FileSizeLimit limit(4096);
        // Without this check a limit that could not be set would let the save succeed, and the
        // failure below would point at the wrong cause. The block ends the limit before the test
        // reads files again.
        QVERIFY(limit.active);
        window->cmdSaveOutput->click();
    }
    QCOMPARE(dialogs->errors.size(), size_t(1));
    const QString error = QString::fromStdString(dialogs->errors.front());
    // "File too large" is the system's text for a write beyond the process's file size limit; the
    // path tells the user which file is meant.
    QVERIFY2(error.contains(path) && error.contains("File too large"), qPrintable(error));
    QCOMPARE(ReadBytes(path), earlier);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"results.txt"});
}

void ResultsWindowTest::clearResultsEmptiesTheBoxOnly() {
    const QString saved = folder->filePath("results.txt");
    window->AppendLines(ThreeLines);
    dialogs->saveFileAnswers.push_back(saved.toStdString());
    window->cmdSaveOutput->click();
    const QByteArray savedBytes = ReadBytes(saved);
    // Forgets the save dialog recorded above, so the checks after the click see only what clearing
    // itself brings up.
    dialogs->Clear();

    window->cmdClearResults->click();
    QCOMPARE(window->memoResults->toPlainText(), QString());
    QCOMPARE(window->ResultLineCount(), 0);
    QVERIFY(dialogs->confirmations.empty() && dialogs->warnings.empty() &&
            dialogs->suggestedFileNames.empty());
    // The saved file keeps its bytes: clearing touches the box and not what was written from it.
    QCOMPARE(ReadBytes(saved), savedBytes);

    // The next report is written as into a new box: no separator, the box starts with the
    // report's own first line.
    window->AppendReport({"", "GAPSCORE.EXE: second"});
    QCOMPARE(window->ResultLines(), (QStringList{"", "GAPSCORE.EXE: second"}));
}

void ResultsWindowTest::returnHidesAndShowsTheWorksheet() {
    // The worksheet starts hidden, as any new QWidget does, so its being visible later is the work
    // of the cmdReturn click.
    QWidget worksheet;
    window->SetWorksheet(&worksheet);
    window->AppendLines(ThreeLines);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    window->cmdReturn->click();
    QVERIFY(!window->isVisible());
    QVERIFY(worksheet.isVisible());
    QCOMPARE(window->ResultLineCount(), int(ThreeLines.size()));

    // A second report lands below the first.
    window->show();
    window->AppendReport({"second"});
    QCOMPARE(window->ResultLines().front(), QString());
    QCOMPARE(window->ResultLines().back(), QStringLiteral("second"));
    // Three lines, the separator and "second" make five, which is the size of ThreeLines plus 2.
    QCOMPARE(window->ResultLineCount(), int(ThreeLines.size()) + 2);
}

void ResultsWindowTest::exitAnsweredNoChangesNothing() {
    window->AppendLines(ThreeLines);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // No answer is queued in confirmAnswers, and the test relies on the recorder then answering
    // No.
    const QString before = window->memoResults->toPlainText();

    // The event loop runs as in the program; only the watchdog below may end it.
    QTimer::singleShot(0, window->cmdExit, &QPushButton::click);
    QTimer::singleShot(200, [] { QCoreApplication::exit(42); });
    // The code 42 can come only from the watchdog. If the click ended the program, exec would
    // return earlier with another code.
    QCOMPARE(QCoreApplication::exec(), 42);

    QCOMPARE(dialogs->confirmations, std::vector<std::string>{"Exit from program?"});
    QVERIFY(window->isVisible());
    QCOMPARE(window->memoResults->toPlainText(), before);
}

void ResultsWindowTest::exitAnsweredYesEndsTheProgram() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    dialogs->confirmAnswers.push_back(true);

    QTimer::singleShot(0, window->cmdExit, &QPushButton::click);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(42); }); // a watchdog, not the answer
    // Code 0 means the loop was ended by the confirmed exit. If nothing ended it, the watchdog
    // would return 42 after five seconds and the test would fail instead of hanging.
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(dialogs->confirmations, std::vector<std::string>{"Exit from program?"});
}

void ResultsWindowTest::printSelectionWithNothingSelectedWarns() {
    // This test program reaches no print server (CUPS_SERVER names no socket): a job tried
    // would end in an error box, so none recorded means none tried.
    window->AppendLines(ThreeLines);
    // trigger runs the action as if chosen, without opening the menu.
    window->mnuPrintSelection->trigger();
    QCOMPARE(dialogs->warnings, std::vector<std::string>{"You have not selected any text."});
    QVERIFY(dialogs->errors.empty());
}

void ResultsWindowTest::printWithoutDefaultPrinterSaysSo() {
    window->AppendLines(ThreeLines);
    window->mnuPrint->trigger();
    QTextCursor cursor = window->memoResults->textCursor();
    // Positions 1 to 5 select "GAPS", because position 0 is the empty first line. With text
    // selected, Print Selection gets past its warning and on to looking for a printer.
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    window->memoResults->setTextCursor(cursor);
    window->mnuPrintSelection->trigger();
    // One error from Print All and one from Print Selection: both actions need the default
    // printer.
    QCOMPARE(dialogs->errors.size(), size_t(2));
    for (const std::string& error : dialogs->errors)
        QVERIFY2(QString::fromStdString(error).contains("No default printer"), error.c_str());
    QVERIFY(dialogs->warnings.empty());
}

void ResultsWindowTest::f10AndAltPOpenTheMenu() {
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Each entry looks up the focused widget when it is called, not when the list is built, so the
    // key goes where the focus is after the previous round closed the menu.
    std::vector<std::function<void()>> ways = {
        [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10); },
        [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier); }};
    // Alt alone moves to the menu bar where the style offers it (Fusion does); Down opens it.
    if (window->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, window->menuBar()))
        ways.push_back([] {
            // Press and release with no other key between them is what makes Alt act alone; a
            // letter in between would be taken as a shortcut.
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        });
    for (const auto& openTheMenu : ways) {
        openTheMenu();
        // Retried because the menu may open or close only after further events are handled.
        QTRY_VERIFY(window->File1->isVisible());
        // Within the menu, the item's letter chooses it: "Print &Selection", nothing selected.
        QTest::keyClick(window->File1, Qt::Key_S);
        QTRY_VERIFY(!window->File1->isVisible());
        QCOMPARE(dialogs->warnings, std::vector<std::string>{"You have not selected any text."});
        // Each round expects exactly one warning, so the record is emptied before the next way is
        // tried.
        dialogs->Clear();
    }
}

void ResultsWindowTest::reportColoursFollowTheStyle() {
    // A dark style: light text on a dark background, as the style pairs them.
    const QPalette light = QApplication::palette();
    // Only Base and Text are changed; the other colours stay those of the light palette, which is
    // kept to be put back.
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    QApplication::setPalette(dark);
    RecordingPrinterDialogs boxes;
    // The window is built after the palette is set, so it sees the dark colours from the start. It
    // is a temporary that lives until the end of this statement; its box's palette is copied out
    // before it is destroyed.
    const QPalette shown = TfrmTemplateResults(boxes, boxes).memoResults->palette();
    // Put back before the comparisons: a failing QCOMPARE returns from the function at once and
    // would leave the dark palette to the tests that follow.
    QApplication::setPalette(light);
    QCOMPARE(shown.color(QPalette::Active, QPalette::Text), dark.color(QPalette::Text));
    QCOMPARE(shown.color(QPalette::Active, QPalette::Base), dark.color(QPalette::Base));
    // The selection stays visible when the box loses the focus.
    QCOMPARE(shown.color(QPalette::Inactive, QPalette::Highlight),
             shown.color(QPalette::Active, QPalette::Highlight));
}

void ResultsWindowTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<Qt::Key>("key");
    // Four buttons with two keys each give eight rows. Return and the keypad's Enter are different
    // key codes in Qt, so each is tried by itself.
    for (const char* button : {"cmdSaveOutput", "cmdClearResults", "cmdReturn", "cmdExit"}) {
        QTest::addRow("%s, Return", button) << QString::fromLatin1(button) << Qt::Key_Return;
        QTest::addRow("%s, keypad Enter", button) << QString::fromLatin1(button) << Qt::Key_Enter;
    }
}

void ResultsWindowTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(Qt::Key, key);
    QWidget worksheet;
    window->SetWorksheet(&worksheet);
    window->AppendLines(ThreeLines);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // findChild searches by object name, so each button's objectName has to equal the name given
    // in the data rows. A null result stops the test before the pointer is used.
    auto* focused = window->findChild<QPushButton*>(button);
    QVERIFY(focused);

    focused->setFocus(Qt::TabFocusReason);
    // Escape comes first, while nothing has happened yet, so that any effect it had would be seen
    // before Enter is tried.
    QTest::keyClick(focused, Qt::Key_Escape); // presses nothing
    QVERIFY(dialogs->suggestedFileNames.empty() && dialogs->confirmations.empty());
    QCOMPARE(window->ResultLineCount(), int(ThreeLines.size()));
    QVERIFY(window->isVisible());

    QTest::keyClick(focused, key);
    // Each button is recognised by an effect of its own. For cmdSaveOutput that is the name
    // offered: no answer is queued, so the dialog is cancelled and no file is written.
    if (focused == window->cmdSaveOutput)
        QCOMPARE(dialogs->suggestedFileNames, std::vector<std::string>{"results.txt"});
    else if (focused == window->cmdClearResults)
        QCOMPARE(window->ResultLineCount(), 0);
    else if (focused == window->cmdReturn)
        QVERIFY(!window->isVisible() && worksheet.isVisible());
    else
        QCOMPARE(dialogs->confirmations, std::vector<std::string>{"Exit from program?"});
}

void ResultsWindowTest::saveAsPdfOffersResultsPdfAndTheLastName() {
    window->AppendLines(ThreeLines);
    QDir::setCurrent(folder->path()); // where a relative "results.pdf" would land
    window->mnuSaveAsPdf->trigger();  // cancelled: nothing written
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{});
    const std::string chosen = folder->filePath("case 12.pdf").toStdString();
    dialogs->saveFileAnswers = {chosen, std::nullopt};
    window->mnuSaveAsPdf->trigger();
    window->mnuSaveAsPdf->trigger();
    // Three triggers, three offers: the cancelled one leaves "results.pdf" as it was, the second
    // is answered with the chosen path, and the third offers that path.
    QCOMPARE(dialogs->suggestedFileNames,
             (std::vector<std::string>{"results.pdf", "results.pdf", chosen}));
    QVERIFY(dialogs->errors.empty());
    QVERIFY(ReadBytes(QString::fromStdString(chosen)).startsWith("%PDF-"));
    // The text report's name is its own.
    QCOMPARE(window->SaveFileName(), QStringLiteral("results.txt"));
}

void ResultsWindowTest::saveAsPdfFailureLeavesEarlierFileWhole() {
    const QString path = folder->filePath("results.pdf");
    const QByteArray earlier = "%PDF-1.4 an earlier report";
    WriteBytes(path, earlier);
    // The same 200 lines as in the text test; their pages take more than the 1024 bytes allowed
    // below.
    window->AppendLines(std::vector<std::string>(200, std::string(60, 'r')));
    dialogs->saveFileAnswers.push_back(path.toStdString());
    {
        // No more than 1 kB may be written, as on a disk that fills up during the save.
        FileSizeLimit limit(1024);
        QVERIFY(limit.active);
        window->mnuSaveAsPdf->trigger();
    }
    QCOMPARE(dialogs->errors.size(), size_t(1));
    const QString error = QString::fromStdString(dialogs->errors.front());
    // Only the beginning of the message is fixed here; the reason that follows the colon is left
    // open.
    QVERIFY2(error.startsWith("The results could not be saved to \"" + path + "\": "),
             qPrintable(error));
    QCOMPARE(ReadBytes(path), earlier);
    // The listing holds the earlier file alone, so the failed save has left no partial file in the
    // folder.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"results.pdf"});

    // Pages made, but the file cannot be put in place: a "folder" that is a file.
    const QString beyond = path + "/results.pdf";
    dialogs->saveFileAnswers.push_back(beyond.toStdString());
    window->mnuSaveAsPdf->trigger();
    // Errors pile up in the recorder, which was not cleared, so the new one is the second and is
    // read from the back.
    QCOMPARE(dialogs->errors.size(), size_t(2));
    const QString second = QString::fromStdString(dialogs->errors.back());
    QVERIFY2(second.contains(beyond) && second.contains("Not a directory"), qPrintable(second));
    QCOMPARE(ReadBytes(path), earlier);
}

void ResultsWindowTest::printDialogCancelledPrintsNothing() {
    window->AppendLines(ThreeLines);
    window->mnuPrintDialog->trigger(); // no answer: cancelled
    // No print server is reachable here: the dialog starts with no printer.
    QCOMPARE(dialogs->offeredPrinters, std::vector<std::string>{""});
    QVERIFY(dialogs->errors.empty());
    QVERIFY(dialogs->warnings.empty());
}

void ResultsWindowTest::printDialogToFileWritesThePagesOfPrintAll() {
    QStringList printed;
    window->AppendLines(LongReport(printed));
    const QString path = folder->filePath("chosen in the dialog.pdf");
    // The "file:" prefix makes the recorder answer as a user who picks printing to a file in the
    // dialog; what follows is the path, blanks included.
    dialogs->printerAnswers.push_back("file:" + path.toStdString());
    window->mnuPrintDialog->trigger();
    QVERIFY(dialogs->errors.empty());
    // The 121 lines of LongReport must all be there in order, across the page break.
    QCOMPARE(PdfLines(path), printed);

    // The same pages as Save as PDF, which writes what Print All prints.
    const QString saved = folder->filePath("saved.pdf");
    dialogs->saveFileAnswers.push_back(saved.toStdString());
    window->mnuSaveAsPdf->trigger();
    QCOMPARE(PdfLines(saved), PdfLines(path));
}

void ResultsWindowTest::printPreviewShowsThePagesOfPrintAll() {
    QStringList printed;
    window->AppendLines(LongReport(printed));
    window->mnuPrintPreview->trigger();
    QVERIFY(dialogs->errors.empty());
    // One preview means one file of pages. It is read after the action has returned, so the
    // recorder's file must still exist then.
    QCOMPARE(dialogs->previewFiles.size(), 1);
    QCOMPARE(PdfLines(dialogs->previewFiles.front()), printed);
}

// Makes a main with the QApplication that the widgets need and runs every test slot. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(ResultsWindowTest)
#include "ResultsWindowTest.moc"
