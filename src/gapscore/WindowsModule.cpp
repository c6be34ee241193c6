// SPDX-License-Identifier: GPL-3.0-or-later
// The command line needs no Qt; the windows need Qt's GUI libraries and the print
// system, about fifty shared libraries more, whose loading took most of a --report's time.
// So the windows are a module (gapscore-windows.so) that the program loads only to open them.
#include "gapscore/WindowsModule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Metrics_Papers/ProgramFolder.h"
#include "Metrics_Papers/RunningProgram.h"
#include "gapscore/ModuleLoading.h"
#include "gapscore/Windows/WindowsModuleEntry.h"

namespace {

// The folder of the running program itself (not of a link to it, nor the working folder).
std::string ProgramDirectory() {
    const std::string path = RunningProgramPath();
    return path.substr(0, path.rfind('/'));
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The build a module names, or nothing when it names none (a module older than the check).
std::string ModuleBuild(const LoadedModule& module) {
    std::string reason;
    void* query = FindModuleSymbol(module, WindowsModuleBuildName, reason);
    if (query == nullptr)
        return std::string();
    const char* build = reinterpret_cast<WindowsModuleBuildQuery>(query)();
    return build != nullptr ? build : std::string();
}

} // namespace

bool DisplayAvailable(int argc, char* argv[]) {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return true;
    // Qt reads its options with one dash or two; the command line has checked that a value
    // follows.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

int RunWindowsModule(int argc, char* argv[]) {
    const std::string folder = ProgramDirectory();
    if (folder.empty()) {
        std::fprintf(stderr, "gapscore: cannot find its own folder to load its windows\n");
        return 1;
    }
    // An installed program (bin beside share) loads only the module installed with it, in its
    // own folder under the library folder: a file put beside it in bin is never loaded, since
    // loading runs the module's code before any check could refuse it. The build tree and a
    // copied folder keep the module beside the program, else look where an install puts it.
    const std::string beside = folder + "/" + WindowsModuleFile;
    const std::string installed =
        folder + "/" + WindowsModuleInstalledFolder + "/" + WindowsModuleFile;
    const std::string& path =
        !IsInstalledProgramFolder(folder) && FileExists(beside) ? beside : installed;
    if (!FileExists(path)) {
        std::fprintf(stderr,
                     "gapscore: its windows are missing (%s); the command line works without "
                     "them: gapscore --help\n",
                     installed.c_str());
        return 1;
    }
    LoadedModule module;
    std::string reason;
    if (!LoadModule(path, module, reason)) {
        std::fprintf(stderr, "gapscore: cannot load its windows: %s\n", reason.c_str());
        return 1;
    }
    // A module left from another build (an older copy beside a newer program) may expect
    // another entry: its entry is not called.
    const std::string build = ModuleBuild(module);
    const std::string ownBuild = WindowsModuleBuild();
    if (build != ownBuild) {
        std::fprintf(stderr,
                     "gapscore: its windows (%s) are from %s, not from this gapscore %s; "
                     "install or copy the program and its windows together\n",
                     path.c_str(),
                     build.empty() ? "an older gapscore" : ("gapscore " + build).c_str(),
                     ownBuild.c_str());
        return 1;
    }
    void* entry = FindModuleSymbol(module, WindowsModuleEntryName, reason);
    if (entry == nullptr) {
        std::fprintf(stderr, "gapscore: cannot load its windows: %s\n", reason.c_str());
        return 1;
    }
    return reinterpret_cast<WindowsModuleEntry>(entry)(argc, argv);
}
