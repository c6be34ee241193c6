// SPDX-License-Identifier: GPL-3.0-or-later
// gapscore's entry: set-up only. The command line, when asked for, runs without windows;
// otherwise the windows' module is loaded and the windows start in their fixed order.
#include <cstdio>

#include "Metrics_Papers/ApplicationTexts.h"
#include "distrib/UniformRandom.h"
#include "gapscore/CommandLine.h"
#include "gapscore/StandardStreams.h"
#include "gapscore/WindowsModule.h"

int main(int argc, char* argv[]) {
    GuardStandardStreams(); // before anything can take the number of a closed one
    InitialiseDistributions();
    InitialiseApplicationTexts();
    if (const auto exitCode = RunCommandLine(argc, argv))
        return *exitCode;
    if (!DisplayAvailable(argc, argv)) {
        // One plain line instead of Qt's abort when there is no display.
        std::fprintf(stderr,
                     "gapscore: no display found; start it from a desktop session, or "
                     "without a screen as: xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "gapscore");
        return 1;
    }
    return RunWindowsModule(argc, argv);
}
