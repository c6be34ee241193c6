// SPDX-License-Identifier: GPL-3.0-or-later
// RunningProgramPath on Linux: the kernel's link /proc/self/exe names the program file.
#include "Metrics_Papers/RunningProgram.h"

#include <filesystem>
#include <system_error>

std::string RunningProgramPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}
