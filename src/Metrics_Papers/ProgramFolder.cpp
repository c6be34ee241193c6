// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/ProgramFolder.h"

#include "Metrics_Papers/RunningProgram.h"

#include <cctype>
#include <filesystem>
#include <system_error>

std::string ScanProgramFolder(const std::string& programPath) {
    // Scan from the first character to the last but one, noting every "\" met, and stop at
    // the first "." followed by "exe" in either case, even when it sits inside a folder name.
    const auto lower = [](char ch) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    };
    std::string::size_type lastSeparator = std::string::npos;
    for (std::string::size_type i = 0; i + 1 < programPath.size(); ++i) {
        if (programPath[i] == '\\')
            lastSeparator = i;
        if (programPath[i] == '.' && i + 3 < programPath.size() &&
            lower(programPath[i + 1]) == 'e' && lower(programPath[i + 2]) == 'x' &&
            lower(programPath[i + 3]) == 'e') {
            if (lastSeparator == std::string::npos)
                return std::string();
            return programPath.substr(0, lastSeparator);
        }
    }
    return std::string();
}

std::string GetProgramFolder() {
    const std::string programPath = RunningProgramPath();
    const std::string scanned = ScanProgramFolder(programPath);
    if (!scanned.empty())
        return scanned;
    // Linux program files carry no ".exe" ending (and paths no "\"), so the scan finds no
    // folder; the data file then lives in the executable's own folder. An empty scan result is
    // never used as the folder: it would put the data file at the root of the file system.
    if (programPath.empty())
        return std::string();
    std::string folder = std::filesystem::path(programPath).parent_path().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsInstalledProgramFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    std::filesystem::path bin(folder);
    if (!bin.has_filename()) // "/usr/bin/" names the same folder as "/usr/bin"
        bin = bin.parent_path();
    if (bin.filename() != "bin")
        return false;
    std::error_code error;
    return std::filesystem::is_directory(bin.parent_path() / "share", error);
}
