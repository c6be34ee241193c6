// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemplateResults/TfrmTemplateResults.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/Files/WholeFileSave.h"
#include "Metrics_Papers/Widgets/PrintDialogs.h"
#include "Metrics_Papers/Widgets/WindowBuilder.h"
#include "Metrics_Papers/Widgets/WindowPlacement.h"
#include "TemplateResults/ReportPrinting.h"
#include "TemplateResults/ReportText.h"

namespace {

// The client area below the menu bar, and where each control sits in it (left, top, width,
// height in pixels).
constexpr QSize ClientSize(792, 554);
constexpr QRect Panel1Rect(12, 2, 765, 468);
constexpr QRect MemoRect(8, 8, 749, 452); // inside Panel1
constexpr QRect Panel2Rect(12, 482, 765, 49);
constexpr QRect SaveOutputRect(28, 488, 161, 37);
constexpr QRect ClearResultsRect(220, 488, 161, 37);
constexpr QRect ReturnRect(411, 488, 161, 37);
constexpr QRect ExitRect(603, 488, 161, 37);

constexpr int MemoFontPixels = 12;
// memoResults is made no lower than this on a low screen: five lines and its frame.
constexpr int LeastMemoHeight = 5 * 14 + 10;

const char* const DefaultSaveName = "results.txt";
const char* const SaveFilter = "*.txt";
const char* const DefaultPdfName = "results.pdf";
const char* const PdfFilter = "*.pdf";
const char* const PrintJobTitle = "gapscore report";

} // namespace

TfrmTemplateResults::TfrmTemplateResults(Dialogs& dialogs, PrintDialogs& printDialogs,
                                         QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), printDialogs_(printDialogs),
      saveFileName_(QLatin1String(DefaultSaveName)), pdfFileName_(QLatin1String(DefaultPdfName)) {
    setObjectName(QStringLiteral("frmTemplateResults"));
    setWindowTitle(QStringLiteral("Output"));
    // A caption and a fixed frame, but no caption buttons and no system menu: the buttons
    // are the only way out of this window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // The client area keeps its designed size and layout; the window shows it through a
    // scroll area that has scroll bars only where the screen is too small for the window.
    const ScrolledClient scrolled = MakeScrolledClient(this, ClientSize);
    scrollArea = scrolled.scrollArea;
    client = scrolled.client;
    setCentralWidget(scrollArea);
    BuildControls();
    BuildMenu();

    // The frame holds the client area and the menu bar, and nothing but a screen too small
    // for it resizes it.
    const int menuHeight = menuBar()->heightForWidth(ClientSize.width());
    auto* placement = new KeepOnScreen(
        this, scrollArea,
        ClientSize + QSize(0, menuHeight > 0 ? menuHeight : menuBar()->sizeHint().height()));
    // The report is what the window is opened for: it shows from the client area's top left
    // corner, not scrolled to the button that has the focus.
    placement->ShowFromOrigin();
    scrollArea->viewport()->installEventFilter(this);
    FormCreate();
}

void TfrmTemplateResults::BuildControls() {
    // Screen readers announce the panels by what they hold.
    Panel1 = MakePanel(client, "Panel1", Panel1Rect, QFrame::Raised, QStringLiteral("Results"));
    memoResults = new QPlainTextEdit(Panel1);
    memoResults->setObjectName(QStringLiteral("memoResults"));
    memoResults->setGeometry(MemoRect);
    memoResults->setFont(PixelFont(ReportFont(), MemoFontPixels, false));
    memoResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoResults->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoResults->setTabChangesFocus(true); // Tab walks the tab order; it types no tab
    // The selection keeps its colours when the box loses the focus.
    QPalette memoPalette = memoResults->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        memoPalette.setColor(QPalette::Inactive, role, memoPalette.color(QPalette::Active, role));
    // Text and background stay the style's own pair (Text on Base), readable in light and
    // dark styles alike.
    memoResults->setPalette(memoPalette);
    memoResults->setAccessibleName(QStringLiteral("Report"));

    // Panel2 is a strip behind the buttons: made first, so that the buttons lie on top.
    Panel2 = MakePanel(client, "Panel2", Panel2Rect, QFrame::Sunken, QStringLiteral("Commands"));
    // "&" marks the mnemonics (Alt+S, Alt+C, Alt+R, Alt+X; Alt+P for the menu); it is not
    // shown as a character.
    cmdSaveOutput =
        MakeButton(client, "cmdSaveOutput", QStringLiteral("&Save Output"), SaveOutputRect);
    cmdClearResults =
        MakeButton(client, "cmdClearResults", QStringLiteral("&Clear Results"), ClearResultsRect);
    cmdReturn = MakeButton(client, "cmdReturn", QStringLiteral("&Return to Worksheet"), ReturnRect);
    cmdExit = MakeButton(client, "cmdExit", QStringLiteral("E&xit"), ExitRect);
    SetTabOrder({memoResults, cmdSaveOutput, cmdClearResults, cmdReturn, cmdExit});

    connect(cmdSaveOutput, &QPushButton::clicked, this, &TfrmTemplateResults::cmdSaveOutputClick);
    connect(cmdClearResults, &QPushButton::clicked, this,
            &TfrmTemplateResults::cmdClearResultsClick);
    connect(cmdReturn, &QPushButton::clicked, this, &TfrmTemplateResults::cmdReturnClick);
    connect(cmdExit, &QPushButton::clicked, this, &TfrmTemplateResults::cmdExitClick);
}

