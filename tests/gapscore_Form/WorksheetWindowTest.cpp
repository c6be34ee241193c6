// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet window driven as a user drives it: real windows on the offscreen platform,
// real keystrokes, a real data file in a fresh temporary folder for each test. Only the
// modal boxes are recorded instead of shown.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/NumberFormat.h"
#include "RecordingPrinterDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "WorkedExample.h"
#include "gapscore_Form/NormativeDataFile.h"
#include "gapscore_Form/TfrmTemplate.h"

namespace {

// Drives the worksheet and results windows through start-up, typing, pasting, Compute, Clear Data
// and Exit, and checks what the user would see and what the data file holds. Key tokens go through
// Press to a widget, the Program fixture owns both windows and their recorded dialogs, and the
// test slots compare field texts, warnings, report lines and file bytes. A test writes the data
// file before it makes a Program, because the worksheet reads the file during construction. Focus
// is checked after Show has waited for an active window. Folder and clipboard are renewed around
// each test, so no test depends on the one before.
const QString Refused = QStringLiteral("INPUT ERROR\r\rEnter numeric data only.");
// The expected text of the length warning. The keystroke tests compare whole warning lists with
// it, so a second box for the same key, or a changed word, fails them.
const QString TooLong = QStringLiteral("Maximum length of input is 6 characters.");
// The line expected between two reports when Compute is run again without closing the results: 30
// lines, this one, then 30 more make 61.
const QString Separator = QStringLiteral("------------------------------------");

// The description after its opening sentence on the paper, as the program must show it.
const QString DescriptionBody = QStringLiteral(
    "The program compares the discrepancy between scores on two tests observed for an "
    "individual with the mean discrepancy in a normative or control sample. It also provides a "
    "point estimate of the abnormality of the individual's discrepancy -i.e. it estimates the "
    "percentage of the population that would obtain a more extreme discrepancy.  It then "
    "provides 95% confidence limits on this percentage. The normative sample data are saved to "
    "file. These data are read back in to the program when it is re-run for use with "
    "additional individuals.  If you want to enter new normative data then click on "
    "\"Clear Data\".");

// The worked example: notes on two lines, the eight fields, and the 30 report lines.
QStringList ToQStringList(const auto& texts) {
    // Works for whatever container of std::string the worked example is kept in, since it needs
    // nothing but a range for. The bytes are read as UTF-8, as QString::fromStdString does.
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}
// In the order of Inputs(), so ExampleFields[k] is typed into field k. Their scores, 80 and 104,
// are the last two, which a restart leaves blank.
const QStringList ExampleFields = ToQStringList(WorkedExampleFields);
// These 30 lines include three for the notes. A run without notes gives 27 lines, so a line at
// index 26 here stands at 23 there; tests without notes therefore look for the line with
// contains() and not by its index.
const QStringList ExampleReport = ToQStringList(WorkedExampleReportLines);

// One key as a user presses and releases it. Tokens: a single character types it; "<Name>"
// is a key without a character or a control key, with the text the X11 keyboard gives it.
void Press(QWidget* widget, const QString& token) {
    // One row of the table of named keys: the token a test writes, the key code, the text the key
    // event carries and the modifiers held.
    struct Special {
        const char* name;
        Qt::Key key;
        // Kept apart from the key code because a key can carry text without typing a character:
        // Delete carries \x7f and Ctrl+V \x16. A filter that judges the event's text meets the
        // same values here as from a real keyboard.
        const char* text;
        Qt::KeyboardModifiers modifiers;
    };
    // A new named key needs a row here. Without one its token falls through to the
    // single-character path below and fails the size check.
    static const Special specials[] = {
        {"<Backspace>", Qt::Key_Backspace, "\b", Qt::NoModifier},
        {"<Delete>", Qt::Key_Delete, "\x7f", Qt::NoModifier},
        {"<Tab>", Qt::Key_Tab, "\t", Qt::NoModifier},
        {"<Return>", Qt::Key_Return, "\r", Qt::NoModifier},
        {"<Escape>", Qt::Key_Escape, "\x1b", Qt::NoModifier},
        {"<Left>", Qt::Key_Left, "", Qt::NoModifier},
        {"<Home>", Qt::Key_Home, "", Qt::NoModifier},
        {"<Shift>", Qt::Key_Shift, "", Qt::NoModifier},
        {"<CtrlV>", Qt::Key_V, "\x16", Qt::ControlModifier},
        {"<CtrlZ>", Qt::Key_Z, "\x1a", Qt::ControlModifier},
        {"<CtrlB>", Qt::Key_B, "\x02", Qt::ControlModifier},
        {"<CtrlQ>", Qt::Key_Q, "\x11", Qt::ControlModifier},
        {"<CtrlS>", Qt::Key_S, "\x13", Qt::ControlModifier},
        {"<AltC>", Qt::Key_C, "c", Qt::AltModifier},
        {"<AltL>", Qt::Key_L, "l", Qt::AltModifier},
        {"<AltR>", Qt::Key_R, "r", Qt::AltModifier},
        {"<AltX>", Qt::Key_X, "x", Qt::AltModifier},
        {"<AltY>", Qt::Key_Y, "y", Qt::AltModifier},
        {"<Alt1>", Qt::Key_1, "1", Qt::AltModifier},
    };
    // Named tokens are looked up first. A lone "<" matches no row, since whole tokens are
    // compared, and so is still typed as a character.
    for (const Special& special : specials) {
        if (token == QLatin1String(special.name)) {
            // Click sends the press and then the release. Both halves matter: characters are
            // judged as they are typed, while the six-character limit is applied when the key is
            // released.
            QTest::sendKeyEvent(QTest::Click, widget, special.key,
                                QString::fromLatin1(special.text), special.modifiers);
            return;
        }
    }
    // A misspelt name such as "<Bksp>" ends here. The macro records the failure and returns from
    // Press, not from the calling test, so the test goes on with that key missing.
    QCOMPARE(token.size(), 1);
    const QChar ch = token.at(0);
    // Stays unknown for a character outside ASCII, such as é. The event then carries just its
    // text, which is what the filter has to refuse.
    Qt::Key key = Qt::Key_unknown;
    // The key code is derived from the character: "7" gives Key_0 + 7, and "e" is raised to "E",
    // four after "A", giving Key_A + 4, which is Key_E. Lower and upper case share a key code and
    // differ in the text and in Shift.
    if (ch.isDigit())
        key = static_cast<Qt::Key>(Qt::Key_0 + ch.digitValue());
    else if (ch.unicode() < 128 && ch.isLetter())
        key = static_cast<Qt::Key>(Qt::Key_A + (ch.toUpper().unicode() - 'A'));
    else if (ch.unicode() < 128)
        key = static_cast<Qt::Key>(ch.unicode()); // Qt's key codes of ASCII punctuation
    // The event goes straight to the given widget whether or not it has the focus, which is how
    // TypeFields fills eight fields without moving between them. Shift is set for capitals alone;
    // punctuation such as "+" is sent without it.
    QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch),
                        ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
}

// Sends the keys one after another, press and release each, so a rule applied at a release has
// already acted when the next key arrives. That is how the eighth digit comes to replace a
// selection made after the seventh.
void PressAll(QWidget* widget, const QStringList& tokens) {
    for (const QString& token : tokens)
        Press(widget, token);
}

// Splits text into one token per UTF-16 unit for PressAll. A character of two units would be torn
// into halves, so the test that needs one puts it on the clipboard instead of typing it.
QStringList Characters(const QString& text) {
    QStringList tokens;
    for (const QChar ch : text)
        tokens << QString(ch);
    return tokens;
}

// Turns recorded messages or note rows into a list, so that one comparison checks their number,
// order and wording together and prints the difference when it fails.
QStringList Strings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

