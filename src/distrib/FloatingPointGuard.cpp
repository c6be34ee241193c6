// SPDX-License-Identifier: GPL-3.0-or-later
// Floating-point fault flags turned into errors; see FloatingPointGuard.h.
#include "distrib/FloatingPointGuard.h"

#include "distrib/DistributionErrors.h"

#include <cmath>
#include <string>

namespace {

// How many guards of this thread are open. The flags are per thread, and so is this count.
thread_local int GuardDepth = 0;

// Keeps the caller's fault flags and clears them, so that what is raised next is the callee's.
void SetFlagsAside(int& savedFlags, std::fexcept_t& savedState) {
    savedFlags = std::fetestexcept(kFloatingPointFaults);
    if (savedFlags != 0) {
        std::fegetexceptflag(&savedState, savedFlags);
        std::feclearexcept(kFloatingPointFaults);
    }
}

// Clears the faults raised meanwhile and sets the flags that the caller had.
void RestoreFlags(int savedFlags, const std::fexcept_t& savedState) {
    std::feclearexcept(kFloatingPointFaults);
    if (savedFlags != 0)
        std::fesetexceptflag(&savedState, savedFlags);
}

} // namespace

void RaiseFloatingPointFault(int flags) {
    if (flags & FE_DIVBYZERO)
        throw EFloatingPointError("floating-point division by zero");
    if (flags & FE_OVERFLOW)
        throw EFloatingPointError("floating-point overflow");
    throw EFloatingPointError("floating-point invalid operation");
}

void RaiseCurrentFloatingPointFault() {
    RaiseFloatingPointFault(std::fetestexcept(kFloatingPointFaults));
}

void RaiseNoConvergence(const char* iteration) {
    if (const int flags = std::fetestexcept(kFloatingPointFaults))
        RaiseFloatingPointFault(flags);
    throw EConvergenceError(std::string("no convergence in ") + iteration);
}

tFloatingPointFaultWatch::tFloatingPointFaultWatch() noexcept {
    SetFlagsAside(SavedFlags, SavedState);
}

tFloatingPointFaultWatch::~tFloatingPointFaultWatch() {
    RestoreFlags(SavedFlags, SavedState);
}

int tFloatingPointFaultWatch::Raised() const noexcept {
    return std::fetestexcept(kFloatingPointFaults);
}

tFloatingPointGuard::tFloatingPointGuard() noexcept : Outermost(GuardDepth++ == 0) {
    if (Outermost)
        SetFlagsAside(SavedFlags, SavedState);
}

tFloatingPointGuard::~tFloatingPointGuard() {
    --GuardDepth;
    // Left by an error: whatever the operation raised, the caller gets its own flags back.
    if (Outermost && !Done)
        RestoreFlags(SavedFlags, SavedState);
}

void tFloatingPointGuard::Check() {
    Checked(0);
}

void tFloatingPointGuard::Check(std::initializer_list<Extended> results) {
    Extended firstNotFinite = 0;
    for (const Extended result : results) {
        if (!std::isfinite(result)) {
            firstNotFinite = result;
            break;
        }
    }
    Checked(firstNotFinite);
}

Extended tFloatingPointGuard::Checked(Extended result) {
    if (!Outermost)
        return result;
    Done = true;
    int raised = std::fetestexcept(kFloatingPointFaults);
    if (raised == 0 && std::isfinite(result)) {
        if (SavedFlags != 0)
            std::fesetexceptflag(&SavedState, SavedFlags);
        return result;
    }
    RestoreFlags(SavedFlags, SavedState);
    // No flag but no number either: a NaN or an infinity came in from outside.
    if (raised == 0)
        raised = std::isnan(result) ? FE_INVALID : FE_OVERFLOW;
    RaiseFloatingPointFault(raised);
}

tFloatingPointIsolation::tFloatingPointIsolation() noexcept : SavedDepth(GuardDepth) {
    // Guards opened inside are nested ones: the isolation itself reads the flags.
    GuardDepth = SavedDepth + 1;
}

tFloatingPointIsolation::~tFloatingPointIsolation() {
    // The caller's flags come back as the watch ends, after this.
    GuardDepth = SavedDepth;
}

bool tFloatingPointIsolation::Faulted(Extended result) const {
    return Watch.Raised() != 0 || !std::isfinite(result);
}
