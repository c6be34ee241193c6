// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping windows and dialogs inside their screen's available area, frame and title bar
// included, whatever the display scale and the window manager.
#pragma once

#include <QMargins>
#include <QRect>

#include <optional>

class QDialog;
class QWidget;

// The margins of the frame that the window manager puts round the top-level window: as the
// window system reports them once it can (ReportedFrame; none where there is no frame);
// before that, those last reported for another window of the program; before any, an
// estimate on the large side (a title bar and borders as wide as common window managers draw
// them at a scale of 1), so that a window placed by it keeps its title bar on screen.
QMargins FrameMargins(const QWidget* window);

// The window's frame margins where the window system has told them: under X11 once the window
// is on screen and framed by the window manager, elsewhere as soon as the window exists.
std::optional<QMargins> ReportedFrame(const QWidget* window);

// The frame estimate used before any window is framed, in device-independent pixels.
QMargins EstimatedFrameMargins();

// The place of a frame of the given size (`whole`, frame included) moved the least distance
// that puts it inside `available`; where it is larger than the area, its top left corner is
// the area's, so that the title bar stays reachable.
QRect KeptInside(const QRect& whole, const QRect& available);

// Keeps `dialog`, which owns what this adds, within its screen's available area while it is
// shown, its title bar and buttons included: when it is shown, and whenever it grows (the
// print dialog's "Options >>"), it is made no larger than the area less its frame and moved
// inside the area. Where `scrollable` (dialogs built with a layout, such as the file and print
// dialogs), the dialog's contents are put in a scroll area when they are shown, so that a
// dialog cut short can still reach every control; they keep their look where they fit.
void KeepDialogOnScreen(QDialog* dialog, bool scrollable);
