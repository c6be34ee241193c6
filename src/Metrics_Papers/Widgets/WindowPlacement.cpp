// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "Metrics_Papers/Widgets/ScreenFit.h"

WindowFit FitWindow(const QSize& designed, const QMargins& frame, const QRect& available,
                    int scrollBar) {
    const QSize room = available.size().shrunkBy(frame);
    // A window cut short in one direction gets a scroll bar, and, where there is room, is made
    // wider (or taller) by the bar, so that it needs no bar the other way.
    QSize wanted = designed;
    for (int pass = 0; pass < 2; ++pass) {
        const bool vertical = wanted.height() > room.height();
        const bool horizontal = wanted.width() > room.width();
        wanted = designed + QSize(vertical ? scrollBar : 0, horizontal ? scrollBar : 0);
    }
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    QRect whole = QRect(QPoint(), size).marginsAdded(frame);
    whole.moveCenter(available.center());
    // A frame as large as the area, or larger (the window cannot be smaller than one pixel),
    // starts at the area's top left corner: the title bar is what must stay on screen.
    whole.moveLeft(std::max(whole.left(), available.left()));
    whole.moveTop(std::max(whole.top(), available.top()));
    return {size, whole.topLeft() + QPoint(frame.left(), frame.top())};
}

KeepOnScreen::KeepOnScreen(QWidget* window, QScrollArea* contents, QSize designed)
    : QObject(window), window_(window), contents_(contents), designed_(designed) {
    window->installEventFilter(this);
    contents->viewport()->installEventFilter(this);
    window->setFixedSize(designed);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

bool KeepOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contents_->viewport() && event->type() == QEvent::Resize) {
        // Once the scroll area shows its new size (with or without scroll bars), the control
        // with the focus is brought into view again.
        QMetaObject::invokeMethod(
            this, [this] { FocusChanged(QApplication::focusWidget()); }, Qt::QueuedConnection);
        return false;
    }
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        if (showFromOrigin_) {
            holdingOrigin_ = true;
            focusAtShow_ = nullptr;
            contents_->horizontalScrollBar()->setValue(0);
            contents_->verticalScrollBar()->setValue(0);
        }
        Place(stage_ == Stage::NotShown);
        if (stage_ == Stage::NotShown)
            stage_ = Stage::Shown;
    } else if (stage_ == Stage::Shown &&
               (event->type() == QEvent::Paint || event->type() == QEvent::Move ||
                event->type() == QEvent::Resize)) {
        // The window manager frames the window after it is shown, and tells its frame's size
        // at its own pace: until the window has been placed by the frame it reports, it is
        // placed again whenever that frame differs from the one it was placed by (after the
        // event, not in the middle of it).
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (stage_ != Stage::Shown || !ReportedFrame(window_))
                    return;
                stage_ = Stage::Done;
                if (FrameMargins(window_) != placedBy_)
                    Place(true);
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::ScreenChangeInternal && stage_ != Stage::NotShown) {
        // Moved to another screen (or the screen changed its size or scale).
        QMetaObject::invokeMethod(
            this, [this] { Place(false); }, Qt::QueuedConnection);
    }
    return false;
}

void KeepOnScreen::Place(bool centre) {
    const QScreen* screen = window_->screen();
    if (screen == nullptr)
        return;
    // The frame's margins as the window system knows them now (QWidget's own record of them
    // may be older); before the window manager has framed this window, those of a window
    // framed earlier (the other window of the program) or a generous estimate stand in for
    // them, so that the title bar is on screen from the first showing.
    const QMargins margins = FrameMargins(window_);
    placedBy_ = margins;

    const QRect available = screen->availableGeometry();
    const int scrollBar = contents_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                          contents_->verticalScrollBar());
    const WindowFit fit = FitWindow(designed_, margins, available, scrollBar);
    if (window_->size() != fit.size)
        window_->setFixedSize(fit.size);
    QPoint top = fit.clientTop;
    if (!centre) {
        // The user's place, pulled back inside the area where it lies outside.
        const QRect whole = QRect(window_->geometry().topLeft(), fit.size).marginsAdded(margins);
        if (available.contains(whole))
            return;
        top = KeptInside(whole, available).topLeft() + QPoint(margins.left(), margins.top());
    }
    // Placed explicitly even where the place is the one the window has: a window manager may
    // otherwise take the window as unplaced and ask the user to place it (twm does).
    const QRect client(top, fit.size);
    if (window_->geometry() != client)
        window_->setGeometry(client);
    // QWidget passes on no place that it already holds: the native window is told directly.
    if (centre && window_->windowHandle() != nullptr)
        window_->windowHandle()->setPosition(top);
}

void KeepOnScreen::FocusChanged(QWidget* now) {
    // A control reached by Tab, a mnemonic or a message box's return is scrolled into view.
    QWidget* client = contents_->widget();
    if (now == nullptr || client == nullptr || !client->isAncestorOf(now))
        return;
    if (holdingOrigin_) {
        if (focusAtShow_ == nullptr)
            focusAtShow_ = now;
        if (now == focusAtShow_) {
            contents_->horizontalScrollBar()->setValue(0);
            contents_->verticalScrollBar()->setValue(0);
            return;
        }
        holdingOrigin_ = false; // the user moved the focus
    }
    // The whole control, not only its text cursor (which QScrollArea::ensureWidgetVisible
    // shows for a text field), as much of it as the viewport holds.
    const QRect rect(now->mapTo(client, QPoint()), now->size());
    const QPoint centre = rect.center();
    // From the centre to the far edge: the centre of an even width lies left of the middle.
    const int xMargin = std::min(rect.right() + 1 - centre.x(), contents_->viewport()->width() / 2);
    const int yMargin =
        std::min(rect.bottom() + 1 - centre.y(), contents_->viewport()->height() / 2);
    contents_->ensureVisible(centre.x(), centre.y(), xMargin, yMargin);
}

ScrolledClient MakeScrolledClient(QWidget* window, QSize clientSize) {
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(clientSize);
    client->setAutoFillBackground(true);
    auto* scrollArea = new QScrollArea(window);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidget(client);
    return {scrollArea, client};
}
