// SPDX-License-Identifier: GPL-3.0-or-later
// The errors that the distributions module raises: a broken argument rule, an arithmetic fault,
// and an iteration that did not settle (a kind of arithmetic fault). Apart from the framework
// (Distribution.h) so that the floating-point guards (FloatingPointGuard.h), which raise the
// faults, and the framework, which runs under those guards, need not include each other.
#pragma once

#include <stdexcept>
#include <string>

// A broken parameter or argument rule of the distributions module. what() is the message text:
// the broken limit's text (BoundText) or empty.
class EArgumentError : public std::runtime_error {
public:
    explicit EArgumentError(const std::string& message) : std::runtime_error(message) {}
};

// An arithmetic fault inside the module: an invalid operation, a division by zero or an overflow
// (underflow and inexact results pass). what() names the fault in words, for example
// "floating-point overflow".
class EFloatingPointError : public std::runtime_error {
public:
    explicit EFloatingPointError(const std::string& message) : std::runtime_error(message) {}
};

// An iteration that ran past its safety bound without settling. The bounds are far beyond what
// any ordinary argument needs; reaching one means the arithmetic has gone astray, so this is a
// kind of floating-point error for every handler that catches those.
class EConvergenceError : public EFloatingPointError {
public:
    explicit EConvergenceError(const std::string& message) : EFloatingPointError(message) {}
};
