// SPDX-License-Identifier: GPL-3.0-or-later
// A windows' module of another build, for the program's check of the module it loads: its
// entry must never be called. Built three times: naming a build of another version, naming
// none (STALE_MODULE_WITHOUT_BUILD), as modules did before the check, and with code that runs
// when it is loaded (STALE_MODULE_RUNS_AT_LOAD), which an installed program must never load.
#include <cstdio>

#ifdef STALE_MODULE_RUNS_AT_LOAD
// Code that runs as soon as the module is loaded, before the program could check it.
__attribute__((constructor)) static void RunAtLoad() {
    std::fputs("a module's constructor ran\n", stderr);
}
#endif

extern "C" __attribute__((visibility("default"))) int gapscore_run_windows(int, char**) {
    std::puts("the entry of a module of another build was called");
    return 0;
}

#ifndef STALE_MODULE_WITHOUT_BUILD
extern "C" __attribute__((visibility("default"))) const char* gapscore_windows_build() {
    return "0.9 (windows interface 1)";
}
#endif
