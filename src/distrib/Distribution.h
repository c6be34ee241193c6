// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution framework: parameter descriptors, the argument checks, and the class tree
// whose thirteen virtual operations every distribution answers (density, distribution function,
// quantile, moments, random variates). The errors they raise: DistributionErrors.h.
//
// Reals are extended (80-bit, 64-bit significand). Parameter limits are exclusive. An argument
// error carries only the text of the broken limit ("0", "2147483647", ...) or an empty text; the
// value that broke the rule is part of no message.
#pragma once

#include "distrib/DistributionErrors.h"
#include "distrib/Extended.h"

#include <cstdint>
#include <string>

// One parameter of a distribution: its value and its exclusive limits.
struct ParameterDescriptor {
    Extended Value = 0;
    bool IntegerOnly = false;
    Extended LowerBound = 0;
    Extended UpperBound = 0;
};

// The largest 32-bit signed integer: the limit of parameters, supports and series indexes.
inline constexpr Extended kMaxInt32 = 2147483647.0L;

// |a - b| < 5e-12, an absolute tolerance whatever the size of a and b.
bool ApproxEqual(Extended a, Extended b);

// |x| < 2147483647 and x within 5e-12 of the whole number nearest to it.
bool IsInteger(Extended x);

// x in the number pattern "0.############": at least one digit before the decimal separator, at
// most twelve after it, trailing zeros and a trailing separator dropped; the decimal separator of
// the C library's current locale.
std::string BoundText(Extended x);

// Compares value with bound by the rule that the message identifier selects (MessageIds.h:
// value <= bound is broken for 1301, 1305, 1309; value < bound for 1302, 1306, 1310;
// value >= bound for 1303, 1307, 1311; value > bound for 1315; nothing for any other
// identifier). A broken rule raises EArgumentError with the message BoundText(bound);
// otherwise the result is true. A NaN value or bound is an invalid operation
// (EFloatingPointError).
bool CheckArgument(int id, Extended value, Extended bound);

// Raises EArgumentError with an empty message when condition holds; otherwise true.
bool RaiseArgumentErrorIf(bool condition, int id);

// The root of the distribution classes. Operations are listed in the order of the interface.
class tDistribution {
public:
    virtual ~tDistribution() = default;

    // 0: stores p1..p3 in Parameters, checks parameters 1..ParameterCount against their limits,
    // resets the support to -2147483647..2147483647; true (a broken rule raises instead).
    virtual bool SetParameters(Extended p1, Extended p2, Extended p3);
    // 1: SupportLower <= x <= SupportUpper.
    virtual bool InSupport(Extended x) const;
    // 2: probability density at x (0 here).
    virtual Extended Density(Extended x) const;
    // 3: probability mass at the single point x (0 here).
    virtual Extended PointProbability(Extended x) const;
    // 4: P(X <= x): 0 below the support, 1 from its upper end on, otherwise
    // IntervalProbability(SupportLower, x). Every concrete class answers inside the support itself.
    virtual Extended Cdf(Extended x) const;
    // 5: P(a <= X <= b), clipped to the support and limited to 0..1.
    virtual Extended IntervalProbability(Extended a, Extended b) const;
    // 6: the x with Cdf(x) = p.
    virtual Extended Quantile(Extended p) const = 0;
    // 7, 8: whether the mean and the variance exist (true here).
    virtual bool MeanExists() const;
    virtual bool VarianceExists() const;
    // 9, 10: the moments.
    virtual Extended Mean() const = 0;
    virtual Extended Variance() const = 0;
    // 11: the square root of Variance; EArgumentError (empty message) when there is no variance.
    virtual Extended StdDev() const;
    // 12: one random draw: Quantile(UniformRandom()).
    virtual Extended RandomVariate() const;

    // How many of the three descriptors are in use.
    std::uint8_t ParameterCount = 0;
    // Parameters[i - 1] describes parameter i (1 to 3).
    ParameterDescriptor Parameters[3] = {};
    Extended SupportLower = 0;
    Extended SupportUpper = 0;

protected:
    tDistribution() = default;
    tDistribution(const tDistribution&) = default;
    tDistribution& operator=(const tDistribution&) = default;

    // Sets the limits of parameter i (1 to 3).
    void DescribeParameter(int i, Extended lowerBound, Extended upperBound,
                           bool integerOnly = false);

private:
    // Checks parameter i (1 to 3) against its limits.
    void CheckParameter(int i) const;
};

// A distribution with a density: adds the generic quantile search (QuantileSearch.cpp).
class tContinuous_distribution : public tDistribution {
public:
    Extended Quantile(Extended p) const override;

protected:
    tContinuous_distribution() = default;
};
