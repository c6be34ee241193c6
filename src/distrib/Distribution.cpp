// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution framework: argument checks, parameter checking and the base operations.
#include "distrib/Distribution.h"

#include "distrib/DistributionErrors.h"
#include "distrib/FloatingPointGuard.h"
#include "distrib/MessageIds.h"
#include "distrib/UniformRandom.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The tolerance of ApproxEqual: absolute, never relative.
constexpr Extended kApproxTolerance = 5e-12L;

// Stands in for infinity: a support that reaches this magnitude counts as unbounded on that side,
// and IntervalProbability then drops the tail term there.
constexpr Extended kSupportLimit = kMaxInt32;

} // namespace

// False when either value is NaN, and also for two equal infinities, because their difference is
// NaN.
bool ApproxEqual(Extended a, Extended b) {
    return std::fabs(a - b) < kApproxTolerance;
}

bool IsInteger(Extended x) {
    return std::fabs(x) < kMaxInt32 && ApproxEqual(x, std::nearbyint(x));
}

// Prints twelve decimals, then trims: 0.5 goes from "0.500000000000" to "0.5", and 2147483647
// loses its zeros and the separator too.
std::string BoundText(Extended x) {
    // One call into a buffer that holds any value: the largest extended value (about 1.19e4932)
    // has 4933 digits before the point, so with the sign, the point, 12 decimals and the
    // terminating zero "%.12Lf" needs at most 4948 characters.
    std::array<char, 4948> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.12Lf", x);
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::string();
    std::string text(buffer.data(), static_cast<std::size_t>(length));

    // The separator is a string that may take several bytes in some locales, so the trimming below
    // works with its size.
    const std::string separator = std::localeconv()->decimal_point;
    const std::size_t at = text.find(separator);
    if (at != std::string::npos) {
        std::size_t end = text.size();
        // Stopping at the separator protects zeros of the whole part: 100 stays "100".
        while (end > at + separator.size() && text[end - 1] == '0')
            --end;
        if (end == at + separator.size())
            end = at;
        text.resize(end);
    }
    // A value that rounds to zero has no sign.
    if (text == "-0")
        return std::string(1, '0');
    return text;
}

bool CheckArgument(int id, Extended value, Extended bound) {
    RaiseIfNaN(value);
    RaiseIfNaN(bound);
    bool broken = false;
    switch (id) {
    case kIdAbove(1):
    case kIdAbove(2):
    case kIdAbove(3):
        broken = value <= bound;
        break;
    case kIdAtLeast(1):
    case kIdAtLeast(2):
    case kIdAtLeast(3):
        broken = value < bound;
        break;
    case kIdBelow(1):
    case kIdBelow(2):
    case kIdBelow(3):
        broken = value >= bound;
        break;
    case kIdAtMost:
        broken = value > bound;
        break;
    default:
        break;
    }
    if (broken)
        throw EArgumentError(BoundText(bound));
    return true;
}

bool RaiseArgumentErrorIf(bool condition, int /*id*/) {
    if (condition)
        throw EArgumentError("");
    return true;
}

void tDistribution::DescribeParameter(int i, Extended lowerBound, Extended upperBound,
                                      bool integerOnly) {
    ParameterDescriptor& parameter = Parameters[i - 1];
    parameter.LowerBound = lowerBound;
    parameter.UpperBound = upperBound;
    parameter.IntegerOnly = integerOnly;
}

// The range is tested before wholeness, so an out-of-range fraction reports the limit's text,
// while a fraction within range raises an empty message.
void tDistribution::CheckParameter(int i) const {
    const ParameterDescriptor& parameter = Parameters[i - 1];
    const Extended v = parameter.Value;
    // The lower limit holds for every parameter, whole-numbered or not.
    CheckArgument(kIdAbove(i), v, parameter.LowerBound);
    if (!parameter.IntegerOnly) {
        CheckArgument(kIdUpperBound, v, parameter.UpperBound);
    } else {
        CheckArgument(kIdBelow(i), v, parameter.UpperBound);
        RaiseArgumentErrorIf(!IsInteger(v), kIdWhole(i));
    }
}

// ParameterCount and the descriptors' limits must be set before this call, as the gamma
// constructor does. A class with a narrower support sets it afterwards, because a successful call
// resets both ends.
bool tDistribution::SetParameters(Extended p1, Extended p2, Extended p3) {
    Parameters[0].Value = p1;
    Parameters[1].Value = p2;
    Parameters[2].Value = p3;
    for (int i = 1; i <= ParameterCount; ++i)
        CheckParameter(i);
    SupportLower = -kSupportLimit;
    SupportUpper = kSupportLimit;
    return true;
}

bool tDistribution::InSupport(Extended x) const {
    return SupportLower <= x && x <= SupportUpper;
}

Extended tDistribution::Density(Extended) const {
    return 0;
}

Extended tDistribution::PointProbability(Extended) const {
    return 0;
}

Extended tDistribution::Cdf(Extended x) const {
    // A NaN would pass every comparison below and bounce between Cdf and IntervalProbability.
    RaiseIfNaN(x);
    if (x < SupportLower)
        return 0;
    if (x >= SupportUpper)
        return 1;
    // The base IntervalProbability calls Cdf again for x inside the support, so a derived class
    // must override one of the two or the calls never end.
    return IntervalProbability(SupportLower, x);
}

// Cdf(a) already contains the mass at a, so that mass is added back to keep a in the interval. For
// a fair die, P(2 <= X <= 4) = 4/6 - 2/6 + 1/6 = 1/2.
Extended tDistribution::IntervalProbability(Extended a, Extended b) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(a);
    RaiseIfNaN(b);
    // Clipping also turns infinite arguments into finite support ends before Cdf sees them.
    if (a < SupportLower)
        a = SupportLower;
    if (b > SupportUpper)
        b = SupportUpper;
    Extended r;
    if (b >= kSupportLimit)
        r = 1 - Cdf(a) + PointProbability(a);
    else if (a <= -kSupportLimit)
        r = Cdf(b);
    else
        r = Cdf(b) - Cdf(a) + PointProbability(a);
    // Rounding can push the difference slightly outside 0..1, and reversed limits (a > b) can make
    // it negative; both end at the nearest limit.
    if (r < 0)
        r = 0;
    if (r > 1)
        r = 1;
    return guard.Checked(r);
}

bool tDistribution::MeanExists() const {
    return true;
}

bool tDistribution::VarianceExists() const {
    return true;
}

Extended tDistribution::StdDev() const {
    tFloatingPointGuard guard;
    // Tested first, so Variance is not called for a distribution that has none.
    RaiseArgumentErrorIf(!VarianceExists(), kIdNoVariance);
    return guard.Checked(std::sqrt(Variance()));
}

// Inversion, one uniform number per draw; tGamma_distribution overrides it with rejection loops
// that avoid the quantile search.
Extended tDistribution::RandomVariate() const {
    return Quantile(UniformRandom());
}
