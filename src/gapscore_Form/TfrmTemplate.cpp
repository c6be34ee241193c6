// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore_Form/TfrmTemplate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/KeystrokeFilters.h"
#include "Metrics_Papers/Widgets/WindowAccessibility.h"
#include "Metrics_Papers/Widgets/WindowBuilder.h"
#include "Metrics_Papers/Widgets/WindowPlacement.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "gapscore_Form/Analysis/Computation.h"
#include "gapscore_Form/NormativeDataFile.h"
#include "gapscore_Form/TemplateSettings.h"

namespace {

// Above this many characters the description box gets a vertical scroll bar.
constexpr int DescriptionFitsWithoutScrollBar = 550;

// The client area, and where each control sits in it (left, top, width, height in pixels).
constexpr QSize ClientSize(792, 573);
constexpr QRect DescripFldRect(12, 7, 768, 94);
constexpr QRect Panel3Rect(12, 106, 768, 33);
constexpr QPoint CommentsCaptionPlace(6, 8); // inside Panel3
constexpr QRect NotesRect(112, 110, 666, TfrmTemplate::NotesHeightOneLine);
constexpr QRect Panel1Rect(12, 143, 768, 346);
// The first input row inside Panel1: its caption and its field. Row k (0-based) stands
// RowPitch * k pixels lower.
constexpr QRect FirstLabelRect(106, 28, 495, 16);
constexpr QRect FirstInputRect(608, 24, 56, 24);
constexpr int RowPitch = 40;
constexpr QRect Pan1Rect(12, 500, 768, 49);
constexpr QRect ComputeRect(28, 506, 165, 37);
constexpr QRect ClearDataRect(220, 506, 161, 37);
constexpr QRect ExitRect(603, 506, 161, 37);

// The window's font, which the captions and fields start from, and the notes' font.
constexpr int WindowFontPixels = 13;
constexpr int NotesFontPixels = 12;
// Where the desktop's font is wider than the one the layout was drawn with, the notes'
// caption and the fields' text take a smaller font, down to these sizes, rather than be cut.
constexpr int SmallestCaptionFontPixels = 9;
constexpr int SmallestFieldFontPixels = 10;

// The objects' names of the eight rows' captions and fields (the eighth field's small "i"
// included: it is the control's given name).
const std::array<const char*, AnalysisFieldCount> LabelNames = {
    "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"};
const std::array<const char*, AnalysisFieldCount> InputNames = {
    "txtInput1", "txtInput2", "txtInput3", "txtInput4",
    "txtInput5", "txtInput6", "txtInput7", "txtinput8"};

// The fields' bold font, a pixel smaller where the desktop's font is wider than the one the
// layout was drawn with, so that six digits show whole in the 56-pixel field.
QFont FieldFont(const QLineEdit& field) {
    // The frame on each side, QLineEdit's own 2-pixel text margin on each side, and the caret.
    const int frame = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
    const int room = field.width() - 2 * frame - 2 * 2 - 1;
    QFont font = PixelFont(field.font(), WindowFontPixels, true);
    for (int pixels = WindowFontPixels; pixels >= SmallestFieldFontPixels; --pixels) {
        font = PixelFont(field.font(), pixels, true);
        if (QFontMetrics(font).horizontalAdvance(QStringLiteral("000000")) <= room)
            break;
    }
    return font;
}

// The first `count` characters (code points) of a text.
QString FirstCharacters(const QString& text, std::size_t count) {
    const QList<uint> codePoints = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                             static_cast<qsizetype>(count));
}

