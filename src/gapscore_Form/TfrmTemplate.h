// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet: the program's main window, where the control sample's figures and the
// individual's two scores are typed, with the Compute, Clear Data and Exit commands.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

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
    ~TfrmTemplate() override;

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
    // Caption text and field text of the eight rows, as Compute reads them.
    WorksheetFields Fields() const;

    // The most characters the notes box holds.
    static constexpr int MaxNotesLength = 250;
    // Heights of the notes box: one line, and grown while it shows several lines.
    static constexpr int NotesHeightOneLine = 25;
    static constexpr int NotesHeightGrown = 70;

    // The client area, with every control, in a scroll area that fills the window.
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

    // The eight captions and fields in worksheet order.
    std::array<QLabel*, 8> Labels;
    std::array<QLineEdit*, 8> Inputs;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    void DescripFldChange();

    void memoCommentsEnter();
    void memoCommentsKeyUp(const QKeyEvent& event);
    void memoCommentsExit();
    void LimitNotesLength();

    // Key press and key release in one of the eight fields. KeyPress returns true when the
    // keystroke is dropped.
    bool InputKeyPress(const QKeyEvent& event);
    void InputKeyUp(QLineEdit& field);
    // After any change the user made to a field's text (typing, a paste, a drop, undo):
    // text other than a judged keystroke is cleaned and judged as typing would be.
    void InputEdited(QLineEdit& field, const QString& before);

    void cmdComputeClick();
    void btnclearDataClick();
    void ExitBtnClick();

    // Runs a command; an error it raises is shown in an error box and ends the command.
    template <typename Command> void Guarded(Command command);

    Dialogs& dialogs_;
    QString dataFolder_;
    QString earlierDataFolder_;
    // The notes' text after the last change, for finding what a change inserted.
    QString notesText_;
    bool limitingNotes_ = false;
    // Each field's text after its last change.
    std::array<QString, 8> fieldTexts_;
    // The character of the keystroke the filter has just let through, until the field
    // has taken it.
    QString typedText_;
};

// The one worksheet of the program, set by start-up.
extern TfrmTemplate* frmTemplate;
