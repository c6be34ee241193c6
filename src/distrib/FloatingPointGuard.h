// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point status flags: turned into errors inside the distributions module, and set
// aside around a stretch of work for any caller (tFloatingPointFaultWatch).
//
// C++ does not trap on floating-point faults, so each operation of the module that can fault runs
// under a tFloatingPointGuard. The outermost guard of a thread saves the caller's fault flags
// (invalid operation, division by zero, overflow) and clears them; Checked() then raises
// EFloatingPointError naming a fault that arose meanwhile, or gives the caller's flags back. Guards
// nested inside an operation of the module (a quantile search calling Cdf, Cdf calling LogGamma)
// cost a counter only: the outermost one answers for the whole operation. Underflow and inexact
// results are never looked at.
//
// A flag is only tested at the end of an operation, so every loop of the module also tests its
// values for NaN (RaiseIfNaN) or has a named iteration bound: no fault can make a loop spin.
#pragma once

#include "distrib/Extended.h"
#include "distrib/FloatingPointFlags.h"

#include <initializer_list>

// The faults that are errors.
inline constexpr int kFloatingPointFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Raises EFloatingPointError naming the faults among flags (division by zero before overflow
// before invalid operation, the order in which a chain of faults usually arises); an invalid
// operation when flags name none (a NaN came in from outside).
[[noreturn]] void RaiseFloatingPointFault(int flags);

// Raises EFloatingPointError for the fault flags now set (an invalid operation when none is).
[[noreturn]] void RaiseCurrentFloatingPointFault();

// Raises the current floating-point fault when one is flagged, otherwise EConvergenceError
// saying which iteration ran past its bound.
[[noreturn]] void RaiseNoConvergence(const char* iteration);

// A NaN argument or intermediate value is an invalid operation.
inline void RaiseIfNaN(Extended x) {
    if (x != x)
        RaiseCurrentFloatingPointFault();
}

// Sets the caller's fault flags aside for a stretch of work and gives them back at its end,
// whatever was raised meanwhile; Raised() tells which faults arose since the watch began. It
// raises nothing and leaves the module's guards inside it as they are (each still answers for
// its own operation). For code outside the module that keeps its own arithmetic honest, or that
// must leave no trace of a computation's flags.
class tFloatingPointFaultWatch {
public:
    tFloatingPointFaultWatch() noexcept;
    ~tFloatingPointFaultWatch();
    tFloatingPointFaultWatch(const tFloatingPointFaultWatch&) = delete;
    tFloatingPointFaultWatch& operator=(const tFloatingPointFaultWatch&) = delete;

    // The faults (of kFloatingPointFaults) raised since the watch began.
    int Raised() const noexcept;

private:
    int SavedFlags = 0;
    std::fexcept_t SavedState{};
};

// Internal to the module: each of its operations that can fault runs under one.
class tFloatingPointGuard {
public:
    tFloatingPointGuard() noexcept;
    ~tFloatingPointGuard();
    tFloatingPointGuard(const tFloatingPointGuard&) = delete;
    tFloatingPointGuard& operator=(const tFloatingPointGuard&) = delete;

    // The outermost guard raises EFloatingPointError when a fault arose since it began, or when
    // result is not a finite number (a NaN or an infinity that came in from outside); otherwise it
    // gives the caller's flags back. Returns result. Out of line, so that result is computed
    // before the flags are read. Check() is the same for an operation whose results went to memory.
    Extended Checked(Extended result);
    void Check();
    // The same for several results at once (all of them must be finite), such as the fields that
    // a SetParameters is about to store.
    void Check(std::initializer_list<Extended> results);

private:
    bool Outermost;
    bool Done = false;
    int SavedFlags = 0;
    std::fexcept_t SavedState{};
};

// Runs a computation with the caller's flags set aside, whatever guards are around it, and tells
// whether it faulted; the caller's flags come back at the end. IncompleteBeta uses it to answer 1
// on a fault instead of raising.
class tFloatingPointIsolation {
public:
    tFloatingPointIsolation() noexcept;
    ~tFloatingPointIsolation();
    tFloatingPointIsolation(const tFloatingPointIsolation&) = delete;
    tFloatingPointIsolation& operator=(const tFloatingPointIsolation&) = delete;

    // Whether a fault arose since the isolation began or result is not finite. Out of line, like
    // Checked.
    bool Faulted(Extended result) const;

private:
    tFloatingPointFaultWatch Watch;
    int SavedDepth = 0;
};