void TfrmTemplateResults::BuildMenu() {
    File1 = menuBar()->addMenu(QStringLiteral("&Printer options..."));
    File1->setObjectName(QStringLiteral("File1"));
    mnuPrint = File1->addAction(QStringLiteral("Print &All"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrintSelection = File1->addAction(QStringLiteral("Print &Selection"));
    mnuPrintSelection->setObjectName(QStringLiteral("mnuPrintSelection"));
    mnuSaveAsPdf = File1->addAction(QStringLiteral("Save as &PDF..."));
    mnuSaveAsPdf->setObjectName(QStringLiteral("mnuSaveAsPdf"));
    File1->addSeparator();
    mnuPrintDialog = File1->addAction(QStringLiteral("P&rint..."));
    mnuPrintDialog->setObjectName(QStringLiteral("mnuPrintDialog"));
    mnuPrintPreview = File1->addAction(QStringLiteral("Print Pre&view..."));
    mnuPrintPreview->setObjectName(QStringLiteral("mnuPrintPreview"));

    // F10 opens the menu, as on other desktops' windows.
    auto* openMenu = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(openMenu, &QShortcut::activated, this, &TfrmTemplateResults::File1Open);

    connect(mnuPrint, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintClick);
    connect(mnuPrintSelection, &QAction::triggered, this,
            &TfrmTemplateResults::mnuPrintSelectionClick);
    connect(mnuSaveAsPdf, &QAction::triggered, this, &TfrmTemplateResults::mnuSaveAsPdfClick);
    connect(mnuPrintDialog, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintDialogClick);
    connect(mnuPrintPreview, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintPreviewClick);
}

void TfrmTemplateResults::SetWorksheet(QWidget* worksheet) {
    worksheet_ = worksheet;
}

void TfrmTemplateResults::FormCreate() {
    memoResults->clear();
}

void TfrmTemplateResults::File1Open() {
    menuBar()->setActiveAction(File1->menuAction());
}

void TfrmTemplateResults::FormShow() {
    raise();
    activateWindow();
    cmdReturn->setFocus(Qt::OtherFocusReason);
}

void TfrmTemplateResults::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
        // Once the window has its size on the screen.
        QMetaObject::invokeMethod(this, &TfrmTemplateResults::ShowNewestReport,
                                  Qt::QueuedConnection);
    }
}

bool TfrmTemplateResults::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea->viewport() && event->type() == QEvent::Resize)
        FitClientToView();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmTemplateResults::FitClientToView() {
    const int shortBy = std::max(0, ClientSize.height() - scrollArea->viewport()->height());
    const int cut = std::min(shortBy, MemoRect.height() - LeastMemoHeight);
    const QSize size(ClientSize.width(), ClientSize.height() - cut);
    if (client->size() == size)
        return;
    client->setFixedSize(size);
    Panel1->setGeometry(Panel1Rect.adjusted(0, 0, 0, -cut));
    memoResults->setGeometry(MemoRect.adjusted(0, 0, 0, -cut));
    Panel2->setGeometry(Panel2Rect.translated(0, -cut));
    cmdSaveOutput->setGeometry(SaveOutputRect.translated(0, -cut));
    cmdClearResults->setGeometry(ClearResultsRect.translated(0, -cut));
    cmdReturn->setGeometry(ReturnRect.translated(0, -cut));
    cmdExit->setGeometry(ExitRect.translated(0, -cut));
    ShowNewestReport();
}

void TfrmTemplateResults::ShowNewestReport() {
    // The end of the text is in view (as after typing it); where the newest report's first
    // line is then above the view, the report is shown from that line.
    QTextDocument* document = memoResults->document();
    const QTextBlock first = document->findBlockByNumber(newestReportBlock_);
    QScrollBar* bar = memoResults->verticalScrollBar();
    bar->setValue(bar->maximum());
    if (first.isValid() && first.firstLineNumber() < bar->value())
        bar->setValue(first.firstLineNumber());
}