// Keystrokes that are editing commands of the field rather than typed characters.
bool IsEditingCommand(const QKeyEvent& event) {
    for (const auto command : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                               QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (event.matches(command))
            return true;
    return false;
}

// The character code that the keystroke filter judges for one typed character: codes above
// 255 are refused like those from 128 to 255.
char FilterCode(QChar ch) {
    return ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : static_cast<char>(0x80);
}

// Puts the focus into a field with its whole text selected, as the Tab key does, so that
// what is typed next replaces the old value instead of being added to it.
void FocusField(QLineEdit* field) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

// The busy cursor over the program while the object lives; restored however the scope is
// left, an error included.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The boxes of a piece of work that may run under the busy cursor ("Too many steps"): while a
// box waits for the user, the ordinary cursor is back.
class BoxesWithOrdinaryCursor : public Dialogs {
public:
    explicit BoxesWithOrdinaryCursor(Dialogs& inner) : inner_(inner) {}
    void Beep() override { inner_.Beep(); }
    void Warning(const std::string& text) override {
        const Ordinary ordinary;
        inner_.Warning(text);
    }
    bool Confirm(const std::string& text) override {
        const Ordinary ordinary;
        return inner_.Confirm(text);
    }
    void Error(const std::string& text) override {
        const Ordinary ordinary;
        inner_.Error(text);
    }
    std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                              const std::string& filter) override {
        const Ordinary ordinary;
        return inner_.ChooseSaveFile(suggestedName, filter);
    }

private:
    // Laid over the busy cursor while that is up, and taken off again; without the busy cursor
    // the box has the ordinary one already.
    struct Ordinary {
        Ordinary() : laid(QApplication::overrideCursor() != nullptr) {
            if (laid)
                QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
        ~Ordinary() {
            if (laid)
                QApplication::restoreOverrideCursor();
        }
        Ordinary(const Ordinary&) = delete;
        Ordinary& operator=(const Ordinary&) = delete;
        const bool laid;
    };
    Dialogs& inner_;
};

// The span of `now` that a change of `before` inserted, as [start, end): the text before
// the span and after it is the same as before the change. When the text merely grew, the
// span ends at the caret (the toolkit leaves it behind what was typed, pasted or dropped),
// which places an insertion into a run of like characters where it was really made.
std::pair<qsizetype, qsizetype> InsertedSpan(QStringView before, QStringView now, qsizetype caret) {
    const qsizetype grown = now.size() - before.size();
    if (grown > 0 && caret >= grown && caret <= now.size() &&
        now.left(caret - grown) == before.left(caret - grown) &&
        now.mid(caret) == before.mid(caret - grown))
        return {caret - grown, caret};
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), now.size());
    while (prefix < shorter && before[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    return {prefix, now.size() - suffix};
}

} // namespace

template <void (TfrmTemplate::*Handler)()> void TfrmTemplate::Guarded() {
    try {
        (this->*Handler)();
    } catch (const std::exception& error) {
        dialogs_.Error(error.what());
    } catch (...) {
        // Nothing may leave an event handler into Qt's event loop.
        dialogs_.Error("The command was stopped by an unexpected error");
    }
}

TfrmTemplate::TfrmTemplate(Dialogs& dialogs, const QString& dataFolder, QWidget* parent)
    : TfrmTemplate(dialogs, DataFilePlace{dataFolder, QString()}, parent) {}

TfrmTemplate::TfrmTemplate(Dialogs& dialogs, const DataFilePlace& place, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs), dataFolder_(place.folder), earlierDataFolder_(place.earlierFolder) {
    BuildControls();
    try {
        FormCreate();
    } catch (const std::exception& error) {
        // Start-up goes on with whatever the creation did before the error.
        dialogs_.Error(error.what());
    }
}

void TfrmTemplate::SetResultsWindow(TfrmTemplateResults* results) {
    results_ = results;
}

void TfrmTemplate::BuildControls() {
    setObjectName(QStringLiteral("frmTemplate"));
    setFont(PixelFont(font(), WindowFontPixels, false));
    setAutoFillBackground(true);

    // The client area keeps its designed size and layout; the window shows it through a
    // scroll area that has scroll bars only where the screen is too small for the window.
    const ScrolledClient scrolled = MakeScrolledClient(this, ClientSize);
    scrollArea = scrolled.scrollArea;
    client = scrolled.client;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea);
    // Centred on the screen, the whole frame as the results window is, and never larger
    // than the screen.
    new KeepOnScreen(this, scrollArea, ClientSize);
    // Screen readers announce the window as a window, and the panels by what they hold.
    AnnounceAsWindow(this);

    BuildDescription();
    BuildNotesCaption();
    BuildInputRows();
    // Made after the panels so that, grown, it lies over the input panel.
    BuildNotes();
    BuildCommands();

    // Tab: fields 1 to 8, the notes, Compute, Clear Data, Exit, and round to field 1.
    SetTabOrder({txtInput1, txtInput2, txtInput3, txtInput4, txtInput5, txtInput6, txtInput7,
                 txtinput8, memoComments, cmdCompute, btnclearData, ExitBtn});
}

