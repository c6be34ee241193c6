// SPDX-License-Identifier: GPL-3.0-or-later
// Both windows on a screen smaller than their designed frames (the offscreen platform with one
// 500 x 360 screen and window frames, see small_screen.json): each window lies wholly inside
// the screen's available area, title bar included, its client area keeps the designed layout,
// and every control can be scrolled into view, by the scroll bars and by the focus.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/NumberFormat.h"
#include "RecordingDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "TemplateResults/WindowPlacement.h"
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

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InitialiseApplicationTexts();
        SetDecimalSeparator(".");
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), SmallScreen);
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

    void bothWindowsLieInsideTheScreenAndScrollToEveryControl() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RecordingDialogs dialogs;
        TfrmTemplate worksheet(dialogs, folder.path());
        TfrmTemplateResults results(dialogs);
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
            // The client area keeps its designed size; the scroll bars reach all of it.
            QCOMPARE(client->size(), window == &worksheet ? QSize(792, 573) : QSize(792, 554));
            QVERIFY(area->verticalScrollBar()->isVisible());
            QVERIFY(area->horizontalScrollBar()->isVisible());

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

    void exitIsReachedByTabOnTheWorksheet() {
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
