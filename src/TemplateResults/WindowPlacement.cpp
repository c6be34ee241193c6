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
    // The frame's margins as the window system knows them now (none before the window
    // manager has framed the window); QWidget's own record of them may be older.
    const QWindow* handle = window_->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    QRect frame = QRect(QPoint(), window_->size()).marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    const QRect client(frame.topLeft() + QPoint(margins.left(), margins.top()), window_->size());
    if (window_->geometry() != client)
        window_->setGeometry(client);
}
