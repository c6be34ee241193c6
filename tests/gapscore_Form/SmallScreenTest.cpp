// SPDX-License-Identifier: GPL-3.0-or-later
// Both windows on a screen smaller than their designed frames (the offscreen platform with one
// 500 x 360 screen and window frames, see small_screen.json): each window lies wholly inside
// the screen's available area, title bar included, its client area keeps the designed layout,
// and every control can be scrolled into view, by the scroll bars and by the focus. The
// placement by the frame, fed the frames window managers draw. And every dialog the program
// opens within the screen, run also on 800 x 600 at scale 2 and 1366 x 768 at scale 1.5
// (dialogsLieInsideTheScreen only, see CMakeLists.txt).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/NumberFormat.h"
#include "Metrics_Papers/Widgets/QtDialogs.h"
#include "Metrics_Papers/Widgets/ScreenFit.h"
#include "Metrics_Papers/Widgets/WindowPlacement.h"
#include "RecordingPrinterDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "gapscore_Form/TfrmTemplate.h"

namespace {

const QRect SmallScreen(0, 0, 500, 360);

// The controls a user reaches: the fields, the text boxes and the buttons, shown ones only.
QList<QWidget*> Controls(QWidget* client) {
    QList<QWidget*> controls;
    for (QWidget* child : client->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(child) ||
                             qobject_cast<QPlainTextEdit*>(child) ||
                             qobject_cast<QAbstractButton*>(child);
        if (control && child->isVisibleTo(client) && !child->objectName().isEmpty())
            controls << child;
    }
    return controls;
}

// True when the control shows in the scroll area's viewport: the whole of it, or as much as
// the viewport can hold of a control larger than the viewport.
bool InView(QScrollArea* area, QWidget* control) {
    const QRect inViewport(control->mapTo(area->viewport(), QPoint()), control->size());
    const QRect shown = area->viewport()->rect().intersected(inViewport);
    return shown.size() == control->size().boundedTo(area->viewport()->size());
}

// Moves the scroll bars, as a user drags them, until the control's far edges are in view (its
// near edges where it is larger than the viewport).
void ScrollTo(QScrollArea* area, QWidget* control) {
    const QRect rect(control->mapTo(area->widget(), QPoint()), control->size());
    const QSize view = area->viewport()->size();
    const int x = rect.width() > view.width() ? rect.left() : rect.right() + 1 - view.width();
    const int y = rect.height() > view.height() ? rect.top() : rect.bottom() + 1 - view.height();
    area->horizontalScrollBar()->setValue(std::max(x, 0));
    area->verticalScrollBar()->setValue(std::max(y, 0));
}

QString Describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Runs `open`, which shows a modal dialog and waits for it to close; `check` is called on the
// dialog once it is on screen, and the dialog is then closed as with Escape.
void WithModalDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& check,
                     bool& checked) {
    checked = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        check(dialog);
        checked = true;
        dialog->reject();
    });
    open();
    // A failed check leaves the dialog open: it is closed here, so that the test ends.
    if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        left->reject();
}