// The two windows as start-up makes them, over a fresh data folder.
class Program {
public:
    // The plain case: the data file's folder is given and the second folder, where an earlier file
    // might lie, is left empty.
    explicit Program(const QString& dataFolder) : Program(DataFilePlace{dataFolder, QString()}) {}
    // The data file is read while this runs. Tests must therefore write the file first, and may
    // check dialogs.errors and the field texts before Show.
    explicit Program(const DataFilePlace& place) {
        worksheet = std::make_unique<TfrmTemplate>(dialogs, place);
        // The one recorder is passed for both dialog parameters, so whatever either window shows
        // ends up in the same lists.
        results = std::make_unique<TfrmTemplateResults>(dialogs, dialogs);
        // The windows need each other, Compute to open the results and the return button to bring
        // the worksheet back, so they are joined after both exist. The links are plain pointers;
        // ownership stays with the two members below.
        worksheet->SetResultsWindow(results.get());
        results->SetWorksheet(worksheet.get());
    }
    ~Program() {
        // The results window goes first, while the worksheet it was given a pointer to still
        // exists. The recorder goes last, as it was declared before both windows.
        results.reset();
        worksheet.reset();
    }
    // Not copyable: the two windows hold pointers to one another, and a copy could not share or
    // duplicate them.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the worksheet as the event loop does at start-up.
    bool Show() {
        // Waits until the window is active and gives false if that does not happen in time. Tests
        // that check QApplication::focusWidget() depend on it, because without an active window
        // there is no focus widget to compare.
        worksheet->show();
        return QTest::qWaitForWindowActive(worksheet.get());
    }

    // Reads the fields in the order of Inputs(), so position 6 in the list is the seventh field,
    // the individual's score on Test X.
    QStringList FieldTexts() const {
        QStringList texts;
        for (const QLineEdit* field : worksheet->Inputs())
            texts << field->text();
        return texts;
    }

    // Sets the eight texts at once, as a paste would, without the keystroke filter.
    void PasteFields(const QStringList& texts) {
        // Needs a list of eight texts. As no key is pressed or released, neither the character
        // rule nor the six-character rule acts, which lets a test put "8a" or ten digits before
        // Compute.
        for (int k = 0; k < 8; ++k)
            worksheet->Inputs()[k]->setText(texts[k]);
    }

    // Adds to what a field already holds, as it neither clears nor selects first. Tests that start
    // from a data file empty the fields before calling it.
    void TypeFields(const QStringList& texts) {
        for (int k = 0; k < 8; ++k)
            PressAll(worksheet->Inputs()[k], Characters(texts[k]));
    }

    // Returns once Compute has run to its end, since message boxes are recorded rather than shown.
    // Its effects can be checked on the next line.
    void Compute() { QTest::mouseClick(worksheet->cmdCompute, Qt::LeftButton); }

    // Gives the whole report text so far. Reports are appended, so after a second Compute it holds
    // both.
    QStringList ResultLines() const { return results->ResultLines(); }

    // Declared before the windows so that it is built before them and outlives them; both are
    // constructed with it and may report to it until they are destroyed.
    RecordingPrinterDialogs dialogs;
    // Public, like the other members, because the tests reach single controls such as cmdCompute
    // and txtInput7 through it.
    std::unique_ptr<TfrmTemplate> worksheet;
    std::unique_ptr<TfrmTemplateResults> results;
};

// Runs the event loop until the program ends it; 99 when it never does within the time.
int RunEventLoop(const std::function<void()>& whileRunning) {
    // The zero timer fires once exec() is running. Calling the function directly would be too
    // early: an exit asked for before the loop starts would not end it.
    QTimer::singleShot(0, whileRunning);
    // Without this limit a program that fails to end would hang the test run. The result 99 keeps
    // that case apart from the program's own 0 and from the 7 a test uses for its own exit.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    return QCoreApplication::exec();
}

} // namespace

