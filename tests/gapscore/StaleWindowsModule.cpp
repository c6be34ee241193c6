// SPDX-License-Identifier: GPL-3.0-or-later
// A windows' module of another build, for the program's check of the module it loads: its
// entry must never be called. Built twice: naming a build of another version, and (with
// STALE_MODULE_WITHOUT_BUILD) naming none, as modules did before the check.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int gapscore_run_windows(int, char**) {
    std::puts("the entry of a module of another build was called");
    return 0;
}

#ifndef STALE_MODULE_WITHOUT_BUILD
extern "C" __attribute__((visibility("default"))) const char* gapscore_windows_build() {
    return "0.9 (windows interface 1)";
}
#endif
