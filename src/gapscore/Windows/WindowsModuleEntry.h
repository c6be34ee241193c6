// SPDX-License-Identifier: GPL-3.0-or-later
// What the program and its windows' module agree on.
#pragma once

#include <string>

#include "gapscore/ProgramVersion.h"      // ProgramVersion
#include "gapscore/WindowsModuleFolder.h" // WindowsModuleFile, WindowsModuleInstalledFolder

// The module's exported functions. gapscore_run_windows sets up the module's own copy of the
// numerical core and runs the windows until the event loop ends. gapscore_windows_build names
// the build the module belongs to (WindowsModuleBuild), so that the program calls the entry of
// no other: a module without it comes from a build older than the check.
extern "C" int gapscore_run_windows(int argc, char* argv[]);
extern "C" const char* gapscore_windows_build();
using WindowsModuleEntry = int (*)(int, char**);
using WindowsModuleBuildQuery = const char* (*)();
inline constexpr const char* WindowsModuleEntryName = "gapscore_run_windows";
inline constexpr const char* WindowsModuleBuildName = "gapscore_windows_build";

// Raised whenever the entry's arguments or what it does with them change.
inline constexpr int WindowsModuleInterface = 1;

// The build of the program, and of a module that belongs to it: "1.1 (windows interface 1)".
inline std::string WindowsModuleBuild() {
    return std::string(ProgramVersion) + " (windows interface " +
           std::to_string(WindowsModuleInterface) + ")";
}