// The test slots, run by Qt Test in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending, and init and cleanup run
// around each row, so rows do not share a data file. Most slots build their own Program on the
// stack, and its windows are gone when the slot returns.
class WorksheetWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The texts come first because later tests compare window
    // titles and messages with them, and the separator is fixed because expected values such as
    // 0.6 and 1.23457E6 are written with a point.
    void initTestCase() {
        InitialiseApplicationTexts();
        SetDecimalSeparator(".");
        QApplication::setQuitOnLastWindowClosed(false); // the tests end the loop themselves
    }

    void init() {
        // Replacing the pointer destroys the folder of the previous test, and with it any data
        // file, pipe or link left there.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // The name must be the one the program uses within its folder. Tests write this path to
        // prepare a start and read it to see what was saved.
        dataPath_ = folder_->path() + QStringLiteral("/gapscore.txt");
    }

    // The clipboard belongs to the application, not to a Program, and would carry a paste over
    // into the next test. The keystroke rows with an empty clipboard text do not set it at all and
    // rely on this.
    void cleanup() { QApplication::clipboard()->clear(); }

    // --- start-up and layout -------------------------------------------------------------

    void firstStartWithoutDataFile() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList(8, QString()));
        QCOMPARE(program.worksheet->memoComments->toPlainText(), QString());
        QCOMPARE(program.worksheet->memoComments->height(), 25);
        // With nothing restored, entry begins at the first field. A start that finds a file goes
        // to the seventh instead, as the next tests show.
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput1);
        QVERIFY(!program.results->isVisible());
        QCOMPARE(program.results->ResultLineCount(), 0);
        QVERIFY(program.dialogs.errors.empty());
        // Starting and showing the window must not create the file; it comes into being with the
        // first successful save.
        QVERIFY(!QFileInfo::exists(dataPath_));
    }

    void startWithDataFileRestoresTheControlSample() {
        // The file holds eight numbers. The first six, the control sample, come back, while 85 and
        // 62 belonged to the last individual and are left blank. The .6 is read as a number and
        // written anew, hence 0.6 in the field.
        WriteBytes(dataPath_, "100 15 50 10 .6 30 85 62 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList({"100", "15", "50", "10", "0.6", "30", "", ""}));
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput7);
        QVERIFY(program.dialogs.errors.empty());
        // Reading leaves the bytes alone: the file still says .6 although the field shows 0.6.
        QCOMPARE(ReadBytes(dataPath_), QByteArray("100 15 50 10 .6 30 85 62 "));
    }

    void startWithEmptyDataFileShowsZeros() {
        // A file that exists but is empty is not the same as no file. Its six missing values count
        // as 0 and the focus goes to field 7, without an error.
        WriteBytes(dataPath_, "");
        Program program(folder_->path());
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList({"0", "0", "0", "0", "0", "0", "", ""}));
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput7);
        QVERIFY(program.dialogs.errors.empty());
    }

    void startWithDecimalCommaInThirdValue() {
        // The comma in "0,6" stops the reading at the third value. The two values before it stay,
        // the rest are blank, and one error is recorded. The good values after the bad one are not
        // used, so no number can slip into the wrong field.
        WriteBytes(dataPath_, "100 15 0,6 10 .6 30 85 62 ");
        Program program(folder_->path());
        // Checked before Show, since the message already comes while the worksheet is being
        // constructed.
        QCOMPARE(Strings(program.dialogs.errors), QStringList{"Invalid numeric input"});
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList({"100", "15", "", "", "", "", "", ""}));
        // The focus still goes to field 7 although fields 3 to 6 are blank; here a file was
        // opened, unlike in the next test.
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput7);
        for (int k = 0; k < 8; ++k)
            QVERIFY(program.worksheet->Inputs()[k]->isVisible());
    }

    void startWithADataFileThatCannotBeOpened() {
        QVERIFY(QDir().mkpath(dataPath_)); // a folder where the file should be
        Program program(folder_->path());
        QCOMPARE(program.dialogs.errors.size(), 1u);
        // The path must be part of the message so that the user can tell which file is meant. The
        // rest of the wording is not checked here.
        QVERIFY2(QString::fromStdString(program.dialogs.errors[0]).contains(dataPath_),
                 program.dialogs.errors[0].c_str());
        QVERIFY(program.Show());
        // A file that cannot be opened leaves the worksheet as on a first start: blank fields and
        // the focus on field 1.
        QCOMPARE(program.FieldTexts(), QStringList(8, QString()));
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput1);
    }

    void anEarlierFileBesideTheProgramIsReadAndSavesGoToTheUsersFolder() {
        // The file is kept in the user's folder, which holds none yet; the program's folder
        // (which this run would not write) holds one from an earlier run.
        QTemporaryDir userFolder;
        QVERIFY(userFolder.isValid());
        const QByteArray earlier("100 15 50 10 .6 30 85 62 ");
        WriteBytes(dataPath_, earlier);
        // The first folder is the user's, where data are saved; the second is looked in for an
        // earlier file when the first holds none.
        Program program(DataFilePlace{userFolder.path(), folder_->path()});
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList({"100", "15", "50", "10", "0.6", "30", "", ""}));
        QVERIFY(program.dialogs.errors.empty());
        PressAll(program.worksheet->txtInput7, Characters("80"));
        PressAll(program.worksheet->txtinput8, Characters("104"));
        program.Compute();
        // The save writes the texts of the fields, so the earlier .6 arrives here as 0.6, followed
        // by the two new scores.
        QCOMPARE(ReadBytes(userFolder.filePath(QStringLiteral("gapscore.txt"))),
                 QByteArray("100 15 50 10 0.6 30 80 104 "));
        // Saving must not touch the file in the second folder; until Clear Data it stays byte for
        // byte as it was.
        QCOMPARE(ReadBytes(dataPath_), earlier);

        // Clear Data clears both, so the earlier data do not come back at the next start.
        QTest::mouseClick(program.results->cmdReturn, Qt::LeftButton);
        QVERIFY(program.worksheet->isVisible());
        // Compute hid the worksheet, so the test goes back through the results window before it
        // can click here.
        QTest::mouseClick(program.worksheet->btnclearData, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(dataPath_));
        QVERIFY(!QFileInfo::exists(userFolder.filePath(QStringLiteral("gapscore.txt"))));
    }

    void startWithADataFileThatIsNoOrdinaryFile_data() {
        // Picks the kind of obstacle to build at the data path; the test itself creates it,
        // because each row has its own fresh folder.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words"); // in the message, after the path
        QTest::newRow("a pipe") << "fifo"
                                << "not an ordinary file";
        QTest::newRow("a link to /dev/zero") << "zero"
                                             << "not an ordinary file";
        QTest::newRow("one byte over 1 MiB") << "large"
                                             << "larger than 1048576 bytes";
    }
    void startWithADataFileThatIsNoOrdinaryFile() {
        // A pipe with no writer, or an endless device, would hold start-up for ever; the
        // ctest time limit catches a hang.
        QFETCH(QString, kind);
        QFETCH(QString, words);
        // The oversized file is built from six valid numbers padded with blanks to 1048577 bytes,
        // one more than the limit. Its content would read well, so the size alone must be the
        // reason for refusing it.
        if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(dataPath_).constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dataPath_));
        else
            WriteBytes(dataPath_, QByteArray("1 2 3 4 5 6 ").leftJustified(1024 * 1024 + 1, ' '));
        Program program(folder_->path());
        QCOMPARE(program.dialogs.errors.size(), 1u);
        const QString error = QString::fromStdString(program.dialogs.errors[0]);
        // Three parts are checked: the fixed opening, the path, and after it the reason for this
        // row. The error text is printed when the check fails.
        QVERIFY2(error.startsWith(QStringLiteral("The normative data could not be read from ") +
                                  dataPath_ + QStringLiteral(": ")) &&
                     error.contains(words),
                 qPrintable(error));
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList(8, QString()));
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput1);
    }

    void aDataFileOfExactly1MiBIsRead() {
        // The other side of the limit: the same numbers padded to 1048576 bytes, exactly 1 MiB,
        // are accepted. Together with the row that is one byte longer this pins the comparison.
        WriteBytes(dataPath_, QByteArray("1 2 3 4 5 6 ").leftJustified(1024 * 1024, ' '));
        Program program(folder_->path());
        QVERIFY(program.dialogs.errors.empty());
        QCOMPARE(program.FieldTexts(), QStringList({"1", "2", "3", "4", "5", "6", "", ""}));
    }

    void windowLayout() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        QCOMPARE(w.windowTitle(), QString::fromStdString(ProgramTitle));
        QCOMPARE(w.size(), QSize(792, 573));
        // The whole frame in the middle of the screen, as the results window is.
        const QPoint screenCentre = w.screen()->availableGeometry().center();
        // The frame is measured, not the inner window, because the title bar shifts the two apart.
        // Two pixels are allowed, summed over both directions, for halves lost in the centre of
        // even sizes.
        QVERIFY((w.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
        // Equal smallest and largest sizes mean that the user cannot resize the window, so the
        // fixed positions checked below hold.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);

        const QString description = w.DescripFld->toPlainText();
        // The description is one opening sentence, a blank, and the body. The body is compared in
        // full from the end, whatever the opening sentence says.
        QVERIFY(description.endsWith(QLatin1Char(' ') + DescriptionBody));
        QCOMPARE(DescriptionBody.size(), 606);
        // Cuts off the body of 606 characters and the blank before it, 607 in all, leaving the
        // opening sentence. If the body is edited, both numbers must change with it.
        const QString citation = description.left(description.size() - 607);
        QVERIFY2(citation.endsWith(QLatin1Char('.')) && citation.count(QLatin1Char('.')) == 1,
                 qPrintable(citation)); // one sentence
        QVERIFY(w.DescripFld->isReadOnly());
        // Without the tab bit the description is passed over when the user tabs through the
        // controls, but it can still take the focus in other ways, such as by mouse.
        QVERIFY(!(w.DescripFld->focusPolicy() & Qt::TabFocus));
        QCOMPARE(w.DescripFld->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(w.DescripFld->geometry(), QRect(12, 7, 768, 94));

        QCOMPARE(w.lblComments->text(), QStringLiteral("User's Notes:"));
        QVERIFY(w.lblComments->font().bold());
        // The caption ends before the notes box begins.
        QVERIFY(w.lblComments->mapTo(&w, QPoint(w.lblComments->width(), 0)).x() <= 112);
        QCOMPARE(w.memoComments->geometry(), QRect(112, 110, 666, 25));
        const QStringList captions{"Mean of the control or normative sample on Test X:",
                                   "Standard deviation for the normative sample on Test X:",
                                   "Mean of the control or normative sample on Test Y:",
                                   "Standard deviation for the normative sample on Test Y:",
                                   "Correlation between Tests X and Y in normative sample:",
                                   "Sample size of the normative sample:",
                                   "Individual's test score on Test X:",
                                   "Individual's test score on Test Y:"};
        // The eighth name has a small "i". Lookups by object name are case-sensitive, so it must
        // stay spelt as it is here and in the tab order test.
        const QStringList names{"txtInput1", "txtInput2", "txtInput3", "txtInput4",
                                "txtInput5", "txtInput6", "txtInput7", "txtinput8"};
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(w.Labels()[k]->text(), captions[k]);
            // Rows are 40 pixels apart: the first caption is at 28 and the eighth at 28 + 280 =
            // 308. A caption is 16 high and starts 4 below the top of its 24-high field, so both
            // have their middle at 36 in the first row.
            QCOMPARE(w.Labels()[k]->geometry(), QRect(106, 28 + 40 * k, 495, 16));
            QCOMPARE(w.Inputs()[k]->objectName(), names[k]);
            QCOMPARE(w.Inputs()[k]->geometry(), QRect(608, 24 + 40 * k, 56, 24));
            QVERIFY(w.Inputs()[k]->font().bold());
            QVERIFY(w.Inputs()[k]->isVisible());
        }
        // The captions with their mnemonics ("&" is not shown).
        QCOMPARE(w.cmdCompute->text(), QStringLiteral("&Compute"));
        // The underlined letter is "l", as "C" already belongs to Compute. The blank at the end is
        // part of the caption and is also expected in the name given to screen readers.
        QCOMPARE(w.btnclearData->text(), QStringLiteral("C&lear Data "));
        QCOMPARE(w.ExitBtn->text(), QStringLiteral("E&xit"));
        QCOMPARE(w.cmdCompute->geometry(), QRect(28, 506, 165, 37));
        QCOMPARE(w.btnclearData->geometry(), QRect(220, 506, 161, 37));
        QCOMPARE(w.ExitBtn->geometry(), QRect(603, 506, 161, 37));
    }

    void screenReadersHearTheCaptions() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        // Asks the accessibility interface, which is what a screen reader does, rather than the
        // widget's own text. An edit field has no caption of its own, so its name has to come from
        // the label beside it.
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        for (int k = 0; k < 8; ++k)
            QCOMPARE(name(w.Inputs()[k]), w.Labels()[k]->text());
        QCOMPARE(name(w.txtInput1),
                 QStringLiteral("Mean of the control or normative sample on Test X:"));
        QCOMPARE(name(w.memoComments), QStringLiteral("User's Notes:"));
        QCOMPARE(name(w.DescripFld), QStringLiteral("Description"));
        // The spoken name leaves out the "&" that marks the underlined letter in the button's
        // text.
        QCOMPARE(name(w.cmdCompute), QStringLiteral("Compute"));
        QCOMPARE(name(w.btnclearData), QStringLiteral("Clear Data "));
        QCOMPARE(name(w.ExitBtn), QStringLiteral("Exit"));
        QCOMPARE(name(program.results->memoResults), QStringLiteral("Report"));
    }

    void screenReadersAnnounceTheWindowsAndNamedPanels() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        const auto role = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->role();
        };
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        // Announced as a window (AT-SPI "frame"), named by its title, as the results window is.
        QCOMPARE(role(&w), QAccessible::Window);
        QCOMPARE(name(&w), QString::fromStdString(ProgramTitle));
        QCOMPARE(role(program.results.get()), QAccessible::Window);
        // The panels that group controls are panels with names, not unnamed frames.
        const QList<QPair<QWidget*, QString>> panels{
            {w.Panel3, "Notes"},
            {w.Panel1, "Control sample and individual's scores"},
            {w.pan1, "Commands"},
            {program.results->Panel1, "Results"},
            {program.results->Panel2, "Commands"}};
        // Both windows have a panel named "Commands". The role is checked along with the name,
        // because a plain frame with a name would not be announced as a group.
        for (const auto& [panel, panelName] : panels) {
            QCOMPARE(role(panel), QAccessible::Grouping);
            QCOMPARE(name(panel), panelName);
        }
    }

    void tabVisitsFieldsNotesThenButtons() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        QStringList visited;
        // Twelve steps go once round: from field 1 through the other seven fields, the notes box
        // and three buttons, and with the twelfth back to field 1.
        for (int i = 0; i < 12; ++i) {
            // The key goes to whatever has the focus at that moment, so each step starts where the
            // last one ended.
            Press(QApplication::focusWidget(), QStringLiteral("<Tab>"));
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, QStringList({"txtInput2", "txtInput3", "txtInput4", "txtInput5",
                                       "txtInput6", "txtInput7", "txtinput8", "memoComments",
                                       "cmdCompute", "btnclearData", "ExitBtn", "txtInput1"}));
        // Tab carries the text "\t", which is no number character, yet leaving a field with it
        // must not raise the warning.
        QVERIFY(program.dialogs.warnings.empty());
    }

    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Qt::Key>("key");
        // Three buttons with two keys give six rows. The keypad's Enter has a key code of its own
        // and could be missed by code that handles Return alone.
        for (const char* button : {"cmdCompute", "btnclearData", "ExitBtn"}) {
            QTest::addRow("%s, Return", button) << QString::fromLatin1(button) << Qt::Key_Return;
            QTest::addRow("%s, keypad Enter", button)
                << QString::fromLatin1(button) << Qt::Key_Enter;
        }
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(Qt::Key, key);
        // Six fields are filled and the seventh is blank, so that each button leaves its own
        // trace: Compute a warning, Clear Data empty fields, Exit a question.
        WriteBytes(dataPath_, "100 15 50 10 .6 30 85 62 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        auto* focused = w.findChild<QPushButton*>(button);
        QVERIFY(focused);

        // Escape presses nothing; Enter in a field presses no button either.
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Escape);
        Press(w.txtInput7, QStringLiteral("<Return>"));
        QVERIFY(program.dialogs.warnings.empty() && program.dialogs.confirmations.empty());
        QCOMPARE(program.FieldTexts(), QStringList({"100", "15", "50", "10", "0.6", "30", "", ""}));

        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, key);
        if (focused == w.cmdCompute) // the empty seventh field is refused
            QCOMPARE(program.dialogs.warnings.size(), 1u);
        else if (focused == w.btnclearData)
            QCOMPARE(program.FieldTexts(), QStringList(8, QString()));
        else
            QCOMPARE(Strings(program.dialogs.confirmations), QStringList{"Exit from program?"});
    }

    void tabIntoAFieldSelectsItsText() {
        WriteBytes(dataPath_, "100 15 50 10 .6 30 85 62 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        // The mouse reason puts the focus on field 1 without going through the tab order, and the
        // loop then enters fields 2 to 6, the remaining ones with restored text.
        program.worksheet->txtInput1->setFocus(Qt::MouseFocusReason);
        for (int k = 1; k < 6; ++k) {
            Press(QApplication::focusWidget(), QStringLiteral("<Tab>"));
            QCOMPARE(QApplication::focusWidget(), program.worksheet->Inputs()[k]);
            QCOMPARE(program.worksheet->Inputs()[k]->selectedText(),
                     program.worksheet->Inputs()[k]->text());
        }
        // The next digit replaces the value.
        Press(program.worksheet->txtInput6, QStringLiteral("7"));
        QCOMPARE(program.worksheet->txtInput6->text(), QStringLiteral("7"));
    }

    void aLongRestoredValueShowsItsBeginning() {
        // Restored values are shown with six significant digits, so 1234567 becomes 1.23457E6. Its
        // nine characters are more than a user may type, and with the cursor at the end the
        // beginning could be scrolled out of view.
        WriteBytes(dataPath_, "1234567 15 50 10 .6 30 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        QCOMPARE(program.worksheet->txtInput1->text(), QStringLiteral("1.23457E6"));
        QCOMPARE(program.worksheet->txtInput1->cursorPosition(), 0);
    }

    // --- keystroke rules ------------------------------------------------------------------

    void keystrokeRules_data() {
        QTest::addColumn<QString>("initial");
        // Rows that start inside a text, such as "12" with the cursor at 1, show that a refused
        // key neither moves the cursor nor changes the text.
        QTest::addColumn<int>("initialCursor"); // -1: the whole text selected
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("warnings");

        const QStringList six = Characters("123456");
        QTest::newRow("six digits") << "" << 0 << "" << six << "123456" << 6 << "" << QStringList{};
        QTest::newRow("seventh digit cut back, all selected")
            << "" << 0 << "" << Characters("1234567") << "123456" << 6 << "123456"
            << QStringList{TooLong};
        // The seventh digit cuts the text to 123456 and selects it all, so the eighth replaces it
        // and leaves "8". This is the intended way on after the warning: type the value again.
        QTest::newRow("next digit replaces the selected six")
            << "" << 0 << "" << Characters("12345678") << "8" << 1 << "" << QStringList{TooLong};
        // Typing 9 after "12" gives 1293456. The limit keeps the first six, 129345, so it is the
        // last digit of the old text that goes and not the one just typed.
        QTest::newRow("seventh character typed mid-text: the end is dropped")
            << "123456" << 2 << "" << QStringList{"9"} << "129345" << 6 << "129345"
            << QStringList{TooLong};
        // While typing, a character is judged by itself and not by its place. Whether the whole is
        // a number is decided at Compute.
        QTest::newRow("signs and points pass anywhere")
            << "" << 0 << "" << Characters("1-2..3") << "1-2..3" << 6 << "" << QStringList{};
        // "e" is refused although a restored value may contain an E, and the comma although some
        // users write decimals with it. Escape is in the list because it arrives with a text of
        // its own.
        for (const char* refused : {"a", " ", "+", ",", "e", "E", "\u00e9", "<Escape>"})
            QTest::addRow("refused %s", refused)
                << "12" << 1 << "" << QStringList{QString::fromUtf8(refused)} << "12" << 1 << ""
                << QStringList{Refused};
        // Chords are shortcuts, not typing: no filter, and no character typed.
        for (const char* chord : {"<CtrlB>", "<CtrlQ>", "<CtrlS>", "<AltY>", "<Alt1>"})
            QTest::addRow("chord %s", chord)
                << "12" << 1 << "" << QStringList{QString::fromUtf8(chord)} << "12" << 1 << ""
                << QStringList{};
        // The "x" must be refused before it reaches the field; if it were typed and then removed,
        // the selected 123 would already be lost.
        QTest::newRow("refused keeps the selection")
            << "123" << -1 << "" << QStringList{"x"} << "123" << 3 << "123" << QStringList{Refused};
        QTest::newRow("one box per refused key") << "" << 0 << "" << Characters("1a2b") << "12" << 2
                                                 << "" << QStringList{Refused, Refused};
        QTest::newRow("backspace")
            << "12" << 2 << "" << QStringList{"<Backspace>"} << "1" << 1 << "" << QStringList{};
        QTest::newRow("delete types no character")
            << "12" << 0 << "" << QStringList{"<Delete>"} << "2" << 0 << "" << QStringList{};
        QTest::newRow("return") << "12" << 2 << "" << QStringList{"<Return>"} << "12" << 2 << ""
                                << QStringList{};
        QTest::newRow("tab") << "12" << 2 << "" << QStringList{"<Tab>"} << "12" << 2 << ""
                             << QStringList{};
        // Text put in by the program is not checked until a key is released in the field, and then
        // even an arrow key will do: 0.12345 has seven characters and becomes 0.1234.
        QTest::newRow("restored text cut at an arrow key's release")
            << "0.12345" << 7 << "" << QStringList{"<Left>"} << "0.1234" << 6 << "0.1234"
            << QStringList{TooLong};
        QTest::newRow("restored text cut at a shift key's release")
            << "1234567" << 0 << "" << QStringList{"<Shift>"} << "123456" << 6 << "123456"
            << QStringList{TooLong};
        // Exactly six characters are within the limit, so the release of a key changes nothing and
        // the cursor stays where Home put it.
        QTest::newRow("home: six characters stay")
            << "123456" << 6 << "" << QStringList{"<Home>"} << "123456" << 0 << "" << QStringList{};
        // A paste is taken as its characters typed would be, without the blanks, tabs and
        // line ends around it; one refused character refuses the whole paste.
        QTest::newRow("paste of a spreadsheet cell: its line end dropped")
            << "" << 0 << "12\n"
            << QStringList{"<CtrlV>"} << "12" << 2 << "" << QStringList{};
        QTest::newRow("paste with CR LF")
            << "" << 0 << "12\r\n"
            << QStringList{"<CtrlV>"} << "12" << 2 << "" << QStringList{};
        QTest::newRow("paste with blanks around")
            << "" << 0 << " 90 " << QStringList{"<CtrlV>"} << "90" << 2 << "" << QStringList{};
        // The tabs around 0.5 are dropped and the rest goes in at the cursor: "1", then "0.5",
        // then "5" makes 10.55, with the cursor behind the pasted part at 4.
        QTest::newRow("paste with tabs around, into the text")
            << "15" << 1 << "\t0.5\t" << QStringList{"<CtrlV>"} << "10.55" << 4 << ""
            << QStringList{};
        QTest::newRow("paste over the selection")
            << "100" << -1 << "85\n"
            << QStringList{"<CtrlV>"} << "85" << 2 << "" << QStringList{};
        QTest::newRow("pasted letter refused, field as it was")
            << "12" << 1 << "a" << QStringList{"<CtrlV>"} << "12" << 1 << ""
            << QStringList{Refused};
        QTest::newRow("pasted decimal comma refuses the whole paste")
            << "" << 0 << "1,5" << QStringList{"<CtrlV>"} << "" << 0 << "" << QStringList{Refused};
        QTest::newRow("paste with an inner blank refused")
            << "" << 0 << "1 2" << QStringList{"<CtrlV>"} << "" << 0 << "" << QStringList{Refused};
        // The tab between two cells is inside the text, so it is not trimmed but judged, and
        // refused. Joining the cells would have made the wrong number 1213.
        QTest::newRow("two cells of a row refused")
            << "" << 0 << "12\t13\n"
            << QStringList{"<CtrlV>"} << "" << 0 << "" << QStringList{Refused};
        QTest::newRow("refused paste keeps the selection")
            << "123" << -1 << "x" << QStringList{"<CtrlV>"} << "123" << 3 << "123"
            << QStringList{Refused};
        // After trimming nothing is left. That is neither an error nor a change, and the text that
        // was there stays.
        QTest::newRow("paste of only a line end inserts nothing")
            << "12" << 2 << "\n"
            << QStringList{"<CtrlV>"} << "12" << 2 << "" << QStringList{};
        // Two stages: the paste passes the character rule and goes in whole, and the release of
        // the key then cuts it to six characters with the length warning.
        QTest::newRow("long paste cut at the key release")
            << "" << 0 << "12345678" << QStringList{"<CtrlV>"} << "123456" << 6 << "123456"
            << QStringList{TooLong};
    }
    void keystrokeRules() {
        QFETCH(QString, initial);
        QFETCH(int, initialCursor);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, selected);
        QFETCH(QStringList, warnings);

        Program program(folder_->path());
        QVERIFY(program.Show());
        // All eight fields follow the same rules.
        for (QLineEdit* field : program.worksheet->Inputs()) {
            // Starts the counts afresh for each field, so the warnings compared below come from
            // this field alone.
            program.dialogs.Clear();
            if (!clipboard.isEmpty())
                QApplication::clipboard()->setText(clipboard);
            // The focus comes before the text and cursor, because entering a field can change the
            // selection; the starting state set afterwards is then exactly the row's.
            field->setFocus();
            field->setText(initial);
            if (initialCursor < 0)
                field->selectAll();
            else
                field->setCursorPosition(initialCursor);
            PressAll(field, keys);
            QCOMPARE(field->text(), text);
            QCOMPARE(field->cursorPosition(), cursor);
            QCOMPARE(field->selectedText(), selected);
            QCOMPARE(Strings(program.dialogs.warnings), warnings);
            // One beep goes with each warning, and a row without warnings must be silent.
            QCOMPARE(program.dialogs.beeps, static_cast<int>(warnings.size()));
        }
    }

    void aPasteByTheMouseIsJudgedAtOnce_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("cell with line end") << "104\n"
                                            << "104"
                                            << "" << QStringList{};
        // The whole paste is refused, digit included; keeping the 8 would leave a number the user
        // did not copy.
        QTest::newRow("letter") << "8a"
                                << ""
                                << "" << QStringList{Refused};
        // No key is released after a paste from the menu: the length rule applies at once.
        QTest::newRow("seven digits") << "1234567"
                                      << "123456"
                                      << "123456" << QStringList{TooLong};
    }
    void aPasteByTheMouseIsJudgedAtOnce() {
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QStringList, warnings);
        Program program(folder_->path());
        QVERIFY(program.Show());
        QApplication::clipboard()->setText(clipboard);
        // What the field's context menu item "Paste" does.
        program.worksheet->txtinput8->paste();
        QCOMPARE(program.worksheet->txtinput8->text(), text);
        QCOMPARE(program.worksheet->txtinput8->selectedText(), selected);
        QCOMPARE(Strings(program.dialogs.warnings), warnings);
        QCOMPARE(program.dialogs.beeps, static_cast<int>(warnings.size()));
    }

    void pastedCellsComputeAsTyped() {
        // The worked example pasted cell by cell from a spreadsheet, each with its line end,
        // gives the same report as typed.
        Program program(folder_->path());
        QVERIFY(program.Show());
        for (int k = 0; k < 8; ++k) {
            // The line end is added because a copied spreadsheet cell has one, and it must not
            // lead to a warning or end up in the field.
            QApplication::clipboard()->setText(ExampleFields[k] + "\n");
            program.worksheet->Inputs()[k]->setFocus();
            Press(program.worksheet->Inputs()[k], QStringLiteral("<CtrlV>"));
        }
        QCOMPARE(program.FieldTexts(), ExampleFields);
        program.Compute();
        QVERIFY(program.dialogs.warnings.empty());
        QVERIFY(program.ResultLines().contains(ExampleReport.at(26))); // the point estimate
    }

    void altLettersPressTheButtons() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.TypeFields(ExampleFields);
        Press(program.worksheet->txtinput8, QStringLiteral("<AltC>")); // from inside a field
        QVERIFY(program.dialogs.warnings.empty());
        QTRY_VERIFY(program.results->isVisible()); // a mnemonic clicks after a short flash
        QVERIFY(program.ResultLines().contains(ExampleReport.at(26))); // the point estimate
        QVERIFY(QTest::qWaitForWindowActive(program.results.get()));
        // The key goes to whatever control has the focus in the results window, which is why the
        // test first waits for that window to be active.
        Press(QApplication::focusWidget(), QStringLiteral("<AltR>"));
        QTRY_VERIFY(program.worksheet->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(program.worksheet.get()));
        // Clears the worksheet from the keyboard. The mnemonic acts a moment later, so the next
        // line retries until the fields are empty rather than checking once.
        Press(QApplication::focusWidget(), QStringLiteral("<AltL>"));
        QTRY_COMPARE(program.FieldTexts(), QStringList(8, QString()));
        Press(QApplication::focusWidget(), QStringLiteral("<AltX>"));
        QTRY_COMPARE(Strings(program.dialogs.confirmations), QStringList{"Exit from program?"});
        QVERIFY(program.dialogs.warnings.empty());
    }

    void notesAcceptAnyCharacter() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.worksheet->memoComments->setFocus();
        // The text contains letters, blanks, a plus sign and a comma, which the number fields
        // refuse; the filter must not be attached to the notes.
        PressAll(program.worksheet->memoComments, Characters("Case a+b, e=1"));
        QCOMPARE(program.worksheet->memoComments->toPlainText(), QStringLiteral("Case a+b, e=1"));
        QVERIFY(program.dialogs.warnings.empty());
    }

    // --- the notes box --------------------------------------------------------------------

    void notesGrowWhileTheyHoldSeveralLines() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        w.memoComments->setFocus(Qt::TabFocusReason);
        // The box is 25 high when closed and 70 when open. One line fits in the closed box, so
        // neither the focus nor typing "first" opens it; the Return that starts a second line
        // does.
        QCOMPARE(w.memoComments->height(), 25);
        PressAll(w.memoComments, Characters("first"));
        QCOMPARE(w.memoComments->height(), 25);
        Press(w.memoComments, QStringLiteral("<Return>"));
        QCOMPARE(w.memoComments->height(), 70);
        PressAll(w.memoComments, Characters("second"));
        w.txtInput1->setFocus(Qt::TabFocusReason);
        // Leaving the box closes it so that it does not cover what lies below. The text is kept,
        // and coming back opens it again because it has two lines.
        QCOMPARE(w.memoComments->height(), 25);
        QCOMPARE(w.memoComments->pos(), QPoint(112, 110));
        QCOMPARE(w.memoComments->width(), 666);
        w.memoComments->setFocus(Qt::MouseFocusReason);
        QCOMPARE(w.memoComments->height(), 70);
        QCOMPARE(w.memoComments->toPlainText(), QStringLiteral("first\nsecond"));
    }

    void aSingleLineNoteGrowsOnlyWhenEnterIsReleased() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        w.memoComments->setFocus(Qt::TabFocusReason);
        PressAll(w.memoComments, Characters("one line"));
        w.txtInput1->setFocus(Qt::TabFocusReason);
        w.memoComments->setFocus(Qt::TabFocusReason);
        // Entering the box with a single line leaves it closed. Compare the test above, where the
        // same step with two lines opens it.
        QCOMPARE(w.memoComments->height(), 25);
        Press(w.memoComments, QStringLiteral("<Return>"));
        QCOMPARE(w.memoComments->height(), 70);
    }

    void notesHoldAtMost250Characters() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        QPlainTextEdit* notes = program.worksheet->memoComments;
        notes->setFocus();
        // Ten characters more than the limit are typed, one by one; the first 250 stay and the
        // rest have no effect.
        const QString typed = QString(260, QLatin1Char('x'));
        PressAll(notes, Characters(typed));
        QCOMPARE(notes->toPlainText(), QString(250, QLatin1Char('x')));

        // A character typed at the start of a full box is the one that gives way.
        QTextCursor caret = notes->textCursor();
        caret.setPosition(0);
        notes->setTextCursor(caret);
        // Cutting at the end would have kept the Z and dropped the last x. The expected text is
        // unchanged, so it is the newcomer that is turned away wherever the cursor stands.
        Press(notes, QStringLiteral("Z"));
        QCOMPARE(notes->toPlainText(), QString(250, QLatin1Char('x')));
    }

    void aPasteIsCutNeverTheEarlierNotes_data() {
        QTest::addColumn<QString>("notes"); // typed before the paste
        // Equal values of "from" and "to" mean a plain caret; different ones mean a selection that
        // the paste replaces.
        QTest::addColumn<int>("from");      // the caret, or the start of the selection
        QTest::addColumn<int>("to");        // the end of the selection
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");

        const auto run = [](int n, char c) { return QString(n, QLatin1Char(c)); };
        // 245 characters with a marked end. Pasted before the 14 of IMPORTANT NOTE there is room
        // for 250 - 14 = 236, so the Y must be gone while the note after it is whole.
        const QString pasted = run(244, 'x') + "Y";
        QTest::newRow("at the start of a note")
            << "IMPORTANT NOTE" << 0 << 0 << pasted << run(236, 'x') + "IMPORTANT NOTE";
        // The 200 characters already there leave room for 50 of the 300 pasted, and the part after
        // the caret moves back unharmed.
        QTest::newRow("in the middle")
            << run(100, 'a') + run(100, 'c') << 100 << 100 << run(300, 'b')
            << run(100, 'a') + run(50, 'b') + run(100, 'c');
        QTest::newRow("at the end")
            << run(240, 'n') << 240 << 240 << "0123456789AB" << run(240, 'n') + "0123456789";
        // The replaced selection frees its own room: 246 characters less the 4 of THIS make 242,
        // so 8 of the 10 pasted digits fit.
        QTest::newRow("over a selection")
            << run(121, 'a') + "THIS" + run(121, 'b') << 121 << 125 << "0123456789"
            << run(121, 'a') + "01234567" + run(121, 'b');
        // The 241 characters leave room for 9, which here are all x, between x on both sides. The
        // text alone cannot show where the paste went, so the cut has to be worked out from
        // positions: 60 + 9 + 60 before the bar, and END dropped.
        QTest::newRow("into a run of the same letter")
            << run(120, 'x') + "|" + run(120, 'x') << 60 << 60 << run(20, 'x') + "END"
            << run(60, 'x') + run(9, 'x') + run(60, 'x') + "|" + run(120, 'x');
        // One place is free, but the character takes two UTF-16 units. Half of it would be no
        // valid character, so nothing is inserted.
        QTest::newRow("a character of two units goes whole")
            << run(249, 'a') << 0 << 0 << QString::fromUtf8("\xf0\x9f\x98\x80") << run(249, 'a');
        // The line break counts as one character: 11 for the first line with its break and 200 for
        // the second leave 39 for the paste.
        QTest::newRow("on a second line")
            << "first line\n" + run(200, 's') << 0 << 0 << run(100, 'p')
            << run(39, 'p') + "first line\n" + run(200, 's');
    }
    void aPasteIsCutNeverTheEarlierNotes() {
        QFETCH(QString, notes);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        Program program(folder_->path());
        QVERIFY(program.Show());
        QPlainTextEdit* box = program.worksheet->memoComments;
        box->setFocus(Qt::TabFocusReason);
        // The notes are typed, with Return between the lines, so that the undo history is the one
        // a user would have when the paste comes.
        const QStringList lines = notes.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                Press(box, QStringLiteral("<Return>"));
            PressAll(box, Characters(lines[i]));
        }
        QCOMPARE(box->toPlainText(), notes);
        QTextCursor caret = box->textCursor();
        // The first call sets the anchor and the second moves the caret while keeping it, which
        // selects from one to the other.
        caret.setPosition(from);
        caret.setPosition(to, QTextCursor::KeepAnchor);
        box->setTextCursor(caret);
        QApplication::clipboard()->setText(clipboard);
        Press(box, QStringLiteral("<CtrlV>"));
        QCOMPARE(box->toPlainText(), result);
        QVERIFY(box->toPlainText().size() <= 250);
        // Undo takes the paste back whole, and with it the cut.
        Press(box, QStringLiteral("<CtrlZ>"));
        // One undo must restore the notes exactly. Where the paste inserted nothing, it must also
        // not take back what was typed before.
        QCOMPARE(box->toPlainText(), notes);
    }

    void notesLinesAreTheDisplayedRows() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        QPlainTextEdit* notes = program.worksheet->memoComments;
        // An empty box gives no lines at all, not one empty line, so a report without notes has no
        // notes section.
        QCOMPARE(program.worksheet->NotesLines().size(), 0u);
        notes->setPlainText(QStringLiteral("\nsecond"));
        // An empty line at the start is kept as a row, while the next check shows that the empty
        // one after a final line break is dropped.
        QCOMPARE(Strings(program.worksheet->NotesLines()), QStringList({"", "second"}));
        notes->setPlainText(QStringLiteral("one\n"));
        QCOMPARE(Strings(program.worksheet->NotesLines()), QStringList({"one"}));
        // A note longer than the box is wide is wrapped into several rows, which together
        // hold the whole note.
        const QString longNote = QStringLiteral(
            "The patient was tested in the morning after a poor night; attention appeared "
            "variable and the examiner recommends a retest within six weeks of this session.");
        notes->setPlainText(longNote);
        const QStringList rows = Strings(program.worksheet->NotesLines());
        QVERIFY2(rows.size() >= 2, qPrintable(rows.join(QLatin1Char('|'))));
        // Joined without anything between them the rows give the note back, so the blank at a wrap
        // stays with its row and no character is lost or doubled.
        QCOMPARE(rows.join(QString()), longNote);
    }

    void aWrappedNoteGivesSeveralReportLines() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        const QString longNote = QStringLiteral(
            "The patient was tested in the morning after a poor night; attention appeared "
            "variable and the examiner recommends a retest within six weeks of this session.");
        program.worksheet->memoComments->setPlainText(longNote);
        const QStringList rows = Strings(program.worksheet->NotesLines());
        QVERIFY(rows.size() >= 2);
        program.TypeFields(ExampleFields);
        program.Compute();
        // The caption " User's Notes: " is 15 characters long, and the rows after the first are
        // indented by as many blanks so that the text lines up.
        QStringList expected{QStringLiteral(" User's Notes: ") + rows[0]};
        for (int i = 1; i < rows.size(); ++i)
            expected << QString(15, QLatin1Char(' ')) + rows[i];
        expected << QStringLiteral(" ") << QStringLiteral(" INPUTS:");
        // The notes start at the fourth report line. The comparison runs on past them to the blank
        // line and the INPUTS heading, so an extra or missing row would show.
        QCOMPARE(program.ResultLines().mid(3, expected.size()), expected);
        // A report without notes has 27 lines; the notes add one line per row and one blank line.
        // With the two rows of the worked example that is 27 + 2 + 1 = 30.
        QCOMPARE(program.results->ResultLineCount(), 27 + static_cast<int>(rows.size()) + 1);
    }

    // --- Compute --------------------------------------------------------------------------

    void workedExampleFromTypedKeysToTheReport() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        w.memoComments->setFocus(Qt::TabFocusReason);
        // Typed rather than set, so that this test covers the path from the keys through the
        // notes, the fields, the save and the analysis to the finished report.
        PressAll(w.memoComments, Characters("Case 12, first assessment"));
        Press(w.memoComments, QStringLiteral("<Return>"));
        PressAll(w.memoComments, Characters("Retest planned"));
        program.TypeFields(ExampleFields);
        program.Compute();

        QVERIFY(program.dialogs.warnings.empty());
        QCOMPARE(Strings(program.dialogs.errors), QStringList{});
        QVERIFY(program.results->isVisible());
        // One window is shown at a time: Compute hides the worksheet when it opens the results,
        // and the return button does the reverse.
        QVERIFY(!w.isVisible());
        QCOMPARE(program.results->windowTitle(),
                 QStringLiteral("Results viewer: ") + QString::fromStdString(ProgramTitle));
        QCOMPARE(program.ResultLines(), ExampleReport);
        QCOMPARE(program.results->ResultLineCount(), 30);
        // The data file: the eight texts as typed, each followed by one blank.
        QCOMPARE(ReadBytes(dataPath_), QByteArray("100 15 100 15 0.6 30 80 104 "));
        // The fields keep their texts for the next individual.
        QCOMPARE(program.FieldTexts(), ExampleFields);
    }

    void returnToWorksheetAndComputeAgainAppendsASecondReport() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        w.memoComments->setPlainText(QStringLiteral("Case 12, first assessment\nRetest planned"));
        program.TypeFields(ExampleFields);
        program.Compute();
        QCOMPARE(program.ResultLines(), ExampleReport);

        QTest::mouseClick(program.results->cmdReturn, Qt::LeftButton);
        QVERIFY(!program.results->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(program.FieldTexts(), ExampleFields);
        // Field 1 holds text: the focus goes to field 7 once the window is active again.
        QTRY_COMPARE(QApplication::focusWidget(), w.txtInput7);

        program.Compute();
        QCOMPARE(program.results->ResultLineCount(), 61);
        // The second report comes after the first, with the separator line between them, and the
        // first is left unchanged.
        QCOMPARE(program.ResultLines(), ExampleReport + QStringList{Separator} + ExampleReport);
    }

    void theNextScoreTypedAfterReturnReplacesTheLastOne() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        TfrmTemplate& w = *program.worksheet;
        program.TypeFields(ExampleFields);
        QCoreApplication::processEvents(); // as between a user's keystrokes
        program.Compute();
        QVERIFY(program.results->isVisible());

        // Back by the keyboard, as a user who reads the report and presses Enter.
        program.results->cmdReturn->setFocus(Qt::TabFocusReason);
        // Goes back by Return on the button, not by a click, so that no mouse event can influence
        // where the focus lands on the worksheet.
        QTest::keyClick(program.results->cmdReturn, Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), w.txtInput7);
        QCOMPARE(w.txtInput7->selectedText(), QStringLiteral("80"));
        // With "80" selected the 9 replaces it and the 1 is added, giving 91. Without the
        // selection the digits would have joined the old score.
        Press(w.txtInput7, QStringLiteral("9"));
        Press(w.txtInput7, QStringLiteral("1"));
        QCOMPARE(w.txtInput7->text(), QStringLiteral("91"));

        program.Compute();
        QVERIFY(program.dialogs.warnings.empty());
        // Picks the score line out of both reports. The old score stays in the first one, as a
        // report is not rewritten when a field changes.
        QCOMPARE(program.ResultLines().filter(QStringLiteral("test score on Test X=")),
                 QStringList({" Individual's test score on Test X= 80",
                              " Individual's test score on Test X= 91"}));
    }

    void restartFindsTheControlSample() {
        {
            // The inner block destroys the first Program before the second is made, so the values
            // can come back through the file alone.
            Program program(folder_->path());
            QVERIFY(program.Show());
            program.TypeFields(ExampleFields);
            program.Compute();
            QVERIFY(program.results->isVisible());
        }
        Program restarted(folder_->path());
        QVERIFY(restarted.Show());
        QCOMPARE(restarted.FieldTexts(),
                 QStringList({"100", "15", "100", "15", "0.6", "30", "", ""}));
        QCOMPARE(QApplication::focusWidget(), restarted.worksheet->txtInput7);
    }

    void theFirstBadFieldWins_data() {
        QTest::addColumn<QStringList>("fields");
        // Counted from 1 as the user counts the fields; the test subtracts 1 to index Inputs().
        QTest::addColumn<int>("focused"); // 1-based
        QTest::addColumn<QString>("warning");
        QTest::newRow("field 1 empty, field 3 not numeric")
            << QStringList{"", "15", "8a", "15", "0.6", "30", "80", "104"} << 1
            << "INPUT ERROR\r\r(  Mean of the control or normative sample on Test X:  )\r\r"
               "Data has not been entered in this field.";
        // The fourth field, -1, is just as wrong, but field 2 is reported because the fields are
        // checked in order. Zero is refused too, and the value is shown in the message with three
        // decimals.
        QTest::newRow("standard deviation 0")
            << QStringList{"100", "0", "100", "-1", "0.6", "30", "80", "104"} << 2
            << "INPUT ERROR\r(  Standard deviation for the normative sample on Test X:  0.000  "
               ")\rStandard deviations must have a positive value.";
        // The limit itself is outside the allowed range: exactly 1 is refused. The sample size of
        // 2 would be the next fault and must not be the one reported.
        QTest::newRow("correlation 1")
            << QStringList{"100", "15", "100", "15", "1", "2", "80", "104"} << 5
            << "INPUT ERROR\r(  Correlation between Tests X and Y in normative sample:  1.000  )"
               "\rThe correlation must lie between  -1.0 and 1.0. ";
        // The blank scores behind it go unmentioned, since the check stops at field 6. 2.5 is
        // large enough but not a whole number.
        QTest::newRow("sample size 2.5")
            << QStringList{"100", "15", "100", "15", "0.6", "2.5", "", ""} << 6
            << "INPUT ERROR\r(  Sample size of the normative sample:  2.500  )\rThe value for "
               "sample size must be an integer greater than 2.";
        // Text that is no number is quoted as it stands, 8a, because there is no value that could
        // be shown with three decimals.
        QTest::newRow("pasted letters in field 7")
            << QStringList{"100", "15", "100", "15", "0.6", "30", "8a", ""} << 7
            << "INPUT ERROR\r(  Individual's test score on Test X:  8a  )\r\rEnter numeric "
               "data only.";
        QTest::newRow("field 8 empty")
            << QStringList{"100", "15", "100", "15", "0.6", "30", "80", ""} << 8
            << "INPUT ERROR\r\r(  Individual's test score on Test Y:  )\r\rData has not been "
               "entered in this field.";
    }
    void theFirstBadFieldWins() {
        QFETCH(QStringList, fields);
        QFETCH(int, focused);
        QFETCH(QString, warning);
        // The file differs from what the fields will hold, so a save before the checks were done
        // would show in its bytes.
        WriteBytes(dataPath_, "1 2 3 4 5 6 7 8 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        // The texts are set without keystrokes, as "8a" could not be typed; Compute has to check
        // the fields itself and not rely on the filter.
        program.PasteFields(fields);
        program.Compute();
        QCOMPARE(Strings(program.dialogs.warnings), QStringList{warning});
        QCOMPARE(QApplication::focusWidget(), program.worksheet->Inputs()[focused - 1]);
        // The refused text is selected, so that the correction typed replaces it.
        QCOMPARE(program.worksheet->Inputs()[focused - 1]->selectedText(), fields[focused - 1]);
        QVERIFY(program.worksheet->isVisible());
        QVERIFY(!program.results->isVisible());
        QCOMPARE(program.results->ResultLineCount(), 0);
        QCOMPARE(ReadBytes(dataPath_), QByteArray("1 2 3 4 5 6 7 8 ")); // not saved
        QCOMPARE(program.FieldTexts(), fields);
    }

    void aFailingSaveStopsComputeAndKeepsTheEarlierFile() {
        WriteBytes(dataPath_, "90 10 90 10 .5 20 1 2 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        QCOMPARE(program.FieldTexts(), QStringList({"90", "10", "90", "10", "0.5", "20", "", ""}));
        // The restored values are removed first; otherwise the typed digits would be added to them
        // and run into the six-character limit.
        for (QLineEdit* field : program.worksheet->Inputs())
            field->clear();
        program.TypeFields(ExampleFields);
        const QString titleBefore = program.results->windowTitle();
        {
            // The new contents need 28 bytes, so writing fails partway. The limit object lives in
            // this inner block and is gone before the test reads the file again.
            const FileSizeLimit limit(10); // the new file cannot grow past 10 bytes
            program.Compute();
        }
        QCOMPARE(program.dialogs.errors.size(), 1u);
        const QString error = QString::fromStdString(program.dialogs.errors[0]);
        QVERIFY2(error.startsWith(QStringLiteral("The normative data could not be saved to ") +
                                  QDir::toNativeSeparators(dataPath_) + QStringLiteral(": ")),
                 qPrintable(error));
        QVERIFY(program.worksheet->isVisible());
        QVERIFY(!program.results->isVisible());
        QCOMPARE(program.results->ResultLineCount(), 0);
        QCOMPARE(program.results->windowTitle(), titleBefore);
        QCOMPARE(program.FieldTexts(), ExampleFields);
        // The old 22 bytes must survive a write that fails midway. A save that emptied the file
        // before writing would have lost the earlier control sample.
        QCOMPARE(ReadBytes(dataPath_), QByteArray("90 10 90 10 .5 20 1 2 "));
    }

    void anAnalysisErrorIsShownAndNoReportIsWritten() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        // A pasted sample size beyond what the analysis can count passes the field checks
        // (a whole number above 2) and is refused by the analysis itself.
        const QStringList fields{"100", "15", "100", "15", "0.6", "9999999999", "80", "104"};
        // Ten digits could not be typed, so they are set directly. Compute checks that a field
        // holds a valid number, not how long its text is.
        program.PasteFields(fields);
        program.Compute();
        QCOMPARE(program.dialogs.errors.size(), 1u);
        QVERIFY(!program.dialogs.errors[0].empty());
        QVERIFY(program.dialogs.warnings.empty());
        QVERIFY(program.worksheet->isVisible());
        QVERIFY(!program.results->isVisible());
        QCOMPARE(program.results->ResultLineCount(), 0);
        QCOMPARE(program.FieldTexts(), fields);
        // The data were saved before the arithmetic began.
        QCOMPARE(ReadBytes(dataPath_), QByteArray("100 15 100 15 0.6 9999999999 80 104 "));
        // The analysis refused after the busy cursor went up: it is gone again, and a Compute
        // that succeeds leaves none behind either.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The same Program is used again with a valid sample size, which shows that the refused
        // run left nothing behind that blocks the next one.
        program.worksheet->txtInput6->setText(QStringLiteral("30"));
        program.Compute();
        QVERIFY(program.results->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // --- Clear Data and Exit --------------------------------------------------------------

    void clearDataEmptiesTheWorksheetAndDeletesTheFile() {
        WriteBytes(dataPath_, "100 15 50 10 .6 30 85 62 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        // A score and a note that were not in the file are added, to show that Clear Data empties
        // what was typed as well as what was restored.
        program.worksheet->txtInput7->setText(QStringLiteral("80"));
        program.worksheet->memoComments->setPlainText(QStringLiteral("notes"));
        QTest::mouseClick(program.worksheet->btnclearData, Qt::LeftButton);
        QCOMPARE(program.FieldTexts(), QStringList(8, QString()));
        QCOMPARE(program.worksheet->memoComments->toPlainText(), QString());
        // The file is deleted, not emptied: an empty one would bring up zeros at the next start
        // instead of blank fields.
        QVERIFY(!QFileInfo::exists(dataPath_));
        QCOMPARE(QApplication::focusWidget(), program.worksheet->txtInput1);
        QVERIFY(program.dialogs.warnings.empty());
        QVERIFY(program.dialogs.errors.empty());
        // Clear Data acts at once and asks nothing, unlike Exit.
        QVERIFY(program.dialogs.confirmations.empty());

        // Again, with no file left: still no word.
        QTest::mouseClick(program.worksheet->btnclearData, Qt::LeftButton);
        QVERIFY(program.dialogs.errors.empty());

        Program restarted(folder_->path());
        QCOMPARE(restarted.FieldTexts(), QStringList(8, QString()));
    }

    void clearDataLeavesTheReportAlone() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.TypeFields(ExampleFields);
        program.Compute();
        const QStringList report = program.ResultLines();
        QCOMPARE(report.size(), 27); // no notes: the example's report without its 3 notes lines
        QTest::mouseClick(program.results->cmdReturn, Qt::LeftButton);
        QTest::mouseClick(program.worksheet->btnclearData, Qt::LeftButton);
        // The report outlives the data it was made from; clearing the worksheet affects the
        // fields, the notes and the file.
        QCOMPARE(program.ResultLines(), report);
    }

    void exitAnsweredNoChangesNothing() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.worksheet->txtInput1->setText(QStringLiteral("12"));
        program.worksheet->txtInput3->setFocus();
        // Queues the answer that the recorded question will give, here No, in place of a box
        // waiting for a user.
        program.dialogs.confirmAnswers = {false};
        const int exitCode = RunEventLoop([&] {
            QTest::mouseClick(program.worksheet->ExitBtn, Qt::LeftButton);
            // Leaves the program 50 ms in which to end the loop itself. If it did, the loop would
            // return its code and not 7, so the 7 shows that answering No kept it running.
            QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(exitCode, 7); // the program did not end
        QCOMPARE(Strings(program.dialogs.confirmations), QStringList{"Exit from program?"});
        QVERIFY(program.worksheet->isVisible());
        QCOMPARE(program.worksheet->txtInput1->text(), QStringLiteral("12"));
    }

    void exitAnsweredYesEndsTheProgram() {
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.dialogs.confirmAnswers = {true};
        const int exitCode =
            RunEventLoop([&] { QTest::mouseClick(program.worksheet->ExitBtn, Qt::LeftButton); });
        // Zero is the program's own normal end; 99 would mean that the loop ran into the time
        // limit.
        QCOMPARE(exitCode, 0);
        QCOMPARE(Strings(program.dialogs.confirmations), QStringList{"Exit from program?"});
        // Leaving does not save; nothing was computed, so there is still no file.
        QVERIFY(!QFileInfo::exists(dataPath_));
    }

    void closingTheFrameEndsTheProgramWithoutAQuestion() {
        WriteBytes(dataPath_, "100 15 50 10 .6 30 85 62 ");
        Program program(folder_->path());
        QVERIFY(program.Show());
        program.worksheet->txtInput7->setText(QStringLiteral("80"));
        // Qt's own quitting after the last window closes is switched off in initTestCase, so a
        // result of 0 shows that closing the worksheet itself ends the loop.
        const int exitCode = RunEventLoop([&] { program.worksheet->close(); });
        QCOMPARE(exitCode, 0);
        QVERIFY(program.dialogs.confirmations.empty());
        // The score 80 typed before closing is not saved, and the file keeps its old bytes.
        QCOMPARE(ReadBytes(dataPath_), QByteArray("100 15 50 10 .6 30 85 62 "));
    }

private:
    // Holds the folder for the length of one test; init puts a new one in its place, and the
    // folder is deleted with the object.
    std::unique_ptr<QTemporaryDir> folder_;
    // The full path of the data file in that folder, set again by init together with it.
    QString dataPath_;
};

// Supplies main() with the application object the windows need. The include after it brings in the
// code moc makes for the Q_OBJECT class, which is needed here because the class is defined in a
// source file and not in a header.
QTEST_MAIN(WorksheetWindowTest)
#include "WorksheetWindowTest.moc"
