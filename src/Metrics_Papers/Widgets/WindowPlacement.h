// SPDX-License-Identifier: GPL-3.0-or-later
// Placing a fixed-size window on its screen: wholly inside the screen's available area, title
// bar included, centred there when first shown; where the designed frame is larger than that
// area, the window is made as large as the area allows and its client area scrolls.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// The window's size and its frame's place on a screen whose available area is `available`,
// with the frame margins the window manager adds. The size is the designed one where the frame
// fits, else the largest that fits; a window cut short one way is made larger the other way by
// the width of a scroll bar (`scrollBar` pixels) where there is room. The frame is centred on
// the area and never starts above or left of it, so that the title bar stays reachable.
struct WindowFit {
    QSize size;       // the window's own size (inside the frame)
    QPoint clientTop; // where the window's own top left corner goes
};
WindowFit FitWindow(const QSize& designed, const QMargins& frame, const QRect& available,
                    int scrollBar);

// The client area of a window, of its designed fixed size, in a frameless scroll area that
// `window` owns and that never takes the focus itself (Tab goes round the controls only). The
// caller puts the scroll area in its window; the controls go on the returned client area.
struct ScrolledClient {
    QScrollArea* scrollArea;
    QWidget* client;
};
ScrolledClient MakeScrolledClient(QWidget* window, QSize clientSize);

// Holds a top-level window to its screen. When the window is first shown it is sized by
// FitWindow and centred; later showings keep the user's place, unless that place has come to
// lie outside the screen. Under X11 the size of the frame that the window manager adds is
// known only once the window is on screen, so the window is placed with what is known when it
// is shown (FrameMargins: an earlier window's frame or a generous estimate) and once more as
// soon as the window system reports its frame, where that differs. The scroll area that holds the
// client area shows scroll bars only while the window is smaller than designed, and brings the
// control that receives the focus into view.
class KeepOnScreen : public QObject {
public:
    // Watches `window`, which owns the object. `designed` is the window's size with the whole
    // client area showing (the client area and, in a main window, the menu bar).
    KeepOnScreen(QWidget* window, QScrollArea* contents, QSize designed);

    // Fits and places the window on its screen now.
    void Place(bool centre);

    // Each time the window is shown, its client area shows from its top left corner: the
    // control that has the focus then is not scrolled into view (a control that receives the
    // focus later is).
    void ShowFromOrigin() { showFromOrigin_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusChanged(QWidget* now);

    enum class Stage { NotShown, Shown, Done };
    QWidget* window_;
    QScrollArea* contents_;
    QSize designed_;
    Stage stage_ = Stage::NotShown;
    QMargins placedBy_; // the frame margins of the last placement
    bool showFromOrigin_ = false;
    // While set, the focus the window was shown with keeps the client area at its origin.
    bool holdingOrigin_ = false;
    QWidget* focusAtShow_ = nullptr;
};