void TfrmTemplate::BuildDescription() {
    DescripFld = new QPlainTextEdit(client);
    DescripFld->setObjectName(QStringLiteral("DescripFld"));
    DescripFld->setGeometry(DescripFldRect);
    DescripFld->setReadOnly(true);
    DescripFld->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    DescripFld->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DescripFld->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The button face behind the text, with its own text colour: readable in any style.
    QPalette palette = DescripFld->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, palette.color(QPalette::ButtonText));
    DescripFld->setPalette(palette);
    DescripFld->setAccessibleName(QStringLiteral("Description"));
    connect(DescripFld, &QPlainTextEdit::textChanged, this, &TfrmTemplate::DescripFldChange);
}

void TfrmTemplate::BuildNotesCaption() {
    Panel3 = MakePanel(client, "Panel3", Panel3Rect, QFrame::Raised, QStringLiteral("Notes"));
    lblComments = new QLabel(QString::fromLatin1(NotesCaption), Panel3);
    lblComments->setObjectName(QStringLiteral("lblComments"));
    lblComments->setTextFormat(Qt::PlainText);
    lblComments->move(CommentsCaptionPlace);
    // The caption must end 2 pixels before the notes box begins; where the desktop's bold
    // font is wider than the one the layout was drawn with, a pixel smaller.
    const int captionRoom = NotesRect.left() - (Panel3Rect.left() + CommentsCaptionPlace.x()) - 2;
    for (int pixels = WindowFontPixels; pixels >= SmallestCaptionFontPixels; --pixels) {
        lblComments->setFont(PixelFont(font(), pixels, true));
        if (lblComments->fontMetrics().horizontalAdvance(lblComments->text()) <= captionRoom)
            break;
    }
    lblComments->adjustSize();
}

void TfrmTemplate::BuildInputRows() {
    Panel1 = MakePanel(client, "Panel1", Panel1Rect, QFrame::Raised,
                       QStringLiteral("Control sample and individual's scores"));
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        const int rowOffset = RowPitch * static_cast<int>(k);
        auto* label = new QLabel(Panel1);
        label->setObjectName(QLatin1String(LabelNames[k]));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(FirstLabelRect.translated(0, rowOffset));
        labels_[k] = label;

        auto* field = new QLineEdit(Panel1);
        field->setObjectName(QLatin1String(InputNames[k]));
        field->setGeometry(FirstInputRect.translated(0, rowOffset));
        field->setFont(FieldFont(*field));
        // Every character reaches the key events, where the keystroke rules judge it.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->installEventFilter(this);
        // Text that reaches the field other than by a judged keystroke (a paste, a drop)
        // is taken as the same characters typed would be.
        connect(field, &QLineEdit::textChanged, this, &TfrmTemplate::InputChange);
        connect(field, &QLineEdit::textEdited, this,
                &TfrmTemplate::Guarded<&TfrmTemplate::InputEdit>);
        inputs_[k] = field;
        // A screen reader names the field by its caption, whatever the caption says.
        label->setBuddy(field);
    }
    Label1 = labels_[0], Label2 = labels_[1], Label3 = labels_[2], Label4 = labels_[3];
    Label5 = labels_[4], Label6 = labels_[5], Label7 = labels_[6], Label8 = labels_[7];
    txtInput1 = inputs_[0], txtInput2 = inputs_[1], txtInput3 = inputs_[2], txtInput4 = inputs_[3];
    txtInput5 = inputs_[4], txtInput6 = inputs_[5], txtInput7 = inputs_[6], txtinput8 = inputs_[7];
}

void TfrmTemplate::BuildNotes() {
    memoComments = new QPlainTextEdit(client);
    memoComments->setObjectName(QStringLiteral("memoComments"));
    memoComments->setGeometry(NotesRect);
    QFont notesFont = PixelFont(QFont(QStringLiteral("Courier New")), NotesFontPixels, false);
    notesFont.setStyleHint(QFont::TypeWriter);
    memoComments->setFont(notesFont);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoComments->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoComments->setTabChangesFocus(true);
    memoComments->installEventFilter(this);
    lblComments->setBuddy(memoComments);
    memoComments->setAccessibleName(lblComments->text()); // the caption is in another panel
    connect(memoComments, &QPlainTextEdit::textChanged, this, &TfrmTemplate::memoCommentsChange);
}

