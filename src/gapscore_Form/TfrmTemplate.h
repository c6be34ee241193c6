// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet: the program's main window, where the control sample's figures and the
// individual's two scores are typed, with the Compute, Clear Data and Exit commands.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "Metrics_Papers/ApplicationTexts.h"
#include "gapscore_Form/Analysis/Analysis.h"

class Dialogs;
struct DataFilePlace;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class TfrmTemplateResults;

class TfrmTemplate : public QWidget {
    Q_OBJECT

public:
    // dataFolder: where the normative data file is kept (start-up passes ChooseDataFolder()).
    // Runs the creation sequence, which ends by restoring the control sample from the data
    // file; an error on the way is shown through `dialogs` and the window is still made.
    TfrmTemplate(Dialogs& dialogs, const QString& dataFolder, QWidget* parent = nullptr);
    // place: the data file's folder, and an earlier one that start-up reads from while the
    // folder holds no file yet (start-up passes ChooseDataPlace()).
    TfrmTemplate(Dialogs& dialogs, const DataFilePlace& place, QWidget* parent = nullptr);

    // The window that Compute shows with the report (start-up passes the results window).
    void SetResultsWindow(TfrmTemplateResults* results);

    // Full path of the normative data file.
    QString DataFilePath() const;

    // Restores the leading fields from the data file (StartUpDataPath), then shows the input
    // rows. Throws
    // NormativeDataError (the fields read before the error keep their values).
    void LoadPreviousData();
    // Writes the eight field texts to the data file. Throws NormativeDataError.
    void SaveCurrentData();

    // The notes as the box displays them: one entry per displayed row, so a note wrapped by
    // the box gives several; none when the box is empty.
    std::vector<std::string> NotesLines() const;

    // The eight captions and fields in worksheet order.
    const std::array<QLabel*, AnalysisFieldCount>& Labels() const { return labels_; }
    const std::array<QLineEdit*, AnalysisFieldCount>& Inputs() const { return inputs_; }

    // The most characters the notes box holds.
    static constexpr int MaxNotesLength = MaxNotesCharacters;
    // Heights of the notes box: one line, and grown while it shows several lines.
    static constexpr int NotesHeightOneLine = 25;
    static constexpr int NotesHeightGrown = 70;

    // The window's controls. A member holding a control has the control's given name, which
    // is also its object name; every other data member is private and ends in "_". The
    // client area, with every control, is in a scroll area that fills the window.
    QScrollArea* scrollArea;
    QWidget* client;

    QPlainTextEdit* DescripFld;
    QFrame* Panel3;
    QLabel* lblComments;
    QPlainTextEdit* memoComments;
    QFrame* Panel1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *txtInput1, *txtInput2, *txtInput3, *txtInput4, *txtInput5, *txtInput6, *txtInput7,
        *txtinput8;
    QFrame* pan1;
    QPushButton* cmdCompute;
    QPushButton* btnclearData;
    QPushButton* ExitBtn;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The handlers of the controls' signals. Those that can meet an error run through Guarded.
    void DescripFldChange();
    void memoCommentsChange();
    // A field's text changed (by the program or the user), and the user changed it (typing,
    // a paste, a drop, undo): the field is the signal's sender.
    void InputChange();
    void InputEdit();
    void cmdComputeClick();
    void btnclearDataClick();
    void ExitBtnClick();

private:
    // The controls, in the order they are made (which is their order for screen readers).
    void BuildControls();
    void BuildDescription();
    void BuildNotesCaption();
    void BuildInputRows();
    void BuildNotes();
    void BuildCommands();
    void FormCreate();
    void FormShow();

    void memoCommentsEnter();
    void memoCommentsKeyUp(const QKeyEvent& event);
    void memoCommentsExit();

    // Key press and key release in one of the eight fields. KeyPress returns true when the
    // keystroke is dropped.
    bool InputKeyPress(const QKeyEvent& event);
    void InputKeyUp(QLineEdit& field);
    // After any change the user made to a field's text (typing, a paste, a drop, undo):
    // text other than a judged keystroke is cleaned and judged as typing would be.
    void InputEdited(QLineEdit& field, const QString& before);
    // The index (0-based) of one of the eight fields.
    std::size_t InputIndex(const QObject* field) const;

    // Runs a handler; an error it raises is shown in an error box and ends the command.
    template <void (TfrmTemplate::*Handler)()> void Guarded();

    std::array<QLabel*, AnalysisFieldCount> labels_{};
    std::array<QLineEdit*, AnalysisFieldCount> inputs_{};
    QPointer<TfrmTemplateResults> results_;
    Dialogs& dialogs_;
    QString dataFolder_;
    QString earlierDataFolder_;
    // The notes' text after the last change, for finding what a change inserted.
    QString notesText_;
    bool limitingNotes_ = false;
    // Each field's text after its last change.
    std::array<QString, AnalysisFieldCount> fieldTexts_;
    // The character of the keystroke the filter has just let through, until the field
    // has taken it.
    QString typedText_;
};
