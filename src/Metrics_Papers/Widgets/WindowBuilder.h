// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces both windows are built from: fonts sized in pixels, panels and command buttons,
// each placed at its designed rectangle on the window's fixed client area.
#pragma once

#include <QFont>
#include <QFrame>

#include <initializer_list>

class QPushButton;
class QRect;
class QString;
class QWidget;

// The pixel size of the command buttons' bold font in both windows.
inline constexpr int ButtonFontPixels = 13;

// `font` at `pixels` pixels high, bold or not.
QFont PixelFont(QFont font, int pixels, bool bold);

// A panel (a frame with a one-pixel raised or sunken edge) at `where` in `parent`, that screen
// readers announce as a panel named `announcedAs` (what it holds).
QFrame* MakePanel(QWidget* parent, const char* name, const QRect& where, QFrame::Shadow shadow,
                  const QString& announcedAs);

// A command button with `caption` ("&" marks its mnemonic) at `where` in `parent`, in the bold
// button font. Enter presses the button that has the focus, as Space does, and the focused
// button is drawn as the one Enter presses; neither window has a default button (nor a cancel
// button for Escape), so Enter in a field presses no button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& where);

// The Tab key visits the controls in this order (and Shift+Tab the other way).
void SetTabOrder(std::initializer_list<QWidget*> order);