// The dialog's frame lies inside the screen's available area, and so do its buttons.
void CheckInsideScreen(QDialog* dialog, const QString& name) {
    const QRect available = dialog->screen()->availableGeometry();
    QTRY_VERIFY2(available.contains(dialog->frameGeometry()),
                 qPrintable(name + ": frame " + Describe(dialog->frameGeometry()) +
                            " on the area " + Describe(available)));
    QVERIFY(dialog->frameGeometry().top() >= available.top()); // the title bar
    // The dialog's own buttons (Save, Print, Cancel, OK...) are in view without scrolling;
    // other controls may need the scroll bars on a small screen.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || qobject_cast<QDialogButtonBox*>(button->parent()) == nullptr)
            continue;
        const QRect shown(button->mapToGlobal(QPoint()), button->size());
        QVERIFY2(dialog->geometry().contains(shown) && available.contains(shown),
                 qPrintable(name + ": button \"" + button->text() + "\" at " + Describe(shown)));
    }
}

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InitialiseApplicationTexts();
        SetDecimalSeparator(".");
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void fitWindowTable_data() {
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("clientTop");
        const QMargins frame(4, 24, 4, 4);
        // 1920 x 1080 at scale 1: the designed size, centred (frame 800 x 601).
        QTest::newRow("fits") << QSize(792, 573) << frame << QRect(0, 0, 1920, 1080)
                              << QSize(792, 573) << QPoint(564, 263);
        // 1366 x 768 at scale 1.5 (910 x 512) less a 20-pixel panel at the top: too low, and
        // wider by the vertical scroll bar (16 pixels).
        QTest::newRow("too low") << QSize(792, 573) << frame << QRect(0, 20, 910, 492)
                                 << QSize(808, 464) << QPoint(51, 44);
        // Too low, with no room for the scroll bar beside: the full width of the area.
        QTest::newRow("too low, no room beside")
            << QSize(792, 573) << frame << QRect(0, 0, 805, 500) << QSize(797, 472)
            << QPoint(4, 24);
        // 800 x 600 at scale 2: both ways too small; the frame fills the area.
        QTest::newRow("too small") << QSize(792, 573) << frame << QRect(0, 0, 400, 300)
                                   << QSize(392, 272) << QPoint(4, 24);
        // No frame known yet: the window alone fills the area.
        QTest::newRow("no frame") << QSize(792, 573) << QMargins() << QRect(10, 10, 400, 300)
                                  << QSize(400, 300) << QPoint(10, 10);
        // 1280 x 720 at scale 1.25 (1024 x 576): the client area fits, with twm's frame
        // (23 pixels of title bar at this scale) it does not; the title bar stays on screen.
        QTest::newRow("client fits, frame does not")
            << QSize(792, 573) << QMargins(2, 23, 2, 2) << QRect(0, 0, 1024, 576) << QSize(808, 551)
            << QPoint(108, 23);
        // The same before the window manager has told the frame: the estimate stands in.
        QTest::newRow("frame not yet known")
            << QSize(792, 573) << EstimatedFrameMargins() << QRect(0, 0, 1024, 576)
            << QSize(808, 530) << QPoint(108, 40);
        // A frame wider than the area still starts at its top left corner.
        QTest::newRow("frame larger than the area")
            << QSize(792, 573) << QMargins(8, 40, 8, 8) << QRect(0, 0, 10, 30) << QSize(1, 1)
            << QPoint(8, 40);
    }
    void fitWindowTable() {
        QFETCH(QSize, designed);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, clientTop);
        const WindowFit fit = FitWindow(designed, frame, available, 16);
        QCOMPARE(fit.size, size);
        QCOMPARE(fit.clientTop, clientTop);
    }

    void frameEstimateCoversCommonWindowManagers() {
        // The frames measured under Xvfb (device-independent pixels): twm and openbox at
        // scales 1 to 2. Placed by the estimate, their title bars are on screen.
        const QMargins estimate = EstimatedFrameMargins();
        for (const QMargins& frame : {QMargins(2, 29, 2, 2), QMargins(2, 23, 2, 2),
                                      QMargins(1, 20, 1, 1), QMargins(1, 13, 1, 1)}) {
            QVERIFY(estimate.top() >= frame.top() && estimate.left() >= frame.left());
            const QRect available(0, 0, 1024, 576);
            const WindowFit fit = FitWindow(QSize(792, 573), estimate, available, 16);
            const QRect whole = QRect(fit.clientTop, fit.size).marginsAdded(frame);
            QVERIFY2(available.contains(whole), qPrintable(Describe(whole)));
        }
        // A window not yet shown has no frame of its own: it takes the estimate, or the frame
        // of a window framed earlier.
        QWidget unshown;
        const QMargins margins = FrameMargins(&unshown);
        QVERIFY(margins == estimate || !margins.isNull());
    }

    void bothWindowsLieInsideTheScreenAndScrollToEveryControl() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), SmallScreen);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RecordingPrinterDialogs dialogs;
        TfrmTemplate worksheet(dialogs, folder.path());
        TfrmTemplateResults results(dialogs, dialogs);
        results.AppendLines({"a report line"});

        const QList<std::tuple<QWidget*, QScrollArea*, QWidget*>> windows{
            {&worksheet, worksheet.scrollArea, worksheet.client},
            {&results, results.scrollArea, results.client}};
        for (const auto& [window, area, client] : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTRY_VERIFY2(SmallScreen.contains(window->frameGeometry()),
                         qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5")
                                        .arg(window->objectName())
                                        .arg(window->frameGeometry().x())
                                        .arg(window->frameGeometry().y())
                                        .arg(window->frameGeometry().width())
                                        .arg(window->frameGeometry().height())));
            // The title bar is on screen, and the window uses the room there is.
            QVERIFY(window->frameGeometry().top() >= SmallScreen.top());
            QVERIFY(window->frameGeometry().height() >= SmallScreen.height() - 2);
            // The worksheet's client area keeps its designed size; the scroll bars reach all of
            // it. The results window's report box gives up height instead: its own scroll bar
            // is the only vertical one.
            QVERIFY(area->horizontalScrollBar()->isVisible());
            if (window == &worksheet) {
                QCOMPARE(client->size(), QSize(792, 573));
                QVERIFY(area->verticalScrollBar()->isVisible());
            } else {
                QCOMPARE(client->width(), 792);
                QTRY_COMPARE(client->height(), area->viewport()->height());
                QVERIFY(!area->verticalScrollBar()->isVisible());
                QVERIFY(results.memoResults->height() < 452);
                // The box gave up the height the buttons moved up by.
                QCOMPARE(554 - client->height(), 452 - results.memoResults->height());
                QCOMPARE(488 - results.cmdExit->y(), 452 - results.memoResults->height());
            }

            const QList<QWidget*> controls = Controls(client);
            QVERIFY(controls.size() >= 4);
            for (QWidget* control : controls) {
                ScrollTo(area, control);
                QVERIFY2(InView(area, control), qPrintable(control->objectName()));
            }
            // The focus brings its control into view: the last control, then the first.
            for (QWidget* control : {controls.back(), controls.front()}) {
                if (control->focusPolicy() == Qt::NoFocus)
                    continue;
                control->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY2(InView(area, control), qPrintable(control->objectName()));
                QVERIFY(control->hasFocus());
            }
            window->hide();
        }
    }

    void resultsWindowOpensOnTheNewestReportsFirstLine() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), SmallScreen);
        RecordingPrinterDialogs dialogs;
        TfrmTemplateResults results(dialogs, dialogs);
        for (const char* name : {"first", "second"}) {
            std::vector<std::string> report{"", std::string("Report ") + name};
            for (int i = 1; i <= 40; ++i)
                report.push_back(std::string(name) + " line " + std::to_string(i));
            report.emplace_back();
            results.AppendLines(report);
        }
        results.show();
        QVERIFY(QTest::qWaitForWindowActive(&results));
        QTRY_COMPARE(QApplication::focusWidget(), results.cmdReturn);
        // The box's first row in view holds the second report's first line (its empty line,
        // then its title), and the client area shows from its left edge, the box with it.
        QPlainTextEdit* memo = results.memoResults;
        // Each report is an empty line, its title, 40 lines and an empty line: the second
        // begins at line 43 (from 0).
        QTRY_COMPARE(memo->cursorForPosition(QPoint(4, 4)).blockNumber(), 43);
        QCOMPARE(results.scrollArea->horizontalScrollBar()->value(), 0);
        QTest::qWait(100);
        QCOMPARE(results.scrollArea->horizontalScrollBar()->value(), 0);
        // Tab moves the focus, and the view follows it.
        QTest::keyClick(results.cmdReturn, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), results.cmdExit);
        QTRY_VERIFY(InView(results.scrollArea, results.cmdExit));
    }

    // Each dialog within the screen, title bar and buttons included: run on two crowded
    // screens (800 x 600 at scale 2, 1366 x 768 at scale 1.5) as well as the small one.
    void dialogsLieInsideTheScreen() {
        QtDialogs dialogs;
        bool checked = false;

        WithModalDialog([&] { dialogs.ChooseSaveFile("results.txt", "*.txt"); },
                        [](QDialog* dialog) { CheckInsideScreen(dialog, "Save As"); }, checked);
        QVERIFY(checked);

        QPrinter printer(QPrinter::HighResolution);
        WithModalDialog([&] { dialogs.ChoosePrinter(printer); },
                        [](QDialog* dialog) {
                            CheckInsideScreen(dialog, "Print");
                            QAbstractButton* options = nullptr;
                            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                                if (button->text().contains("Options"))
                                    options = button;
                            QVERIFY(options != nullptr);
                            options->click(); // "Options >>": the dialog grows
                            QTest::qWait(200);
                            CheckInsideScreen(dialog, "Print, options shown");
                        },
                        checked);
        QVERIFY(checked);

        WithModalDialog([&] { dialogs.PreviewPages(printer, [](QPrinter&) {}); },
                        [](QDialog* dialog) {
                            CheckInsideScreen(dialog, "Print Preview");
                            // Most of the area, the page at the window's width, printing by
                            // keyboard.
                            const QSize room = dialog->screen()->availableGeometry().size();
                            QVERIFY2(dialog->width() >= room.width() * 0.8 &&
                                         dialog->height() >= room.height() * 0.75,
                                     qPrintable(Describe(dialog->geometry())));
                            auto* pages = dialog->findChild<QPrintPreviewWidget*>();
                            QVERIFY(pages != nullptr);
                            QCOMPARE(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);
                            bool printByKey = false;
                            for (QAction* action : dialog->findChildren<QAction*>())
                                printByKey |=
                                    action->shortcut() == QKeySequence(QKeySequence::Print);
                            QVERIFY(printByKey);
                        },
                        checked);
        QVERIFY(checked);

        WithModalDialog([&] { dialogs.Warning("INPUT ERROR: a warning's text"); },
                        [](QDialog* dialog) { CheckInsideScreen(dialog, "Warning"); }, checked);
        QVERIFY(checked);
    }

    void exitIsReachedByTabOnTheWorksheet() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), SmallScreen);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RecordingDialogs dialogs;
        TfrmTemplate worksheet(dialogs, folder.path());
        worksheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&worksheet));
        QCOMPARE(QApplication::focusWidget(), worksheet.txtInput1);
        QTRY_VERIFY(InView(worksheet.scrollArea, worksheet.txtInput1));
        // Fields 2 to 8, the notes, Compute, Clear Data, Exit.
        for (int i = 0; i < 11; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), worksheet.ExitBtn);
        QVERIFY(InView(worksheet.scrollArea, worksheet.ExitBtn));
    }
};

QTEST_MAIN(SmallScreenTest)
#include "SmallScreenTest.moc"