void TfrmTemplate::BuildCommands() {
    pan1 = MakePanel(client, "pan1", Pan1Rect, QFrame::Sunken, QStringLiteral("Commands"));
    // "&" marks the mnemonic (Alt+C, Alt+L, Alt+X); it is not shown as a character.
    cmdCompute = MakeButton(client, "cmdCompute", QStringLiteral("&Compute"), ComputeRect);
    btnclearData =
        MakeButton(client, "btnclearData", QStringLiteral("C&lear Data "), ClearDataRect);
    ExitBtn = MakeButton(client, "ExitBtn", QStringLiteral("E&xit"), ExitRect);
    connect(cmdCompute, &QPushButton::clicked, this,
            &TfrmTemplate::Guarded<&TfrmTemplate::cmdComputeClick>);
    connect(btnclearData, &QPushButton::clicked, this,
            &TfrmTemplate::Guarded<&TfrmTemplate::btnclearDataClick>);
    connect(ExitBtn, &QPushButton::clicked, this,
            &TfrmTemplate::Guarded<&TfrmTemplate::ExitBtnClick>);
}

void TfrmTemplate::FormCreate() {
    memoComments->clear();
    for (QLineEdit* field : inputs_)
        field->clear();
    setWindowTitle(QString::fromStdString(ProgramTitle));
    DescripFld->setPlainText(QString::fromStdString(WorksheetDescription()));
    const std::array<std::string, AnalysisFieldCount>& captions = FieldCaptions();
    for (std::size_t k = 0; k < labels_.size(); ++k)
        labels_[k]->setText(QString::fromStdString(captions[k]));
    // The template settings are constants (TemplateSettings.h), read by LoadPreviousData.
    LoadPreviousData();
}

QString TfrmTemplate::DataFilePath() const {
    return NormativeDataPath(dataFolder_);
}

void TfrmTemplate::LoadPreviousData() {
    int restored = 0;
    std::array<int, AnalysisFieldCount> fieldOfValue{};
    for (int k = 1; k <= AnalysisFieldCount; ++k)
        if (FieldRestored(k))
            fieldOfValue[restored++] = k - 1;
    ReadNormativeData(StartUpDataPath({dataFolder_, earlierDataFolder_}), restored,
                      [this, &fieldOfValue](int index, const std::string& text) {
                          QLineEdit* field = inputs_[fieldOfValue[index]];
                          field->setText(QString::fromStdString(text));
                          // A value longer than the field shows its beginning.
                          field->setCursorPosition(0);
                      });
    for (int k = 1; k <= AnalysisFieldCount; ++k) {
        labels_[k - 1]->setVisible(RowShown(k));
        inputs_[k - 1]->setVisible(RowShown(k));
    }
}

void TfrmTemplate::SaveCurrentData() {
    std::vector<std::string> texts;
    for (const QLineEdit* field : inputs_)
        texts.push_back(field->text().toStdString());
    WriteNormativeData(DataFilePath(), texts);
}

std::vector<std::string> TfrmTemplate::NotesLines() const {
    std::vector<std::string> lines;
    QTextDocument* document = memoComments->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Asking for the block's rectangle lays it out at the box's width if it is not yet.
        document->documentLayout()->blockBoundingRect(block);
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0) {
            lines.push_back(text.toStdString());
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(text.mid(line.textStart(), line.textLength()).toStdString());
        }
    }
    // A final empty row (the box is empty, or its text ends in a line break) is no line.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void TfrmTemplate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown by the program (start-up, return from the results), not restored by the desktop.
    if (!event->spontaneous())
        FormShow();
}

void TfrmTemplate::FormShow() {
    if (txtInput1->text().isEmpty()) {
        FocusField(txtInput1);
        return;
    }
    raise();
    activateWindow();
    const int n = NumNormativeInputs;
    if (n >= 1 && n < AnalysisFieldCount) {
        QLineEdit* next = inputs_[n];
        FocusField(next->isVisibleTo(this) ? next : inputs_[n - 1]);
    }
}

