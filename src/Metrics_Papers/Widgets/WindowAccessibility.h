// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers are told about the program's windows and the panels in them.
#pragma once

class QString;
class QWidget;

// The window is announced as a window (role frame), named by its title, whatever its class.
void AnnounceAsWindow(QWidget* window);

// The panel (a frame that groups controls) is announced as a panel with this name, not as an
// unnamed frame.
void AnnounceAsPanel(QWidget* panel, const QString& name);
