// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: holds the accumulated reports, lets the user read and edit them, saves
// them as a text file, prints all of them or a selection, clears them, goes back to the
// worksheet or leaves the program.
//
// The report is the text of memoResults, read as lines the way a report is written: every
// line is followed by a line end, so an empty box holds no line and a box holding "a\nb\n"
// holds two. A line the box shows wrapped is still one line of the text.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

class Dialogs;
class PrintDialogs;
class QAction;
class QCloseEvent;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;

class TfrmTemplateResults : public QMainWindow {
    Q_OBJECT

public:
    // dialogs: the boxes and the save dialog; printDialogs: the print dialog and the preview of
    // "Print..." and "Print Preview..." (start-up passes the same QtDialogs for both).
    TfrmTemplateResults(Dialogs& dialogs, PrintDialogs& printDialogs, QWidget* parent = nullptr);

    // The window that "Return to Worksheet" shows (start-up passes the worksheet).
    void SetWorksheet(QWidget* worksheet);

    // The number of lines memoResults holds; 0 when it is empty.
    int ResultLineCount() const;

    // Appends each text as a separate line (UTF-8), after whatever the box holds.
    void AppendLines(const std::vector<std::string>& lines);

    // Appends one report (its lines, UTF-8, as for an empty box) after whatever the box holds,
    // with the line between reports (ReportSeparator) first where the box holds a line.
    void AppendReport(const std::vector<std::string>& reportLines);

    // The report's lines, in order (what Save Output writes, each with CR LF).
    QStringList ResultLines() const;

    // What Print All (selectionOnly false) or Print Selection (true) sends to the printer:
    // the whole text, or the selected text, followed by one line end.
    QString TextToPrint(bool selectionOnly) const;

    // The window's controls. A member holding a control has the control's given name, which
    // is also its object name; every other data member is private and ends in "_". The
    // client area, with every control, is in a scroll area (the central widget).
    QScrollArea* scrollArea;
    QWidget* client;

    QFrame* Panel1;
    QPlainTextEdit* memoResults;
    QFrame* Panel2;
    QPushButton* cmdSaveOutput;
    QPushButton* cmdClearResults;
    QPushButton* cmdReturn;
    QPushButton* cmdExit;
    QMenu* File1;
    QAction* mnuPrint;
    QAction* mnuPrintSelection;
    QAction* mnuSaveAsPdf;
    // "Print...": the platform's print dialog, then the pages of Print All on the printer
    // chosen there. "Print Preview...": those pages, shown.
    QAction* mnuPrintDialog;
    QAction* mnuPrintPreview;

    // The name the save dialog offers next: "results.txt", then the last one chosen.
    QString SaveFileName() const { return saveFileName_; }
    // The name the PDF save dialog offers next: "results.pdf", then the last one chosen.
    QString PdfFileName() const { return pdfFileName_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cmdSaveOutputClick();
    void cmdClearResultsClick();
    void cmdReturnClick();
    void cmdExitClick();
    void mnuPrintClick();
    void mnuPrintSelectionClick();
    void mnuSaveAsPdfClick();
    void mnuPrintDialogClick();
    void mnuPrintPreviewClick();
    // F10: opens the menu "Printer options...", as on other desktops' windows.
    void File1Open();

private:
    void BuildControls();
    void BuildMenu();
    // The save dialog, offering `name` (the last name chosen) with `filter`; the name chosen
    // replaces it. False when the user cancels.
    bool ChooseSaveName(QString& name, const char* filter);
    // The error box of a failed save, naming the file and the reason.
    void SayNotSaved(const QString& path, const QString& reason);
    void FormCreate();
    void FormShow();
    // Prints text as one job on the default printer; problems end in an error box.
    void PrintReportText(const QString& text);
    // Where the window is lower than designed, memoResults is made lower by the difference
    // (down to a few lines) and the buttons move up, so that the report scrolls in its own
    // box and the window needs no second vertical scroll bar.
    void FitClientToView();
    // Scrolls memoResults so that the newest report's first line is in view, at the top where
    // the report is longer than the box shows.
    void ShowNewestReport();

    Dialogs& dialogs_;
    PrintDialogs& printDialogs_;
    QPointer<QWidget> worksheet_;
    QString saveFileName_;
    QString pdfFileName_;
    int newestReportBlock_ = 0; // the first line of the last appended report
};