void TfrmTemplate::closeEvent(QCloseEvent* event) {
    // Closing the main window's frame ends the program at once, without a question.
    event->accept();
    QCoreApplication::exit(0);
}

void TfrmTemplate::DescripFldChange() {
    DescripFld->setVerticalScrollBarPolicy(DescripFld->toPlainText().size() >
                                                   DescriptionFitsWithoutScrollBar
                                               ? Qt::ScrollBarAlwaysOn
                                               : Qt::ScrollBarAlwaysOff);
}

bool TfrmTemplate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memoComments) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // Moving between the program's own controls, not to another window or a box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            if (event->type() == QEvent::FocusIn)
                memoCommentsEnter();
            else
                memoCommentsExit();
            break;
        }
        case QEvent::KeyRelease:
            memoCommentsKeyUp(*static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    for (QLineEdit* field : inputs_) {
        if (watched != field)
            continue;
        if (event->type() == QEvent::KeyPress)
            return InputKeyPress(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease) {
            typedText_.clear(); // a keystroke that changed nothing (Return) leaves no claim
            InputKeyUp(*field);
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmTemplate::memoCommentsEnter() {
    if (NotesLines().size() > 1)
        memoComments->resize(memoComments->width(), NotesHeightGrown);
}

void TfrmTemplate::memoCommentsKeyUp(const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (NotesLines().size() > 1 || enter)
        memoComments->resize(memoComments->width(), NotesHeightGrown);
}

void TfrmTemplate::memoCommentsExit() {
    memoComments->resize(memoComments->width(), NotesHeightOneLine);
}

void TfrmTemplate::memoCommentsChange() {
    if (limitingNotes_)
        return;
    QTextDocument* document = memoComments->document();
    // The raw text counts one character per position of the document, line breaks included.
    const QString now = document->toRawText();
    if (now.size() <= MaxNotesLength) {
        notesText_ = now;
        return;
    }
    // The overflow is cut from the end of what was just inserted (typed, pasted or dropped),
    // wherever the caret stood: what the user wrote earlier is never what gives way.
    const qsizetype excess = now.size() - MaxNotesLength;
    auto [start, end] = InsertedSpan(notesText_, now, memoComments->textCursor().position());
    if (end - start < excess) // only when the earlier text was itself too long
        start = 0, end = now.size();
    qsizetype cutFrom = std::max(start, end - excess);
    // A character made of two UTF-16 units goes whole.
    if (cutFrom > start && now[cutFrom].isLowSurrogate() && now[cutFrom - 1].isHighSurrogate())
        --cutFrom;
    QTextCursor cursor(document);
    cursor.setPosition(static_cast<int>(cutFrom));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    limitingNotes_ = true;
    // One step with the insertion for Undo, which then restores the notes as they were.
    cursor.joinPreviousEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    limitingNotes_ = false;
    notesText_ = document->toRawText();
}

bool TfrmTemplate::InputKeyPress(const QKeyEvent& event) {
    const QString typed = event.text();
    // Keys that type no character (Delete, arrows, Home, End, shift keys) and the field's
    // editing commands (paste, copy, undo...) never reach the filter.
    if (typed.isEmpty() || event.key() == Qt::Key_Delete || IsEditingCommand(event))
        return false;
    // Chords with Ctrl, Alt or Meta are shortcuts (the buttons' mnemonics, the desktop's
    // own), not typing, and are never judged by the filter. The field keeps its own chords
    // (Ctrl+Backspace...), but a character that comes with one of them is not typed.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return typed.front().isPrint();
    for (const QChar ch : typed)
        if (FilterNumericKey(FilterCode(ch), dialogs_) == '\0')
            return true; // dropped: text, caret and selection stay as they were
    typedText_ = typed;
    return false;
}

std::size_t TfrmTemplate::InputIndex(const QObject* field) const {
    return static_cast<std::size_t>(std::find(inputs_.begin(), inputs_.end(), field) -
                                    inputs_.begin());
}

void TfrmTemplate::InputChange() {
    const std::size_t k = InputIndex(sender());
    if (k < inputs_.size())
        fieldTexts_[k] = inputs_[k]->text();
}

void TfrmTemplate::InputEdit() {
    const std::size_t k = InputIndex(sender());
    if (k >= inputs_.size())
        return;
    // QLineEdit signals an edit before the change of text, so the text after the last
    // change is still the text before this edit. The text is read from the field, which
    // InputEdited may have changed again before the change is signalled.
    const QString before = fieldTexts_[k];
    InputEdited(*inputs_[k], before);
}

void TfrmTemplate::InputEdited(QLineEdit& field, const QString& before) {
    const QString now = field.text();
    const auto [start, end] = InsertedSpan(before, now, field.cursorPosition());
    const QString inserted = now.mid(start, end - start);
    // The character of a keystroke that the filter has just let through.
    const bool typed = !typedText_.isEmpty() && inserted == typedText_;
    typedText_.clear();
    if (typed || inserted.isEmpty())
        return;

    // A pasted or dropped text: the spaces, tabs and line ends around it (a spreadsheet
    // cell's text ends in a line end) are dropped, and what is left must be characters that
    // typing puts into a field. One refused character refuses the whole text, with the
    // keystroke message, and the field stays as it was: "1,5" never becomes "15".
    const QString kept = inserted.trimmed();
    for (const QChar ch : kept) {
        const bool numberCharacter = ch.isDigit() && ch.unicode() < 128;
        if (!numberCharacter && ch != QLatin1Char('-') && ch != QLatin1Char('.')) {
            const qsizetype replaced = before.size() - (now.size() - end) - start;
            field.setText(before);
            if (replaced > 0)
                field.setSelection(static_cast<int>(start), static_cast<int>(replaced));
            else
                field.setCursorPosition(static_cast<int>(start));
            RefuseNumericKey(dialogs_);
            return;
        }
    }
    if (kept != inserted) {
        field.setText(now.left(start) + kept + now.mid(end));
        field.setCursorPosition(static_cast<int>(start + kept.size()));
    }
    // The six-character rule at once: a paste by the mouse is followed by no key release.
    InputKeyUp(field);
}

void TfrmTemplate::InputKeyUp(QLineEdit& field) {
    const QString text = field.text();
    if (static_cast<std::size_t>(text.toUcs4().size()) <= MaxInputLength)
        return;
    // LimitInputLength sounds the beep and shows the warning; the cut is made here on whole
    // characters, since a pasted text may hold characters of more than one byte.
    LimitInputLength(text.toStdString(), dialogs_);
    field.setText(FirstCharacters(text, MaxInputLength));
    field.selectAll();
}

void TfrmTemplate::cmdComputeClick() {
    FieldTexts texts;
    for (std::size_t k = 0; k < texts.size(); ++k)
        texts[k] = inputs_[k]->text().toStdString();
    std::optional<BusyCursor> busy;
    BoxesWithOrdinaryCursor boxes(dialogs_);
    const ReportOutcome report = ComputeReport(texts, boxes, NotesLines(), [this, &busy] {
        // The search for the limits can take a while: the cursor shows that the program works.
        busy.emplace();
        SaveCurrentData();
    });
    busy.reset();
    if (report.end == AnalysisEnd::FieldRefused) {
        if (report.refusedField >= 0 && report.refusedField < static_cast<int>(inputs_.size()))
            FocusField(inputs_[static_cast<std::size_t>(report.refusedField)]);
        return;
    }
    if (report.end != AnalysisEnd::Computed || results_ == nullptr)
        return; // a failed analysis has shown its error
    results_->show();
    hide();
    results_->setWindowTitle(QString::fromStdString(ResultsCaption()));
    results_->AppendReport(report.lines);
}

void TfrmTemplate::btnclearDataClick() {
    for (QLineEdit* field : inputs_)
        field->clear();
    memoComments->clear();
    RemoveNormativeData(DataFilePath());
    // An earlier file beside the program would otherwise come back at the next start.
    if (!earlierDataFolder_.isEmpty())
        RemoveNormativeData(NormativeDataPath(earlierDataFolder_));
    FocusField(txtInput1);
}

void TfrmTemplate::ExitBtnClick() {
    if (dialogs_.Confirm("Exit from program?"))
        QCoreApplication::exit(0);
}
