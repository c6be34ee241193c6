// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution framework: the small numeric tests, the argument checks and their messages,
// one contract suite run over every distribution through the base class, and the quantile search.
#include "TestSupport.h"

#include "distrib/Distribution.h"
#include "distrib/DistributionErrors.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NonCentralTDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/TDistribution.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace {

using Make = std::function<std::unique_ptr<tDistribution>(Extended, Extended)>;

// ---------------------------------------------------------------------------------------------
// ApproxEqual, IsInteger, BoundText

TEST(ApproxEqual, IsAbsoluteAtFiveTimesTenToTheMinusTwelve) {
    struct Case {
        Extended A, B;
        bool Expected;
    };
    // Pairs just inside and just outside 5e-12 fix the tolerance from both sides. The 1e6 row
    // shows that it doesn't scale: a gap of 1e-11 is only 1e-17 of the value, yet the two count as
    // different.
    const Case cases[] = {
        {0, 4.9e-12L, true},          {0, 5.1e-12L, false},         {1, 1, true},
        {1e6L, 1e6L + 1e-11L, false}, {-3, -3 - 1e-12L, true},      {2147483647, 2147483647, true},
        {1e-300L, -1e-300L, true},    {0.1L, 0.1L + 6e-12L, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApproxEqual(c.A, c.B), c.Expected) << c.A << " " << c.B;
}

TEST(IsInteger, WholeWithinToleranceAndBelowTheInt32Limit) {
    struct Case {
        Extended X;
        bool Expected;
    };
    // 3 + 1e-13 passes and 3 + 1e-11 fails, so the tolerance lies between them. 2147483646 is
    // accepted while 2147483647 is refused with either sign. The last row is 1e-15 away from -3,
    // which only rounding to the nearest whole number finds; truncation would give -2.
    const Case cases[] = {
        {3 + 1e-11L, false},         {3 + 1e-13L, true}, {-7, true},
        {2147483647, false},         {2147483646, true}, {0.5L, false},
        {-2147483647, false},        {0, true},          {1e12L, false},
        {-2.999999999999999L, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInteger(c.X), c.Expected) << static_cast<double>(c.X);
}

TEST(BoundText, FollowsThePatternZeroPointTwelveHashes) {
    struct Case {
        Extended X;
        const char* Expected;
    };
    // The text has at most twelve decimals, rounded, with no trailing zeros and no bare point. A
    // value that rounds to nothing is a plain "0", also when it was negative: -1e-13 must not
    // become "-0". 1.5e-12 rounds up to 2 in the twelfth place.
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-2147483647, "-2147483647"},
        {2147483647, "2147483647"},
        {0.5L, "0.5"},
        {-2.25L, "-2.25"},
        {1.0L / 3, "0.333333333333"},
        {2.0L / 3, "0.666666666667"},
        {1e-13L, "0"},
        {-1e-13L, "0"},
        {1.5e-12L, "0.000000000002"},
        {12345.678L, "12345.678"},
        {100, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundText(c.X), c.Expected);
}

// The widest text there is: the largest extended value, 1.18973149535723176502e+4932, has
// 4933 digits before the point and is written in full.
TEST(BoundText, WritesTheLargestExtendedValueInFull) {
    const std::string text = BoundText(-std::numeric_limits<Extended>::max());
    // One character for the minus sign and 4933 digits; the exact count also rules out a decimal
    // point or an exponent.
    EXPECT_EQ(text.size(), 1u + 4933u);
    // The sign and the first 18 digits.
    EXPECT_EQ(text.substr(0, 19), "-118973149535723176");
}

// ---------------------------------------------------------------------------------------------
// CheckArgument and RaiseArgumentErrorIf

TEST(CheckArgument, TheIdentifierChoosesTheComparisonAndTheBoundIsTheMessage) {
    struct Case {
        int Id;
        Extended Value, Bound;
        bool Breaks;
    };
    // Rows where value equals bound tell the strict comparisons from the others: 1301 breaks at 0
    // against 0, 1306 does not. In the last group the values would break a real limit (-1e30
    // against a lower 0, 1e30 against an upper 0), so those rows pass only because their
    // identifiers select no comparison.
    const Case cases[] = {
        // value <= bound breaks
        {1301, 0, 0, true},
        {1305, -1, 0, true},
        {1309, 1e-300L, 0, false},
        // value < bound breaks
        {1302, -1e-300L, 0, true},
        {1306, 0, 0, false},
        {1310, -2147483648.0L, -2147483647, true},
        // value >= bound breaks
        {1303, 5, 5, true},
        {1307, 4.999L, 5, false},
        {1311, 2147483647, 2147483647, true},
        // value > bound breaks
        {1315, 1.0000001L, 1, true},
        {1315, 1, 1, false},
        // other identifiers never break
        {1304, -1e30L, 0, false},
        {1361, 1e30L, 0, false},
        {1300, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The expected message is the text of the bound, not of the refused value. A check that
        // holds returns true.
        if (c.Breaks)
            EXPECT_ARGUMENT_ERROR(CheckArgument(c.Id, c.Value, c.Bound), BoundText(c.Bound));
        else
            EXPECT_TRUE(CheckArgument(c.Id, c.Value, c.Bound)) << c.Id;
    }
    EXPECT_ARGUMENT_ERROR(CheckArgument(1301, -2147483647, -2147483647), "-2147483647");
}

TEST(CheckArgument, ANaNIsAnInvalidOperation) {
    // An ordered comparison with a NaN is false, so "value <= bound" alone would let it pass as
    // valid. It has to surface as a floating-point error, whether it arrives as the value or, on
    // the next line, as the bound.
    EXPECT_FLOATING_POINT_ERROR(CheckArgument(1301, NAN, 0), "floating-point invalid operation");
    EXPECT_FLOATING_POINT_ERROR(CheckArgument(1303, 1, NAN), "floating-point invalid operation");
}

TEST(RaiseArgumentErrorIf, RaisesWithAnEmptyMessage) {
    // There is no bound to name here, hence the empty message. Like CheckArgument, the function
    // returns true when nothing is wrong.
    EXPECT_ARGUMENT_ERROR(RaiseArgumentErrorIf(true, 1362), "");
    EXPECT_TRUE(RaiseArgumentErrorIf(false, 1362));
}

// ---------------------------------------------------------------------------------------------
// The contract every distribution keeps, checked through the base class.

struct Contract {
    // Also the suffix of the generated test names, where GoogleTest accepts only letters, digits
    // and underscores and wants no duplicates. That is why 2.5 is written 2p5 and -1.5 is written
    // m1p5.
    const char* Name;
    Make Create;
    // How many entries of Valid, Lower and Upper count. With 1, the second entries are mere
    // fillers that no test may probe.
    int ParameterCount;
    Extended Valid[2];
    // Both limits are exclusive: a parameter equal to Lower or Upper is refused.
    Extended Lower[2];
    Extended Upper[2];
    bool MeanExists;
    bool VarianceExists;
    Extended SupportLower;
    // False for the gamma with shape 0.5: below shape 1 the density grows without bound toward 0,
    // so the support begins at 0 but leaves 0 itself out.
    bool LowerEndInSupport;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Contract& c) {
    return out << c.Name;
}

// Gives every distribution the same two-argument signature. The branch not taken is never
// instantiated for a given T, so the t distribution is built from its first argument and b is
// ignored. The explicit return type lets both branches convert to the base pointer.
template <class T> Make Maker() {
    return [](Extended a, Extended b) -> std::unique_ptr<tDistribution> {
        if constexpr (std::is_same_v<T, tT_distribution>)
            return std::make_unique<T>(a);
        else
            return std::make_unique<T>(a, b);
    };
}

constexpr Extended kLimit = 2147483647;

// The t and non-central t rows cover the three cases of moments: both exist (nu = 5 and 10), only
// the mean (1.5 and exactly 2), and neither (1 and 0.8). The two gammas lie on either side of
// shape 1.
const Contract kContracts[] = {
    {"Normal_10_4",
     Maker<tNormal_distribution>(),
     2,
     {10, 4},
     {-kLimit, 0},
     {kLimit, kLimit},
     true,
     true,
     -kLimit,
     true},
    {"Gamma_2p5_2",
     Maker<tGamma_distribution>(),
     2,
     {2.5L, 2},
     {0, 0},
     {kLimit, kLimit},
     true,
     true,
     0,
     true},
    {"Gamma_0p5_1",
     Maker<tGamma_distribution>(),
     2,
     {0.5L, 1},
     {0, 0},
     {kLimit, kLimit},
     true,
     true,
     0,
     false},
    {"T_5", Maker<tT_distribution>(), 1, {5, 0}, {0, 0}, {kLimit, 0}, true, true, -kLimit, true},
    {"T_1p5",
     Maker<tT_distribution>(),
     1,
     {1.5L, 0},
     {0, 0},
     {kLimit, 0},
     true,
     false,
     -kLimit,
     true},
    {"T_1", Maker<tT_distribution>(), 1, {1, 0}, {0, 0}, {kLimit, 0}, false, false, -kLimit, true},
    {"NonCentralT_10_1",
     Maker<tNon_central_t_distribution>(),
     2,
     {10, 1},
     {0, -kLimit},
     {kLimit, kLimit},
     true,
     true,
     -kLimit,
     true},
    {"NonCentralT_2_m1p5",
     Maker<tNon_central_t_distribution>(),
     2,
     {2, -1.5L},
     {0, -kLimit},
     {kLimit, kLimit},
     true,
     false,
     -kLimit,
     true},
    {"NonCentralT_0p8_3",
     Maker<tNon_central_t_distribution>(),
     2,
     {0.8L, 3},
     {0, -kLimit},
     {kLimit, kLimit},
     false,
     false,
     -kLimit,
     true},
};

class DistributionContract : public ::testing::TestWithParam<Contract> {
protected:
    // Each call builds a new object owned by the caller, so a test may change its parameters
    // without affecting the others.
    std::unique_ptr<tDistribution> CreateValid() const {
        return GetParam().Create(GetParam().Valid[0], GetParam().Valid[1]);
    }
    // The parameters with parameter i (0-based) replaced by value.
    std::unique_ptr<tDistribution> CreateWith(int i, Extended value) const {
        // A copy, because the row returned by GetParam is shared by all tests of this
        // distribution.
        Extended p[2] = {GetParam().Valid[0], GetParam().Valid[1]};
        p[i] = value;
        return GetParam().Create(p[0], p[1]);
    }
};

TEST_P(DistributionContract, BothLimitsOfEveryParameterAreExclusive) {
    const Contract& c = GetParam();
    // Stopping at ParameterCount matters for the t rows: their second argument is dropped by
    // Maker, so no value of it could raise the expected error.
    for (int i = 0; i < c.ParameterCount; ++i) {
        SCOPED_TRACE("parameter " + std::to_string(i + 1));
        EXPECT_ARGUMENT_ERROR(CreateWith(i, c.Lower[i]), BoundText(c.Lower[i]));
        EXPECT_ARGUMENT_ERROR(CreateWith(i, c.Upper[i]), BoundText(c.Upper[i]));
        // Well past the limit the message still names the limit: 2148483647 is refused with
        // "2147483647".
        EXPECT_ARGUMENT_ERROR(CreateWith(i, c.Upper[i] + 1e6L), BoundText(c.Upper[i]));
        // (Not much closer to 0: ln Gamma forms x - 1 + 1, which loses a shape below about 1e-19.)
        const Extended hairAboveLower = c.Lower[i] == 0 ? 1e-9L : c.Lower[i] + 1e-3L;
        // Just inside the limits construction must succeed. Near 2^31 neighbouring extended values
        // are about 1.2e-10 apart, so an offset of 1e-3 is not rounded away.
        EXPECT_NO_THROW(CreateWith(i, hairAboveLower));
        EXPECT_NO_THROW(CreateWith(i, c.Upper[i] - 1e-3L));
    }
}

TEST_P(DistributionContract, ARefusedSetParametersStoresTheValuesButKeepsTheRest) {
    const Contract& c = GetParam();
    auto d = CreateValid();
    const Extended cdfBefore = d->Cdf(1.25L);
    const Extended lowerBefore = d->SupportLower;
    // The first parameter is put on its excluded lower limit, while the second stays valid and the
    // third gets a recognisable 7.
    EXPECT_ARGUMENT_ERROR(d->SetParameters(c.Lower[0], c.Valid[1], 7), BoundText(c.Lower[0]));
    EXPECT_EQ(d->Parameters[0].Value, c.Lower[0]);
    // The error concerns the first parameter, yet the third has arrived: all values are stored
    // before the check throws.
    EXPECT_EQ(d->Parameters[2].Value, 7);
    EXPECT_EQ(d->SupportLower, lowerBefore);
    EXPECT_EQ(d->SupportUpper, kLimit);
    // Cdf works from what the last accepted call set up, so the refused value in Parameters must
    // not leak into its result.
    EXPECT_EQ(d->Cdf(1.25L), cdfBefore);
}

TEST_P(DistributionContract, TheThirdParameterIsStoredAndNeverTested) {
    const Contract& c = GetParam();
    auto d = CreateValid();
    for (const Extended p3 : {-5.0L, 1e30L, -1e30L}) {
        EXPECT_TRUE(d->SetParameters(c.Valid[0], c.Valid[1], p3));
        EXPECT_EQ(d->Parameters[2].Value, p3);
    }
}

TEST_P(DistributionContract, QuantileAnswersTheEndsOfTheProbabilityScaleWithTheSupport) {
    const Contract& c = GetParam();
    auto d = CreateValid();
    EXPECT_EQ(d->SupportLower, c.SupportLower);
    EXPECT_EQ(d->SupportUpper, kLimit);
    EXPECT_EQ(d->Quantile(0), c.SupportLower);
    // 4e-12 is within the 5e-12 of ApproxEqual and counts as 0; likewise 1 - 4e-12 counts as 1
    // below.
    EXPECT_EQ(d->Quantile(4e-12L), c.SupportLower);
    EXPECT_EQ(d->Quantile(1), kLimit);
    EXPECT_EQ(d->Quantile(1 - 4e-12L), kLimit);
    EXPECT_ARGUMENT_ERROR(d->Quantile(-0.1L), "0");
    EXPECT_ARGUMENT_ERROR(d->Quantile(1.1L), "1");
    // This is far closer to 0 than the tolerance, but negative. The range check therefore has to
    // come before the rounding to the ends of the scale.
    EXPECT_ARGUMENT_ERROR(d->Quantile(-1e-300L), "0");
}

TEST_P(DistributionContract, QuantileInvertsCdf) {
    auto d = CreateValid();
    for (const Extended p : {0.001L, 0.025L, 0.3L, 0.5L, 0.9L, 0.999L}) {
        const Extended x = d->Quantile(p);
        // Compared as probabilities, not as positions, so one tolerance serves every row,
        // including the heavy tails of T_1, whose quantiles spread widely.
        EXPECT_TRUE(Near(d->Cdf(x), p, 1e-10L)) << "p = " << static_cast<double>(p);
    }
}

TEST_P(DistributionContract, MomentsExistAsTheDistributionHasThem) {
    const Contract& c = GetParam();
    auto d = CreateValid();
    EXPECT_EQ(d->MeanExists(), c.MeanExists);
    EXPECT_EQ(d->VarianceExists(), c.VarianceExists);
    if (c.VarianceExists)
        EXPECT_EQ(d->StdDev(), std::sqrt(d->Variance()));
    else
        EXPECT_ARGUMENT_ERROR(d->StdDev(), "");
}

TEST_P(DistributionContract, BaseOperationsRespectTheSupport) {
    const Contract& c = GetParam();
    auto d = CreateValid();
    EXPECT_TRUE(d->InSupport(kLimit));
    // The one point where the rows differ; the upper end just above belongs to every support.
    EXPECT_EQ(d->InSupport(c.SupportLower), c.LowerEndInSupport);
    EXPECT_FALSE(d->InSupport(3e9L));
    EXPECT_FALSE(d->InSupport(c.SupportLower - 1));
    EXPECT_EQ(d->Cdf(c.SupportLower - 1), 0);
    EXPECT_EQ(d->Cdf(-3e9L), 0);
    EXPECT_EQ(d->Cdf(3e9L), 1);
    EXPECT_EQ(d->Density(3e9L), 0);
    EXPECT_EQ(d->Density(-3e9L), 0);
    EXPECT_EQ(d->PointProbability(1), 0);
    // A reversed interval is empty and gives 0, not the negative difference of the two Cdf values.
    EXPECT_EQ(d->IntervalProbability(2, 1), 0);
    // An upper end beyond the support contributes a Cdf of 1, so the upper tail remains.
    EXPECT_TRUE(Near(d->IntervalProbability(0.5L, 3e9L), 1 - d->Cdf(0.5L), 1e-15L));
    EXPECT_TRUE(Near(d->IntervalProbability(0.5L, 2), d->Cdf(2) - d->Cdf(0.5L), 1e-15L));
}

// The lambda turns each row's Name into the last part of the test name, so a failure reads as,
// say, QuantileInvertsCdf/T_5 instead of a bare index.
INSTANTIATE_TEST_SUITE_P(AllDistributions, DistributionContract, ::testing::ValuesIn(kContracts),
                         [](const auto& test) { return std::string(test.param.Name); });

// A parameter that must be a whole number has its lower limit enforced like any other.
class WholeNumberDistribution final : public tContinuous_distribution {
public:
    explicit WholeNumberDistribution(Extended n) {
        ParameterCount = 1;
        // The limits and the whole-number flag must be described before SetParameters, which tests
        // n against them.
        DescribeParameter(1, 0, 100, true);
        SetParameters(n, 0, 0);
    }
    // A uniform distribution on 0..1 that ignores n; it is there to make the class concrete.
    Extended Cdf(Extended x) const override { return x < 0 ? 0 : (x > 1 ? 1 : x); }
    Extended Density(Extended x) const override { return x < 0 || x > 1 ? 0 : 1; }
    Extended Mean() const override { return 0.5L; }
    Extended Variance() const override { return 1.0L / 12; }
};

TEST(IntegerOnlyParameter, MustBeWholeAndStrictlyInsideBothLimits) {
    EXPECT_ARGUMENT_ERROR(WholeNumberDistribution(0), "0");
    EXPECT_ARGUMENT_ERROR(WholeNumberDistribution(-1), "0");
    EXPECT_ARGUMENT_ERROR(WholeNumberDistribution(100), "100");
    // 3.5 lies inside both limits and fails only the whole-number test, which has no bound to
    // report.
    EXPECT_ARGUMENT_ERROR(WholeNumberDistribution(3.5L), "");
    EXPECT_NO_THROW(WholeNumberDistribution(3 + 1e-13L));
    EXPECT_NO_THROW(WholeNumberDistribution(99));
}

// ---------------------------------------------------------------------------------------------
// The quantile search

TEST(QuantileSearch, StandardNormalAgainstBoost) {
    tNormal_distribution normal(0, 1);
    const boost::math::normal_distribution<long double> reference(0, 1);
    EXPECT_LT(std::fabs(normal.Quantile(0.5L)), 5e-12L);
    for (const Extended p : {0.975L, 0.025L, 0.001L, 1e-6L, 0.999999L})
        EXPECT_TRUE(Near(normal.Quantile(p), quantile(reference, p), 1e-10L)) << p;
}

TEST(QuantileSearch, WithoutMomentsItStartsFromTheMiddleOfTheSupport) {
    // Cauchy: the bracket -8..8 around 0 takes one step up for p = 0.99.
    tT_distribution cauchy(1);
    // The closed form is tan(pi (p - 1/2)). For p = 0.99 this is about 31.8, outside the first
    // bracket; for p = 0.3 it is about -0.73, inside it.
    EXPECT_TRUE(
        Near(cauchy.Quantile(0.99L), std::tan(std::numbers::pi_v<Extended> * 0.49L), 1e-9L));
    EXPECT_TRUE(Near(cauchy.Quantile(0.3L), std::tan(std::numbers::pi_v<Extended> * -0.2L), 1e-9L));
}

TEST(QuantileSearch, AQuantileBeyondTheSupportIsTheEndOfTheSupport) {
    // The Cauchy quantiles for p within 1e-10 of 0 or 1 lie near -+3.2e9, outside the support.
    tT_distribution cauchy(1);
    // The true quantile is about 1/(pi 1e-10) = 3.18e9. Since 1e-10 is larger than the tolerance
    // around 1, the answer comes from the search and not from the shortcut for p = 1.
    EXPECT_EQ(cauchy.Quantile(1 - 1e-10L), kLimit);
    EXPECT_EQ(cauchy.Quantile(1e-10L), -kLimit);
}

TEST(QuantileSearch, AnAnswerBelowTheStartingBracketIsFoundByTheDownwardExpansion) {
    tNormal_distribution normal(0, 1);
    const boost::math::normal_distribution<long double> reference(0, 1);
    // The answer is near -6.0, while the bracket of mean +- 2 sd starts at -2. For t(3) below, it
    // starts at about -3.5 and the answer is near -103.
    EXPECT_TRUE(Near(normal.Quantile(1e-9L), quantile(reference, 1e-9L), 1e-10L));
    tT_distribution t(3);
    const boost::math::students_t_distribution<long double> referenceT(3);
    EXPECT_TRUE(Near(t.Quantile(1e-6L), quantile(referenceT, 1e-6L), 1e-9L));
}

// Regression: the bracket mean +- 2 sd was cut at the upper end of the support (m + w above
// 2147483647), so the width test skipped the downward expansion and the search ended near m - w.
TEST(QuantileSearch, normal_mean2147483000_cutAtTheUpperEnd_p0p01) {
    // The second argument is the variance, so sd = 1000 and the upper end 2147485000 is cut to
    // 2147483647. The 0.01 quantile, about 2147480674, lies below the lower end 2147481000 and
    // needs the downward expansion.
    tNormal_distribution normal(2147483000, 1e6L);
    const boost::math::normal_distribution<long double> reference(2147483000, 1000);
    EXPECT_TRUE(Near(normal.Quantile(0.01L), quantile(reference, 0.01L), 1e-15L));
}

// Regression: at a mean of 2e9 the ends m +- w round to a width that differs from 2w by more than
// 5e-12, so the width test skipped the downward expansion although nothing had moved.
TEST(QuantileSearch, normal_mean2e9_widthTestMissedByRounding_p0p01) {
    // Here sd is about 44721 and both ends are well inside the support, so nothing is cut. The
    // 0.01 quantile is some 104000 below the mean, beyond the 89443 of the bracket. Extended
    // values are about 1.2e-10 apart at this size, far coarser than 5e-12.
    tNormal_distribution normal(2e9L, 2e9L);
    const boost::math::normal_distribution<long double> reference(2e9L, std::sqrt(2e9L));
    EXPECT_TRUE(Near(normal.Quantile(0.01L), quantile(reference, 0.01L), 1e-15L));
    EXPECT_TRUE(Near(normal.Quantile(0.99L), quantile(reference, 0.99L), 1e-15L));
}

// A distribution whose Cdf never reaches p and whose Newton steps creep by 1e-11: without a bound
// the refinement would take some 1e11 steps.
class CreepingDistribution final : public tContinuous_distribution {
public:
    CreepingDistribution() { SetParameters(0, 0, 0); }
    // The jump at 1 lies inside the bracket -2..2 and skips 0.5, so the search has a valid bracket
    // but no point to converge to.
    Extended Cdf(Extended x) const override { return x < 1 ? 0.25L : 0.75L; }
    // Left of the jump the Newton step for p = 0.5 is (0.5 - 0.25) / 2.5e10 = 1e-11.
    Extended Density(Extended) const override { return 2.5e10L; }
    Extended Mean() const override { return 0; }
    Extended Variance() const override { return 1; }
};

// A distribution whose bracket cannot widen (no spread) while its Cdf stays below p.
class DegenerateDistribution final : public tContinuous_distribution {
public:
    DegenerateDistribution() { SetParameters(0, 0, 0); }
    // For p = 0.5 this asks for a higher upper end every time, but with a variance of 0 the width
    // is 0 and the end stays where it is.
    Extended Cdf(Extended) const override { return 0.25L; }
    Extended Density(Extended) const override { return 0; }
    Extended Mean() const override { return 0; }
    Extended Variance() const override { return 0; }
};

TEST(QuantileSearch, StopsWithAnErrorInsteadOfSearchingForever) {
    EXPECT_THROW(CreepingDistribution().Quantile(0.5L), EConvergenceError);
    EXPECT_THROW(DegenerateDistribution().Quantile(0.5L), EConvergenceError);
}

TEST(QuantileSearch, ANaNProbabilityIsAnInvalidOperation) {
    tNormal_distribution normal(0, 1);
    EXPECT_FLOATING_POINT_ERROR(normal.Quantile(NAN), "floating-point invalid operation");
}

} // namespace