void TfrmTemplateResults::closeEvent(QCloseEvent* event) {
    // Without a close box the window manager may still offer to close the window (Alt+F4);
    // hiding it then would leave the program running with no window to show. Only the
    // program itself closes it.
    if (event->spontaneous())
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

QStringList TfrmTemplateResults::ResultLines() const {
    return TextLines(memoResults->document()->toRawText());
}

int TfrmTemplateResults::ResultLineCount() const {
    return static_cast<int>(ResultLines().size());
}

void TfrmTemplateResults::AppendLines(const std::vector<std::string>& lines) {
    QString added;
    // Text typed after the last line end is a line of its own: the new lines start below it.
    const QString held = WithPlainLineEnds(memoResults->document()->toRawText());
    const bool belowTypedText = !held.isEmpty() && !held.endsWith(QLatin1Char('\n'));
    if (belowTypedText)
        added += QLatin1Char('\n');
    for (const std::string& line : lines) {
        added += QString::fromStdString(line);
        added += QLatin1Char('\n');
    }
    QTextCursor end(memoResults->document());
    end.movePosition(QTextCursor::End);
    // The report's first line: below the line typed last where that has no line end yet.
    newestReportBlock_ = end.blockNumber() + (belowTypedText ? 1 : 0);
    end.insertText(added);
    // The newest lines are in view, as after typing them, from the report's first line.
    memoResults->moveCursor(QTextCursor::End);
    if (isVisible())
        ShowNewestReport();
}

void TfrmTemplateResults::AppendReport(const std::vector<std::string>& reportLines) {
    if (ResultLineCount() == 0) {
        AppendLines(reportLines);
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(reportLines.size() + 1);
    lines.emplace_back(ReportSeparator);
    lines.insert(lines.end(), reportLines.begin(), reportLines.end());
    AppendLines(lines);
}

QString TfrmTemplateResults::TextToPrint(bool selectionOnly) const {
    const QString text = selectionOnly ? memoResults->textCursor().selectedText()
                                       : memoResults->document()->toRawText();
    return WithPlainLineEnds(text) + QLatin1Char('\n');
}

void TfrmTemplateResults::SayNotSaved(const QString& path, const QString& reason) {
    dialogs_.Error(QStringLiteral("The results could not be saved to \"%1\": %2")
                       .arg(path, reason)
                       .toStdString());
}

bool TfrmTemplateResults::ChooseSaveName(QString& name, const char* filter) {
    const auto chosen = dialogs_.ChooseSaveFile(name.toStdString(), std::string(filter));
    if (!chosen)
        return false;
    name = QString::fromStdString(*chosen);
    return true;
}

void TfrmTemplateResults::cmdSaveOutputClick() {
    if (!ChooseSaveName(saveFileName_, SaveFilter))
        return;
    // A failed save leaves an earlier file of that name as it was.
    std::string reason;
    const bool saved = SaveWholeFile(QFile::encodeName(saveFileName_).toStdString(),
                                     SavedReportBytes(ResultLines()).toStdString(), reason);
    if (!saved)
        SayNotSaved(saveFileName_, QString::fromLocal8Bit(reason));
}

void TfrmTemplateResults::cmdClearResultsClick() {
    memoResults->clear();
    newestReportBlock_ = 0;
}

void TfrmTemplateResults::cmdReturnClick() {
    hide();
    if (worksheet_)
        worksheet_->show();
}

void TfrmTemplateResults::cmdExitClick() {
    if (dialogs_.Confirm("Exit from program?"))
        QCoreApplication::exit(0);
}

void TfrmTemplateResults::mnuPrintClick() {
    PrintReportText(TextToPrint(false));
}

void TfrmTemplateResults::mnuPrintSelectionClick() {
    if (!memoResults->textCursor().hasSelection()) {
        dialogs_.Warning("You have not selected any text.");
        return;
    }
    PrintReportText(TextToPrint(true));
}

void TfrmTemplateResults::mnuSaveAsPdfClick() {
    if (!ChooseSaveName(pdfFileName_, PdfFilter))
        return;
    // The pages of Print All, into a file instead of onto paper.
    QString reason;
    if (!SaveTextAsPdf(TextToPrint(false), QLatin1String(PrintJobTitle), pdfFileName_, reason))
        SayNotSaved(pdfFileName_, reason);
}

namespace {

// A printer set up as the default printer is (its paper, its margins), or as a new QPrinter is
// where there is none.
void StartFromDefaultPrinter(QPrinter& printer) {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (!target.isNull()) {
        printer.setPrinterName(target.printerName());
        printer.setPageLayout(QPrinter(target).pageLayout());
    }
    printer.setDocName(QLatin1String(PrintJobTitle));
}

} // namespace

void TfrmTemplateResults::mnuPrintDialogClick() {
    QPrinter printer(QPrinter::HighResolution);
    StartFromDefaultPrinter(printer);
    if (!printDialogs_.ChoosePrinter(printer))
        return; // cancelled: nothing printed
    QString error;
    if (!PrintOnChosenPrinter(TextToPrint(false), QLatin1String(PrintJobTitle), printer, error))
        dialogs_.Error(error.toStdString());
}

void TfrmTemplateResults::mnuPrintPreviewClick() {
    QPrinter printer(QPrinter::HighResolution);
    StartFromDefaultPrinter(printer);
    const QString text = TextToPrint(false);
    // The preview's own Print button prints these same pages through Qt's printing.
    printDialogs_.PreviewPages(printer, [this, &text](QPrinter& target) {
        QString error;
        if (!PrintText(target, text, error))
            dialogs_.Error(
                QStringLiteral("The pages could not be shown: %1").arg(error).toStdString());
    });
}

void TfrmTemplateResults::PrintReportText(const QString& text) {
    QString error;
    if (!PrintOnDefaultPrinter(text, QLatin1String(PrintJobTitle), error))
        dialogs_.Error(error.toStdString());
}
