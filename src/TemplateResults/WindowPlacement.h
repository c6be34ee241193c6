// Placing a window with its whole frame, title bar included, in the middle of the screen.
#pragma once

#include <QObject>

class QWidget;

// Centres a top-level window's frame on its screen when it is first shown; later showings keep
// the user's place. Under X11 the size of the frame that the window manager adds is known
// only once the window is on screen, so the window is centred with what is known when it is
// shown and, should the frame turn out to be larger, once more at its first painting.
class CentreOnFirstShow : public QObject {
public:
    // Watches `window`, which owns the object.
    explicit CentreOnFirstShow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Centre();

    enum class Stage { NotShown, Shown, Done };
    QWidget* window_;
    Stage stage_ = Stage::NotShown;
};
