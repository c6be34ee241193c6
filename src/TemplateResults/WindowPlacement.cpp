#include "TemplateResults/WindowPlacement.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

CentreOnFirstShow::CentreOnFirstShow(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool CentreOnFirstShow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    if (stage_ == Stage::NotShown && event->type() == QEvent::Show && !event->spontaneous()) {
        Centre();
        stage_ = Stage::Shown;
    } else if (stage_ == Stage::Shown && event->type() == QEvent::Paint) {
        stage_ = Stage::Done;
        // Moved after the painting, not in the middle of it.
        QMetaObject::invokeMethod(this, &CentreOnFirstShow::Centre, Qt::QueuedConnection);
    }
    return false;
}

void CentreOnFirstShow::Centre() {
    const QScreen* screen = window_->screen();
    if (screen == nullptr)
        return;
    // The frame's margins as the window system knows them now; QWidget's own record of them
    // may be older. Before the window manager has framed this window they are not known, and
    // those of a window framed earlier (the other window of the program) stand in for them,
    // so that a window shown later appears in its place at once.
    static QMargins lastKnown;
    const QWindow* handle = window_->windowHandle();
    QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (margins.isNull())
        margins = lastKnown;
    else
        lastKnown = margins;
    QRect frame = QRect(QPoint(), window_->size()).marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    const QRect client(frame.topLeft() + QPoint(margins.left(), margins.top()), window_->size());
    if (window_->geometry() != client)
        window_->setGeometry(client);
}
