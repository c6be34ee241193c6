// SPDX-License-Identifier: GPL-3.0-or-later
// The windows live in a module of their own, loaded only when the program opens them.
#pragma once

// True when Qt can reach a display, or a platform was chosen explicitly (QT_QPA_PLATFORM, or
// Qt's own option -platform NAME on the command line).
bool DisplayAvailable(int argc, char* argv[]);

// Loads the windows' module (beside the program, or where it is installed) and runs the
// windows; returns the program's exit status. Says why on standard error, and returns 1, when
// the module cannot be loaded.
int RunWindowsModule(int argc, char* argv[]);
