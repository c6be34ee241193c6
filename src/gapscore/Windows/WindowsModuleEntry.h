// SPDX-License-Identifier: GPL-3.0-or-later
// What the program and its windows' module agree on.
#pragma once

#include "gapscore/WindowsModuleFolder.h" // WindowsModuleFile, WindowsModuleInstalledFolder

// The module's one exported function: sets up the module's own copy of the numerical core and
// runs the windows until the event loop ends.
extern "C" int gapscore_run_windows(int argc, char* argv[]);
using WindowsModuleEntry = int (*)(int, char**);
inline constexpr const char* WindowsModuleEntryName = "gapscore_run_windows";
