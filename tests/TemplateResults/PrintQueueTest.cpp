// SPDX-License-Identifier: GPL-3.0-or-later
// Print All and Print Selection through a real CUPS print queue, end to end.
//
// The test starts its own CUPS scheduler (cupsd, as root) with its own configuration and spool
// in a temporary folder, listening only on a socket there, so that it neither needs nor
// disturbs the system's scheduler and can run beside other tests. It adds a queue on the
// cups-pdf backend and makes it the default, presses the window's menu items and reads the
// job's document as the program sent it from the spool (d<job>-001, a PDF) with pdftotext,
// and waits until the queue has taken the job through its filters and backend to the end. It
// stops the scheduler and removes what the backend wrote. Where it cannot run (not root, CUPS or
// cups-pdf not installed) it skips and says why.
#include <QAction>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "RecordingPrinterDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"

namespace {

const QString QueueName = QStringLiteral("gapscore-test");
// A second queue, not the default, that the print dialog chooses.
const QString ChosenQueueName = QStringLiteral("gapscore-test-chosen");
const QString Ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd");
const QString PpdName = QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd");
const QString CupsPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString CupsPdfConfig = QStringLiteral("/etc/cups/cups-pdf.conf");

// Every wait is bounded: a scheduler or backend that does not answer fails the test.
constexpr int CommandTimeoutMs = 30000;
constexpr int SchedulerStartMs = 15000;
constexpr int JobDoneMs = 60000;
constexpr int PollMs = 100;

struct Result {
    int exitCode = -1;
    QString output;
};

Result Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(CommandTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {-1, program + " did not finish"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QString Tool(const QString& name) {
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
}

// The non-empty lines of a PDF file's text, blanks at either end removed.
QStringList PdfLines(const QString& pdf) {
    const Result text = Run(Tool("pdftotext"), {"-layout", "-enc", "UTF-8", pdf, "-"});
    QStringList lines;
    for (const QString& line : text.output.split(QRegularExpression("[\n\f]")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// The text of each page, as pdftotext lays it out.
QStringList PageTexts(const QString& pdf) {
    QStringList pages =
        Run(Tool("pdftotext"), {"-layout", "-enc", "UTF-8", pdf, "-"}).output.split('\f');
    // pdftotext ends every page with a form feed, leaving an empty piece after the last.
    if (!pages.isEmpty() && pages.back().isEmpty())
        pages.removeLast();
    return pages;
}

QString PageSize(const QString& pdf) {
    return QRegularExpression("^Page size:\\s+(.*)$", QRegularExpression::MultilineOption)
        .match(Run(Tool("pdfinfo"), {pdf}).output)
        .captured(1);
}

int PageCount(const QString& pdf) {
    const QRegularExpressionMatch match =
        QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
            .match(Run(Tool("pdfinfo"), {pdf}).output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList Trimmed(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    return kept;
}

// Where cups-pdf puts the PDF files it makes for this user (its "Out" setting).
QString CupsPdfOutputFolder() {
    const passwd* user = getpwuid(geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString("root");
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}"); // cups-pdf's own default
    QFile config(CupsPdfConfig);
    if (config.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : config.readAll().split('\n')) {
            const QString setting = QString::fromLocal8Bit(line).trimmed();
            if (setting.startsWith("Out ") || setting.startsWith("Out\t"))
                out = setting.mid(4).trimmed();
        }
    }
    return out.replace("${HOME}", home).replace("${USER}", name);
}

} // namespace

class PrintQueueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void printAllSendsTheReportToTheQueue();
    void printSelectionSendsOnlyTheSelection();
    void printSelectionWithNothingSelectedSendsNoJob();
    void refusedJobIsReported();
    void saveAsPdfHasThePagesOfPrintAll();
    void printDialogSendsTheReportToTheChosenQueue();
    void textStaysInsideThePrintersPrintableArea();

private:
    QString SpoolFolder() const { return base->filePath("spool"); }
    QStringList SpooledDocuments() const;
    bool WaitForJobDone(const QString& queue, int job, QString& state);
    QString SchedulerLog() const;
    void CheckJobPrinted(const QString& name, const QString& queue = QueueName);
    // A report of 120 numbered lines under `title`, long enough for two pages, in the window.
    QStringList AppendTwoPageReport(const QString& title);

    QTemporaryDir* base = nullptr;
    QProcess* scheduler = nullptr;
    QDateTime started;
    bool backendFolderExisted = true;

    RecordingPrinterDialogs* dialogs = nullptr;
    TfrmTemplateResults* window = nullptr;
};

void PrintQueueTest::initTestCase() {
    if (geteuid() != 0)
        QSKIP("needs root: it starts its own CUPS scheduler (cupsd) for a test queue");
    QStringList missing;
    for (const char* tool :
         {"cupsd", "lpadmin", "lpstat", "cupsreject", "cupsaccept", "pdftotext", "pdfinfo"})
        if (Tool(tool).isEmpty())
            missing << tool;
    for (const QString& file : {CupsPdfBackend, Ppd})
        if (!QFileInfo::exists(file))
            missing << file;
    if (!missing.isEmpty())
        QSKIP(qPrintable("needs cups, cups-client, printer-driver-cups-pdf and poppler-utils; "
                         "missing: " +
                         missing.join(", ")));

    backendFolderExisted = QFileInfo::exists(CupsPdfOutputFolder());
    started = QDateTime::currentDateTime().addSecs(-1);
    base = new QTemporaryDir(QDir::tempPath() + "/gapscore-cups-XXXXXX");
    QVERIFY(base->isValid());
    // The filters run as the scheduler's user (lp) and must reach the spooled document.
    QVERIFY(QFile::setPermissions(
        base->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    for (const char* folder : {"root", "spool", "spool/tmp", "cache", "state", "log", "home"})
        QVERIFY(QDir(base->path()).mkpath(folder));

    const QString socket = base->filePath("cups.sock");
    QFile daemonConfig(base->filePath("root/cupsd.conf"));
    QVERIFY(daemonConfig.open(QIODevice::WriteOnly));
    daemonConfig.write(QStringLiteral("Listen %1\n"
                                      "LogLevel info\n"
                                      "Browsing No\n"
                                      "WebInterface No\n"
                                      "PreserveJobFiles Yes\n"
                                      "PreserveJobHistory Yes\n"
                                      "DefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Location /admin>\n  Order allow,deny\n  Allow all\n"
                                      "</Location>\n")
                           .arg(socket)
                           .toLocal8Bit());
    daemonConfig.close();
    QFile filesConfig(base->filePath("root/cups-files.conf"));
    QVERIFY(filesConfig.open(QIODevice::WriteOnly));
    filesConfig.write(QStringLiteral("ServerRoot %1/root\n"
                                     "RequestRoot %1/spool\n"
                                     "TempDir %1/spool/tmp\n"
                                     "CacheDir %1/cache\n"
                                     "StateDir %1/state\n"
                                     "AccessLog %1/log/access_log\n"
                                     "ErrorLog %1/log/error_log\n"
                                     "PageLog %1/log/page_log\n"
                                     "SystemGroup root\n")
                          .arg(base->path())
                          .toLocal8Bit());
    filesConfig.close();

    // This process and the tools it runs talk to the test's scheduler only; the user's own
    // printer choices (LPDEST, PRINTER, ~/.cups/lpoptions) stay out of it.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qputenv("CUPS_SERVERROOT", base->filePath("root").toLocal8Bit());
    qputenv("HOME", base->filePath("home").toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    scheduler = new QProcess;
    scheduler->setProcessChannelMode(QProcess::MergedChannels);
    // Should this test die, the scheduler goes with it.
    scheduler->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    scheduler->start(Tool("cupsd"), {"-f", "-c", base->filePath("root/cupsd.conf"), "-s",
                                     base->filePath("root/cups-files.conf")});
    QVERIFY2(scheduler->waitForStarted(CommandTimeoutMs), qPrintable(scheduler->errorString()));

    bool running = false;
    for (QDeadlineTimer deadline(SchedulerStartMs); !running && !deadline.hasExpired();) {
        running = Run(Tool("lpstat"), {"-r"}).output.startsWith("scheduler is running");
        if (!running)
            QThread::msleep(PollMs);
        QVERIFY2(scheduler->state() == QProcess::Running,
                 qPrintable("cupsd ended: " + scheduler->readAll() + SchedulerLog()));
    }
    QVERIFY2(running, qPrintable("cupsd did not answer\n" + SchedulerLog()));

    const Result added =
        Run(Tool("lpadmin"), {"-p", QueueName, "-v", "cups-pdf:/", "-m", PpdName, "-E"});
    QVERIFY2(added.exitCode == 0, qPrintable(added.output));
    const Result second =
        Run(Tool("lpadmin"), {"-p", ChosenQueueName, "-v", "cups-pdf:/", "-m", PpdName, "-E"});
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    const Result chosen = Run(Tool("lpadmin"), {"-d", QueueName});
    QVERIFY2(chosen.exitCode == 0, qPrintable(chosen.output));
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), QueueName);
}

void PrintQueueTest::cleanupTestCase() {
    if (scheduler) {
        scheduler->terminate();
        if (!scheduler->waitForFinished(CommandTimeoutMs)) {
            scheduler->kill();
            scheduler->waitForFinished(CommandTimeoutMs);
        }
        delete scheduler;
        scheduler = nullptr;
    }
    // The files cups-pdf made of this run's jobs (named after the job title). Their text is
    // not checked: the backend's conversion keeps the glyphs but not the characters, and
    // another run at the same time would write the same names.
    const QDir backendFolder(CupsPdfOutputFolder());
    for (const QFileInfo& file : backendFolder.entryInfoList({"gapscore_report*.pdf"}, QDir::Files))
        if (file.lastModified() >= started)
            QFile::remove(file.filePath());
    if (!backendFolderExisted)
        QDir().rmdir(CupsPdfOutputFolder()); // only if empty
    delete base;
    base = nullptr;
}

void PrintQueueTest::init() {
    dialogs = new RecordingPrinterDialogs;
    window = new TfrmTemplateResults(*dialogs, *dialogs);
}

void PrintQueueTest::cleanup() {
    delete window;
    delete dialogs;
}

QStringList PrintQueueTest::SpooledDocuments() const {
    return QDir(SpoolFolder()).entryList({"d*-001"}, QDir::Files, QDir::Name);
}

QString PrintQueueTest::SchedulerLog() const {
    QFile log(base->filePath("log/error_log"));
    if (!log.open(QIODevice::ReadOnly))
        return "(no scheduler log)";
    return "scheduler log:\n" + QString::fromLocal8Bit(log.readAll().right(4000));
}

bool PrintQueueTest::WaitForJobDone(const QString& queue, int job, QString& state) {
    const QString name = QStringLiteral("%1-%2").arg(queue).arg(job);
    for (QDeadlineTimer deadline(JobDoneMs); !deadline.hasExpired(); QThread::msleep(PollMs)) {
        const Result completed = Run(Tool("lpstat"), {"-W", "completed", "-o", queue});
        if (completed.output.contains(name + " "))
            return true;
        state = Run(Tool("lpstat"), {"-l", "-p", queue}).output;
    }
    return false;
}

// Waits for the job whose document is spooled as name (d<job>-001) to be completed: the
// filters and the backend took it to the end.
void PrintQueueTest::CheckJobPrinted(const QString& name, const QString& queue) {
    const int job = name.mid(1, name.indexOf('-') - 1).toInt();
    QString state;
    QVERIFY2(WaitForJobDone(queue, job, state), qPrintable(state + SchedulerLog()));
}

QStringList PrintQueueTest::AppendTwoPageReport(const QString& title) {
    QStringList report = {"", title, ""};
    for (int i = 1; i <= 120; ++i) // long enough for two pages
        report << QStringLiteral(" Line %1 of the report").arg(i, 3, 10, QLatin1Char('0'));
    report << "";
    std::vector<std::string> lines;
    for (const QString& line : report)
        lines.push_back(line.toStdString());
    window->AppendLines(lines);
    return report;
}

void PrintQueueTest::printAllSendsTheReportToTheQueue() {
    const QStringList report = AppendTwoPageReport("GAPSCORE.EXE: printed through the test queue");
    const QStringList before = SpooledDocuments();

    window->mnuPrint->trigger();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});

    QStringList added = SpooledDocuments();
    for (const QString& old : before)
        added.removeAll(old);
    QCOMPARE(added.size(), 1); // one job
    const QString document = QDir(SpoolFolder()).filePath(added.front());
    QCOMPARE(PdfLines(document), Trimmed(report));
    QVERIFY(PageCount(document) >= 2);
    CheckJobPrinted(added.front());
}

void PrintQueueTest::printSelectionSendsOnlyTheSelection() {
    window->AppendLines({"first line", "second line", "third line"});
    QTextCursor cursor = window->memoResults->textCursor();
    const QString text = window->memoResults->toPlainText();
    cursor.setPosition(text.indexOf("second"));
    cursor.setPosition(text.indexOf("third") + 5, QTextCursor::KeepAnchor);
    window->memoResults->setTextCursor(cursor);
    const QStringList before = SpooledDocuments();

    window->mnuPrintSelection->trigger();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
    QCOMPARE(dialogs->warnings, std::vector<std::string>{});
    QStringList added = SpooledDocuments();
    for (const QString& old : before)
        added.removeAll(old);
    QCOMPARE(added.size(), 1);
    QCOMPARE(PdfLines(QDir(SpoolFolder()).filePath(added.front())),
             (QStringList{"second line", "third"}));
    CheckJobPrinted(added.front());
}

void PrintQueueTest::printSelectionWithNothingSelectedSendsNoJob() {
    window->AppendLines({"a report line"});
    const QStringList before = SpooledDocuments();
    window->mnuPrintSelection->trigger();
    QCOMPARE(dialogs->warnings, std::vector<std::string>{"You have not selected any text."});
    QVERIFY(dialogs->errors.empty());
    QCOMPARE(SpooledDocuments(), before);
    QVERIFY(!Run(Tool("lpstat"), {"-o", QueueName}).output.contains(QueueName)); // none waiting
}

void PrintQueueTest::refusedJobIsReported() {
    window->AppendLines({"a report line"});
    const Result rejected = Run(Tool("cupsreject"), {QueueName});
    QVERIFY2(rejected.exitCode == 0, qPrintable(rejected.output));
    const QStringList before = SpooledDocuments();

    window->mnuPrint->trigger();
    const Result accepted = Run(Tool("cupsaccept"), {QueueName});
    QVERIFY2(accepted.exitCode == 0, qPrintable(accepted.output));

    QCOMPARE(dialogs->errors.size(), size_t(1));
    const QString error = QString::fromStdString(dialogs->errors.front());
    QVERIFY2(error.contains(QueueName) && error.contains("did not accept"), qPrintable(error));
    QVERIFY2(error.contains("not accepting jobs"), qPrintable(error)); // the spooler's reason
    QCOMPARE(SpooledDocuments(), before);
}

void PrintQueueTest::saveAsPdfHasThePagesOfPrintAll() {
    // Three pages, a line wider than the paper, and text typed into the box.
    QStringList report = {"", "GAPSCORE.EXE: saved as a PDF file", ""};
    for (int i = 1; i <= 200; ++i)
        report << QStringLiteral(" Line %1 of the report").arg(i, 3, 10, QLatin1Char('0'));
    report << QString("wide ").repeated(60).trimmed() << "";
    std::vector<std::string> lines;
    for (const QString& line : report)
        lines.push_back(line.toStdString());
    window->AppendLines(lines);
    window->memoResults->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->memoResults, "Seen by Dr Kemp");

    const QStringList before = SpooledDocuments();
    window->mnuPrint->trigger();
    QStringList added = SpooledDocuments();
    for (const QString& old : before)
        added.removeAll(old);
    QCOMPARE(added.size(), 1);
    const QString printed = QDir(SpoolFolder()).filePath(added.front());

    const QString saved = base->filePath("home/results.pdf");
    dialogs->saveFileAnswers.push_back(saved.toStdString());
    window->mnuSaveAsPdf->trigger();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
    QCOMPARE(dialogs->suggestedFileNames, std::vector<std::string>{"results.pdf"});

    const QStringList printedPages = PageTexts(printed);
    QVERIFY2(printedPages.size() >= 3, qPrintable(QString::number(printedPages.size())));
    QCOMPARE(PageTexts(saved), printedPages);
    QCOMPARE(PageCount(saved), PageCount(printed));
    QCOMPARE(PageSize(saved), PageSize(printed));
    QVERIFY(printedPages.back().contains("Seen by Dr Kemp"));
    CheckJobPrinted(added.front());
}

void PrintQueueTest::printDialogSendsTheReportToTheChosenQueue() {
    const QStringList report =
        AppendTwoPageReport("GAPSCORE.EXE: printed on the queue chosen in the print dialog");

    // Print All's document, on the default queue, is what Print... must send.
    QStringList before = SpooledDocuments();
    window->mnuPrint->trigger();
    QStringList added = SpooledDocuments();
    for (const QString& old : before)
        added.removeAll(old);
    QCOMPARE(added.size(), 1);
    const QStringList printAll = PdfLines(QDir(SpoolFolder()).filePath(added.front()));
    QCOMPARE(printAll, Trimmed(report));
    CheckJobPrinted(added.front());

    // The dialog offers the default printer; the user chooses the other queue.
    dialogs->printerAnswers.push_back(ChosenQueueName.toStdString());
    before = SpooledDocuments();
    window->mnuPrintDialog->trigger();
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
    QCOMPARE(dialogs->offeredPrinters, std::vector<std::string>{QueueName.toStdString()});
    added = SpooledDocuments();
    for (const QString& old : before)
        added.removeAll(old);
    QCOMPARE(added.size(), 1); // one job
    const QString document = QDir(SpoolFolder()).filePath(added.front());
    QCOMPARE(PdfLines(document), printAll);
    QVERIFY(PageCount(document) >= 2);
    // The job went to the chosen queue, and through it to the end.
    CheckJobPrinted(added.front(), ChosenQueueName);

    // Cancelled: no job.
    before = SpooledDocuments();
    window->mnuPrintDialog->trigger();
    QCOMPARE(SpooledDocuments(), before);
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
}

void PrintQueueTest::textStaysInsideThePrintersPrintableArea() {
    // A printer whose driver reports 57 points (20.1 mm) at the left, the right and the top
    // and 43 at the bottom of A4 that it cannot print on: cups-pdf's PPD with these hardware
    // margins and that printable area.
    QFile original(Ppd);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QString ppd = QString::fromLatin1(original.readAll());
    ppd.replace(QRegularExpression("\\*HWMargins:[^\n]*"), "*HWMargins: 57 43 57 57");
    ppd.replace(QRegularExpression("\\*ImageableArea A4/A4: \"[^\"]*\""),
                "*ImageableArea A4/A4: \"57 43 538 785\"");
    QVERIFY(ppd.contains("57 43 538 785"));
    const QString ppdPath = base->filePath("margins.ppd");
    QFile marginsPpd(ppdPath);
    QVERIFY(marginsPpd.open(QIODevice::WriteOnly));
    marginsPpd.write(ppd.toLatin1());
    marginsPpd.close();
    const QString queue = QStringLiteral("gapscore-test-margins");
    const Result added =
        Run(Tool("lpadmin"), {"-p", queue, "-v", "cups-pdf:/", "-P", ppdPath, "-E"});
    QVERIFY2(added.exitCode == 0, qPrintable(added.output));
    // Print All goes to the default printer: this one, for the while.
    QVERIFY(Run(Tool("lpadmin"), {"-d", queue}).exitCode == 0);
    window->AppendLines(
        {"GAPSCORE.EXE: the first line", "", " INPUTS:", " wide " + std::string(300, 'w')});
    const QStringList before = SpooledDocuments();
    window->mnuPrint->trigger();
    QVERIFY(Run(Tool("lpadmin"), {"-d", QueueName}).exitCode == 0);
    QCOMPARE(dialogs->errors, std::vector<std::string>{});
    QStringList spooled = SpooledDocuments();
    for (const QString& old : before)
        spooled.removeAll(old);
    QCOMPARE(spooled.size(), 1);
    const QString document = QDir(SpoolFolder()).filePath(spooled.front());

    // Every word's box, in points from the page's top left corner, lies inside the printable
    // area, and the text starts at its left and top edges.
    const QString boxes =
        Run(Tool("pdftotext"), {"-bbox", "-f", "1", "-l", "1", document, "-"}).output;
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                  "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">");
    double left = 1e9;
    double top = 1e9;
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const auto m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
        QVERIFY2(m.captured(3).toDouble() <= 538.5 && m.captured(4).toDouble() <= 842 - 43,
                 qPrintable(m.captured(0)));
    }
    QVERIFY(words >= 5);
    QVERIFY2(left >= 56.5 && left < 58.5, qPrintable(QString::number(left)));
    QVERIFY2(top >= 56.5 && top < 61.0, qPrintable(QString::number(top)));
    CheckJobPrinted(spooled.front(), queue);
}

QTEST_MAIN(PrintQueueTest)
#include "PrintQueueTest.moc"
