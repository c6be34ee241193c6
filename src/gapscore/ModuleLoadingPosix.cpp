// SPDX-License-Identifier: GPL-3.0-or-later
// Module loading on a POSIX system: dlopen(3) and dlsym(3).
#include "gapscore/ModuleLoading.h"

#include <dlfcn.h>

namespace {

std::string LastError(const char* otherwise) {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : otherwise;
}

} // namespace

bool LoadModule(const std::string& path, LoadedModule& module, std::string& reason) {
    // Never closed: the module's objects live until the program ends.
    module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        reason = LastError(path.c_str());
        return false;
    }
    return true;
}

void* FindModuleSymbol(const LoadedModule& module, const char* name, std::string& reason) {
    ::dlerror(); // clears an earlier error, so that the one read below is this lookup's
    void* address = ::dlsym(module.handle, name);
    if (address == nullptr)
        reason = LastError(name);
    return address;
}
