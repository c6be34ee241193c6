// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's columns (see the header).
//
// The test statistics: zX = (scoreX - meanX)/sdX with the difference kept exact (two-sum in
// extended precision), and the discrepancy zX - zY as (aX sdY - aY sdX)/(sdX sdY) with its
// products kept exact (fma), so that nearly equal z scores lose nothing to cancellation and equal
// ones give exactly 0. Then t = -|D|/sqrt(2 (1 - r)(n + 1)/n) and c = -sqrt(n)|D|/sqrt(2 - 2r).
#include "gapscore_Form/Analysis/BatchColumns.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

#include "distrib/ChiMixtureT.h"
#include "distrib/StandardNormal.h"

namespace {

// The field's text read correctly rounded: blanks are skipped as the worksheet skips them.
std::optional<double> ReadCorrectlyRounded(const std::string& text) {
    std::string compact;
    for (const char ch : text)
        if (ch != ' ')
            compact += ch;
    double value = 0;
#ifdef __EMSCRIPTEN__
    // The WebAssembly library has no floating-point from_chars; its strtod reads the C locale
    // only and rounds correctly. It also takes what from_chars refuses (a leading '+' or blank,
    // hexadecimal, "inf"), so only a decimal number's characters reach it. The page's fields hold
    // six characters that passed the field checks (no exponent): far from the double range's ends.
    if (compact.empty() || compact[0] == '+' ||
        compact.find_first_not_of("0123456789.-+eE") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    value = std::strtod(compact.c_str(), &end);
    if (end != compact.c_str() + compact.size() || !std::isfinite(value))
        return std::nullopt;
#else
    const auto [end, error] =
        std::from_chars(compact.data(), compact.data() + compact.size(), value);
    if (error != std::errc() || end != compact.data() + compact.size() || !std::isfinite(value))
        return std::nullopt;
#endif
    return value;
}

// x exactly as hi + lo (two-sum; the inputs are doubles, so extended precision holds hi).
struct Exact {
    Extended hi = 0, lo = 0;
};
Exact Difference(double x, double y) {
    const Extended sum = static_cast<Extended>(x) - y;
    const Extended back = sum - x;
    const Extended lo = (x - (sum - back)) + (-static_cast<Extended>(y) - back);
    return {sum, lo};
}

// (hi + lo) / divisor with the quotient's remainder taken exactly.
Extended Quotient(const Exact& value, double divisor) {
    const Extended q = value.hi / divisor;
    const Extended remainder = std::fma(-q, static_cast<Extended>(divisor), value.hi);
    return q + (remainder + value.lo) / divisor;
}

// (hi + lo) * factor as hi + lo, the product of hi exact.
Exact Product(const Exact& value, double factor) {
    const Extended product = value.hi * factor;
    const Extended error = std::fma(value.hi, static_cast<Extended>(factor), -product);
    return {product, error + value.lo * factor};
}

// A limit 100 Φ(δ/√n) with δ/√n below this is below 100 Φ(-40) = 3.7e-348, which a double
// writes as 0 (half its least subnormal is 2^-1075, 2.5e-324).
constexpr Extended ZeroLimitBelow = -40;
// The share of the normal variable in the bound below: P(Z <= -8) <= φ(8)/8 = 6.7e-16.
constexpr Extended NormalShare = 8;

// Whether the non-centrality δ_p with F(δ_p) = p (F(δ) = P(T <= c) for the non-central t with
// df degrees of freedom) is certain to lie below δ0 = ZeroLimitBelow·√n, so that its limit is
// written 0 whatever its digits. Rows with huge discrepancies get this answer at once: their root
// search would otherwise resolve a step of width 1/|δ| across the chi density (seconds of CPU, or
// more terms than it allows at |c| near 1e16).
//
// With T = (Z + δ)/S and c < 0, F(δ) = P(cS - Z >= δ). If Z > -a then cS > δ - a, so S < s with
// s = (δ - a)/c, and F(δ) <= P(Z <= -a) + P(S < s) <= φ(a)/a + (s² e^(1 - s²))^(df/2), the
// Chernoff bound of the chi-square's lower tail (0 < s < 1). F falls with δ: a bound below p at
// δ0 puts δ_p below δ0. (Half of p, so that the rounding of the bound cannot matter.)
bool LimitCertainlyZero(Extended c, Extended df, Extended rootN, Extended p) {
    const Extended delta0 = ZeroLimitBelow * rootN;
    const Extended s = (delta0 - NormalShare) / c;
    if (!(c < 0 && s > 0 && s < 1))
        return false;
    const Extended t = s * s;
    const Extended bound =
        NormalDensity(NormalShare) / NormalShare + std::exp(df / 2 * (1 - t + std::log(t)));
    return bound < p / 2;
}

// The limit's column: 0 where LimitCertainlyZero, else from the non-centrality's root.
Extended LimitColumn(Extended c, Extended df, Extended rootN, Extended p) {
    if (LimitCertainlyZero(c, df, rootN, p))
        return 0;
    return 100 * NormalLowerTail(NonCentralityForCdf(c, df, p) / rootN);
}

} // namespace

AnalysisInputs CorrectlyRoundedInputs(const FieldTexts& texts, const AnalysisInputs& checked) {
    AnalysisInputs inputs = checked;
    const auto reread = [&](FieldIndex index, double& value, auto passes) {
        if (const auto read = ReadCorrectlyRounded(texts[static_cast<std::size_t>(index)]);
            read && passes(*read))
            value = *read;
    };
    const auto any = [](double) { return true; };
    const auto positive = [](double v) { return v > 0; };
    reread(MeanX, inputs.meanX, any);
    reread(SdX, inputs.sdX, positive);
    reread(MeanY, inputs.meanY, any);
    reread(SdY, inputs.sdY, positive);
    reread(Correlation, inputs.correlation, [](double v) { return v > -1 && v < 1; });
    reread(ScoreX, inputs.scoreX, any);
    reread(ScoreY, inputs.scoreY, any);
    return inputs;
}

ResultColumns ComputeBatchColumns(const AnalysisInputs& inputs) {
    RefuseUnusableInputs(inputs);

    const Extended n = static_cast<Extended>(inputs.sampleSize);
    const Exact aX = Difference(inputs.scoreX, inputs.meanX);
    const Exact aY = Difference(inputs.scoreY, inputs.meanY);
    const Extended zX = Quotient(aX, inputs.sdX);
    const Extended zY = Quotient(aY, inputs.sdY);
    const Exact left = Product(aX, inputs.sdY);
    const Exact right = Product(aY, inputs.sdX);
    const Extended numerator = (left.hi - right.hi) + (left.lo - right.lo);
    const Extended discrepancy =
        std::fabs(numerator / (static_cast<Extended>(inputs.sdX) * inputs.sdY));
    const Extended twoMinusTwoR = 2 - 2 * static_cast<Extended>(inputs.correlation);
    const Extended t = -discrepancy / std::sqrt(twoMinusTwoR * ((n + 1) / n));
    const Extended c = -std::sqrt(n) * (discrepancy / std::sqrt(twoMinusTwoR));
    for (const Extended value : {zX, zY, t, c})
        if (!std::isfinite(static_cast<double>(value)))
            RefuseAnalysis(TestStatisticsOverflow);

    const Extended df = n - 1;
    const Extended rootN = std::sqrt(n);
    Extended oneTailed = 0, lower = 0, upper = 0;
    try {
        oneTailed = StudentTLowerTail(t, df);
        lower = LimitColumn(c, df, rootN, LowerLimitProbability);
        upper = LimitColumn(c, df, rootN, UpperLimitProbability);
    } catch (const std::exception&) {
        RefuseAnalysis(NonCentralTUnevaluable);
    }
    ResultColumns values = {static_cast<double>(zX),
                            static_cast<double>(zY),
                            static_cast<double>(t),
                            static_cast<double>(oneTailed),
                            static_cast<double>(2 * oneTailed),
                            static_cast<double>(100 * oneTailed),
                            static_cast<double>(lower),
                            static_cast<double>(upper)};
    // A zero is written "0", never "-0".
    for (double& value : values)
        value += 0.0;
    return values;
}
