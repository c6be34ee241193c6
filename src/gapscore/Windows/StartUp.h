// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the windows and the event loop.
#pragma once

// Returns the program's exit status when the event loop ends.
int RunWindows(int argc, char* argv[]);
