// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/ScreenFit.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// The frame last reported by the window system for any window of the program, once one is.
std::optional<QMargins>& LastKnownFrame() {
    static std::optional<QMargins> lastKnown;
    return lastKnown;
}

} // namespace

QMargins EstimatedFrameMargins() {
    // Title bars at a scale of 1 are 18 (twm) to 37 (the larger desktop themes) pixels high,
    // borders 1 to 6 pixels; a window manager that scales its frames with the display adds
    // to the title bar in proportion, which the placement after framing corrects.
    return {6, 40, 6, 6};
}

std::optional<QMargins> ReportedFrame(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr)
        return std::nullopt;
    // An X11 window manager frames a window when it is mapped, and Qt's X11 platform keeps
    // the first answer it gets: it is asked only once the window is on screen, and no frame
    // there means none yet. Other window systems know the frame (or that there is none) as
    // soon as the window exists.
    static const bool framedWhenMapped = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!framedWhenMapped)
        return handle->frameMargins();
    if (!handle->isExposed())
        return std::nullopt;
    const QMargins reported = handle->frameMargins();
    return reported.isNull() ? std::nullopt : std::optional<QMargins>(reported);
}

QMargins FrameMargins(const QWidget* window) {
    if (const std::optional<QMargins> reported = ReportedFrame(window)) {
        LastKnownFrame() = *reported;
        return *reported;
    }
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    return LastKnownFrame().value_or(EstimatedFrameMargins());
}

QRect KeptInside(const QRect& whole, const QRect& available) {
    QRect kept = whole;
    kept.moveLeft(std::clamp(whole.left(), available.left(),
                             std::max(available.left(), available.right() - whole.width() + 1)));
    kept.moveTop(std::clamp(whole.top(), available.top(),
                            std::max(available.top(), available.bottom() - whole.height() + 1)));
    return kept;
}

namespace {

// Watches one dialog; see KeepDialogOnScreen.
class DialogOnScreen : public QObject {
public:
    DialogOnScreen(QDialog* dialog, bool scrollable)
        : QObject(dialog), dialog_(dialog), scrollable_(scrollable) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_) {
            switch (event->type()) {
            case QEvent::Show:
                if (!event->spontaneous()) {
                    if (scrollable_ && scrolled_ == nullptr)
                        PutContentsInScrollArea();
                    Fit();
                    framed_ = false;
                }
                break;
            case QEvent::Paint:
                // Once painted, the window manager has framed the dialog: placed once more
                // with the frame it reports.
                if (!framed_) {
                    framed_ = true;
                    QMetaObject::invokeMethod(
                        this, [this] { Fit(); }, Qt::QueuedConnection);
                }
                break;
            case QEvent::Resize:
                if (dialog_->isVisible())
                    QMetaObject::invokeMethod(
                        this, [this] { Fit(); }, Qt::QueuedConnection);
                break;
            default:
                break;
            }
        } else if (watched == contents_ && event->type() == QEvent::LayoutRequest) {
            // The contents grew or shrank (options shown or hidden): the dialog follows, as
            // far as the screen allows.
            QMetaObject::invokeMethod(
                this, [this] { Grow(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QRect Available() const {
        const QScreen* screen = dialog_->screen();
        return screen != nullptr ? screen->availableGeometry() : QRect();
    }

    void PutContentsInScrollArea() {
        QLayout* layout = dialog_->layout();
        if (layout == nullptr)
            return;
        const QSize wanted = dialog_->size();
        // A row of buttons of its own (OK, Print, Cancel) stays below the scroll area, in view
        // however small the dialog.
        QDialogButtonBox* buttons = nullptr;
        auto* rows = qobject_cast<QBoxLayout*>(layout);
        if (rows != nullptr && rows->direction() == QBoxLayout::TopToBottom) {
            for (auto* box : dialog_->findChildren<QDialogButtonBox*>(Qt::FindDirectChildrenOnly))
                if (rows->indexOf(box) >= 0)
                    buttons = box;
        }
        if (buttons != nullptr)
            rows->removeWidget(buttons);
        const QMargins margins = layout->contentsMargins();
        // The dialog's layout, with the controls it holds, moves to a client widget in a
        // frameless scroll area; the dialog's code keeps its pointers to both.
        contents_ = new QWidget;
        contents_->setObjectName(QStringLiteral("dialogContents"));
        contents_->setLayout(layout);
        scrolled_ = new QScrollArea;
        scrolled_->setObjectName(QStringLiteral("dialogScrollArea"));
        scrolled_->setFrameShape(QFrame::NoFrame);
        scrolled_->setWidgetResizable(true);
        scrolled_->setFocusPolicy(Qt::NoFocus);
        scrolled_->setWidget(contents_);
        auto* outer = new QVBoxLayout(dialog_);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scrolled_);
        if (buttons != nullptr) {
            layout->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
            auto* row = new QVBoxLayout;
            row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
            row->addWidget(buttons);
            outer->addLayout(row);
        }
        contents_->installEventFilter(this);
        dialog_->resize(wanted);
    }

    void Grow() {
        if (!dialog_->isVisible() || contents_ == nullptr)
            return;
        // The contents' wish and what the dialog holds besides (the buttons below them).
        const QSize besides = dialog_->size() - scrolled_->viewport()->size();
        const QSize wanted =
            contents_->sizeHint().expandedTo(contents_->minimumSizeHint()) + besides;
        // Never asked for more than the room: a window manager may show a larger size it
        // was asked for before it takes the smaller one.
        const QSize target = wanted.expandedTo(dialog_->size()).boundedTo(Room());
        if (target != dialog_->size())
            dialog_->resize(target);
        Fit();
    }

    // The largest size of the dialog whose frame fits the available area.
    QSize Room() const {
        return Available().size().shrunkBy(FrameMargins(dialog_)).expandedTo(QSize(1, 1));
    }

    // Makes the dialog no larger than the room and puts its frame inside the area.
    void Fit() {
        const QRect available = Available();
        if (available.isEmpty())
            return;
        const QMargins frame = FrameMargins(dialog_);
        const QSize room = Room();
        QSize size = dialog_->size();
        if (scrolled_ == nullptr)
            size = size.expandedTo(dialog_->minimumSize());
        size = size.boundedTo(room);
        // A dialog with its contents in a scroll area may be smaller than they ask.
        if (scrolled_ != nullptr)
            dialog_->setMinimumSize(dialog_->minimumSize().boundedTo(size));
        // The window's own area, which keeps its place when it is resized; the frame round it
        // must lie inside the available area.
        const QRect whole = QRect(dialog_->geometry().topLeft(), size).marginsAdded(frame);
        const QRect kept = available.contains(whole) ? whole : KeptInside(whole, available);
        const QRect client = kept.marginsRemoved(frame);
        if (client != dialog_->geometry())
            dialog_->setGeometry(client);
    }

    QPointer<QDialog> dialog_;
    bool scrollable_;
    bool framed_ = false;
    QWidget* contents_ = nullptr;
    QScrollArea* scrolled_ = nullptr;
};

} // namespace

void KeepDialogOnScreen(QDialog* dialog, bool scrollable) {
    new DialogOnScreen(dialog, scrollable);
}
