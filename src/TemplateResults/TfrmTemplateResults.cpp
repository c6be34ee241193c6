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
#include <QShortcut>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/Files/WholeFileSave.h"
#include "TemplateResults/ReportPrinting.h"
#include "TemplateResults/ReportText.h"
#include "TemplateResults/WindowAccessibility.h"
#include "TemplateResults/WindowPlacement.h"

TfrmTemplateResults* frmTemplateResults = nullptr;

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
constexpr int ButtonFontPixels = 13;

const char* const DefaultSaveName = "results.txt";
const char* const SaveFilter = "*.txt";
const char* const DefaultPdfName = "results.pdf";
const char* const PdfFilter = "*.pdf";
const char* const PrintJobTitle = "gapscore report";

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& where) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    QFont font = button->font();
    font.setPixelSize(ButtonFontPixels);
    font.setBold(true);
    button->setFont(font);
    // Enter presses the button that has the focus, as Space does, and the focused button is
    // drawn as the one Enter presses. The window has no default button.
    button->setAutoDefault(true);
    return button;
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& where, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(where);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

TfrmTemplateResults::TfrmTemplateResults(Dialogs& dialogs_, QWidget* parent)
    : QMainWindow(parent), dialogs(dialogs_), saveFileName(QLatin1String(DefaultSaveName)),
      pdfFileName(QLatin1String(DefaultPdfName)) {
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

    Panel1 = MakePanel(client, "Panel1", Panel1Rect, QFrame::Raised);
    memoResults = new QPlainTextEdit(Panel1);
    memoResults->setObjectName(QStringLiteral("memoResults"));
    memoResults->setGeometry(MemoRect);
    QFont memoFont = ReportFont();
    memoFont.setPixelSize(MemoFontPixels);
    memoResults->setFont(memoFont);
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
    Panel2 = MakePanel(client, "Panel2", Panel2Rect, QFrame::Sunken);
    // "&" marks the mnemonics (Alt+S, Alt+C, Alt+R, Alt+X; Alt+P for the menu); it is not
    // shown as a character.
    cmdSaveOutput =
        MakeButton(client, "cmdSaveOutput", QStringLiteral("&Save Output"), SaveOutputRect);
    cmdClearResults =
        MakeButton(client, "cmdClearResults", QStringLiteral("&Clear Results"), ClearResultsRect);
    cmdReturn = MakeButton(client, "cmdReturn", QStringLiteral("&Return to Worksheet"), ReturnRect);
    cmdExit = MakeButton(client, "cmdExit", QStringLiteral("E&xit"), ExitRect);
    // Screen readers announce the panels by what they hold.
    AnnounceAsPanel(Panel1, QStringLiteral("Results"));
    AnnounceAsPanel(Panel2, QStringLiteral("Commands"));
    setTabOrder(memoResults, cmdSaveOutput);
    setTabOrder(cmdSaveOutput, cmdClearResults);
    setTabOrder(cmdClearResults, cmdReturn);
    setTabOrder(cmdReturn, cmdExit);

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
    connect(openMenu, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(File1->menuAction()); });

    connect(cmdSaveOutput, &QPushButton::clicked, this, &TfrmTemplateResults::cmdSaveOutputClick);
    connect(cmdClearResults, &QPushButton::clicked, this,
            &TfrmTemplateResults::cmdClearResultsClick);
    connect(cmdReturn, &QPushButton::clicked, this, &TfrmTemplateResults::cmdReturnClick);
    connect(cmdExit, &QPushButton::clicked, this, &TfrmTemplateResults::cmdExitClick);
    connect(mnuPrint, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintClick);
    connect(mnuPrintSelection, &QAction::triggered, this,
            &TfrmTemplateResults::mnuPrintSelectionClick);
    connect(mnuSaveAsPdf, &QAction::triggered, this, &TfrmTemplateResults::mnuSaveAsPdfClick);
    connect(mnuPrintDialog, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintDialogClick);
    connect(mnuPrintPreview, &QAction::triggered, this, &TfrmTemplateResults::mnuPrintPreviewClick);

    // The frame holds the client area and the menu bar, and nothing but a screen too small
    // for it resizes it.
    const int menuHeight = menuBar()->heightForWidth(ClientSize.width());
    new KeepOnScreen(this, scrollArea,
                     ClientSize +
                         QSize(0, menuHeight > 0 ? menuHeight : menuBar()->sizeHint().height()));
    FormCreate();
}

