// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line modes of gapscore, which open no window and need no display.
#pragma once

#include <optional>

// Runs the command line when argv asks for one of its modes (or --help) and returns the
// exit status; returns nothing when the windows should start instead.
std::optional<int> RunCommandLine(int argc, char* argv[]);
