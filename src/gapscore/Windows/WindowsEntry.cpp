// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' module's entry, called by the program once it has found no command-line mode
// and has checked that the module belongs to its own build.
#include "Metrics_Papers/ApplicationTexts.h"
#include "distrib/UniformRandom.h"
#include "gapscore/Windows/StartUp.h"
#include "gapscore/Windows/WindowsModuleEntry.h"

extern "C" __attribute__((visibility("default"))) const char* gapscore_windows_build() {
    static const std::string build = WindowsModuleBuild();
    return build.c_str();
}

extern "C" __attribute__((visibility("default"))) int gapscore_run_windows(int argc, char* argv[]) {
    // The module links its own copy of the numerical core, apart from the program's.
    InitialiseDistributions();
    InitialiseApplicationTexts();
    return RunWindows(argc, argv);
}
