// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program file is, as the operating system tells it (RunningProgramLinux.cpp).
#pragma once

#include <string>

// The full path of the running program file itself (not of a link to it); empty when the
// system will not tell.
std::string RunningProgramPath();
