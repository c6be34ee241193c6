// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a module of the program's own (a shared object) while it runs. The operating
// system's side is ModuleLoadingPosix.cpp.
#pragma once

#include <string>

// A module loaded for the rest of the program's run: its objects may live until the end.
struct LoadedModule {
    void* handle = nullptr;
};

// Loads the module at path with every symbol resolved at once, keeping its symbols to itself.
// False, with the system's words in reason, when it cannot be loaded.
bool LoadModule(const std::string& path, LoadedModule& module, std::string& reason);

// The address of the symbol name in module; nullptr, with the system's words in reason, when
// the module has none.
void* FindModuleSymbol(const LoadedModule& module, const char* name, std::string& reason);