void TfrmTemplateResults::SetWorksheet(QWidget* worksheet_) {
    worksheet = worksheet_;
}

void TfrmTemplateResults::FormCreate() {
    memoResults->clear();
}

void TfrmTemplateResults::FormShow() {
    raise();
    activateWindow();
    cmdReturn->setFocus(Qt::OtherFocusReason);
}

void TfrmTemplateResults::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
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
    if (!held.isEmpty() && !held.endsWith(QLatin1Char('\n')))
        added += QLatin1Char('\n');
    for (const std::string& line : lines) {
        added += QString::fromStdString(line);
        added += QLatin1Char('\n');
    }
    QTextCursor end(memoResults->document());
    end.movePosition(QTextCursor::End);
    end.insertText(added);
    // The newest lines are in view, as after typing them.
    memoResults->moveCursor(QTextCursor::End);
}

QString TfrmTemplateResults::TextToPrint(bool selectionOnly) const {
    const QString text = selectionOnly ? memoResults->textCursor().selectedText()
                                       : memoResults->document()->toRawText();
    return WithPlainLineEnds(text) + QLatin1Char('\n');
}

void TfrmTemplateResults::SayNotSaved(const QString& path, const QString& reason) {
    dialogs.Error(QStringLiteral("The results could not be saved to \"%1\": %2")
                      .arg(path, reason)
                      .toStdString());
}

void TfrmTemplateResults::cmdSaveOutputClick() {
    const auto chosen = dialogs.ChooseSaveFile(saveFileName.toStdString(), std::string(SaveFilter));
    if (!chosen)
        return;
    saveFileName = QString::fromStdString(*chosen);

    // A failed save leaves an earlier file of that name as it was.
    std::string reason;
    const bool saved = SaveWholeFile(QFile::encodeName(saveFileName).toStdString(),
                                     SavedReportBytes(ResultLines()).toStdString(), reason);
    if (!saved)
        SayNotSaved(saveFileName, QString::fromLocal8Bit(reason));
}

void TfrmTemplateResults::cmdClearResultsClick() {
    memoResults->clear();
}

void TfrmTemplateResults::cmdReturnClick() {
    hide();
    if (worksheet)
        worksheet->show();
}

void TfrmTemplateResults::cmdExitClick() {
    if (dialogs.Confirm("Exit from program?"))
        QCoreApplication::exit(0);
}

void TfrmTemplateResults::mnuPrintClick() {
    PrintReportText(TextToPrint(false));
}

void TfrmTemplateResults::mnuPrintSelectionClick() {
    if (!memoResults->textCursor().hasSelection()) {
        dialogs.Warning("You have not selected any text.");
        return;
    }
    PrintReportText(TextToPrint(true));
}

void TfrmTemplateResults::mnuSaveAsPdfClick() {
    const auto chosen = dialogs.ChooseSaveFile(pdfFileName.toStdString(), std::string(PdfFilter));
    if (!chosen)
        return;
    pdfFileName = QString::fromStdString(*chosen);
    // The pages of Print All, into a file instead of onto paper.
    QString reason;
    if (!SaveTextAsPdf(TextToPrint(false), QLatin1String(PrintJobTitle), pdfFileName, reason))
        SayNotSaved(pdfFileName, reason);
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
    if (!dialogs.ChoosePrinter(printer))
        return; // cancelled: nothing printed
    QString error;
    if (!PrintOnChosenPrinter(TextToPrint(false), QLatin1String(PrintJobTitle), printer, error))
        dialogs.Error(error.toStdString());
}

void TfrmTemplateResults::mnuPrintPreviewClick() {
    QPrinter printer(QPrinter::HighResolution);
    StartFromDefaultPrinter(printer);
    const QString text = TextToPrint(false);
    // The preview's own Print button prints these same pages through Qt's printing.
    dialogs.PreviewPages(printer, [this, &text](QPrinter& target) {
        QString error;
        if (!PrintText(target, text, error))
            dialogs.Error(
                QStringLiteral("The pages could not be shown: %1").arg(error).toStdString());
    });
}

void TfrmTemplateResults::PrintReportText(const QString& text) {
    QString error;
    if (!PrintOnDefaultPrinter(text, QLatin1String(PrintJobTitle), error))
        dialogs.Error(error.toStdString());
}
