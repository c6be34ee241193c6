// SPDX-License-Identifier: GPL-3.0-or-later
// The fast limit search against the step-by-step reference: the same extended value bit for bit,
// the same bracket and numbers of probes, the same error with the same message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "distrib/ChiMixtureT.h"
#include "distrib/DistributionErrors.h"
#include "distrib/NonCentralTDistribution.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/BracketAndBisect.h"
#include "gapscore_Form/Analysis/NoncentralityErrorBudget.h"
#include "gapscore_Form/Analysis/NoncentralitySearchObserver.h"

namespace {

struct Outcome {
    bool failed = false;
    std::string errorType, message;
    Extended delta = 0;
    NoncentralitySearchTrace trace;
};

template <typename Search> Outcome Run(Search search) {
    Outcome outcome;
    try {
        outcome.delta = search(outcome.trace);
    } catch (const std::exception& error) {
        outcome.failed = true;
        outcome.errorType = typeid(error).name();
        outcome.message = error.what();
    }
    return outcome;
}

std::string Describe(Extended df, Extended target, Extended p) {
    std::ostringstream text;
    text << std::setprecision(21) << "df " << df << ", target " << target << ", p " << p;
    return text.str();
}

// Both searches on one case: without the printed text (no exception allowed) the values must be
// identical; with it (as Compute calls it) identical, or else printed identically.
void ExpectSameSearch(Extended df, Extended target, Extended p) {
    const std::string name = Describe(df, target, p);
    const Outcome reference = Run([&](NoncentralitySearchTrace& trace) {
        return FindNoncentralityStepByStep(df, target, p, &trace);
    });
    const Outcome fast = Run(
        [&](NoncentralitySearchTrace& trace) { return FindNoncentrality(df, target, p, &trace); });
    ASSERT_EQ(fast.failed, reference.failed) << name << ": " << reference.message << fast.message;
    if (reference.failed) {
        EXPECT_EQ(fast.errorType, reference.errorType) << name;
        EXPECT_EQ(fast.message, reference.message) << name;
        return;
    }
    EXPECT_EQ(fast.delta, reference.delta)
        << std::setprecision(21) << name << ": " << fast.delta << " against " << reference.delta;
    EXPECT_EQ(fast.trace.bracketLower, reference.trace.bracketLower) << name;
    EXPECT_EQ(fast.trace.bracketUpper, reference.trace.bracketUpper) << name;
    EXPECT_EQ(fast.trace.bracketProbes, reference.trace.bracketProbes) << name;
    EXPECT_EQ(fast.trace.bisectionSteps, reference.trace.bisectionSteps) << name;

    const Extended rootN = std::sqrt(df + 1);
    const Outcome asComputed = Run([&](NoncentralitySearchTrace& trace) {
        return FindNoncentrality(df, target, p, &trace,
                                 [rootN](Extended delta) { return PrintedLimit(delta, rootN); });
    });
    ASSERT_FALSE(asComputed.failed) << name;
    if (asComputed.delta != reference.delta) {
        EXPECT_EQ(PrintedLimit(asComputed.delta, rootN), PrintedLimit(reference.delta, rootN))
            << name;
    }
}

Extended QuantileAt(Extended df, Extended delta, Extended p) {
    tNon_central_t_distribution distribution(df, delta);
    return distribution.Quantile(p);
}

// The worked example's target c = -sqrt(30)·1.6/sqrt(0.8).
const Extended WorkedTarget = -9.797958971132712L;

} // namespace

TEST(NoncentralityFastSearch, MatchesTheReferenceOnTheCasesThatMatter) {
    const Extended ps[] = {0.975L, 0.025L};
    for (const Extended p : ps) {
        // The worked example, and equal z scores.
        ExpectSameSearch(29, WorkedTarget, p);
        ExpectSameSearch(29, 0, p);
        // A target exactly equal to Q(1): the bracket [-1, 1], whose first midpoint is δ = 0
        // (the central t; above 1000 degrees of freedom the normal).
        ExpectSameSearch(29, QuantileAt(29, 1, p), p);
        ExpectSameSearch(4999, QuantileAt(4999, 1, p), p);
        // Between Q(1) and Q(2): one upward doubling.
        ExpectSameSearch(29, (QuantileAt(29, 1, p) + QuantileAt(29, 2, p)) / 2, p);
        // Between Q(-1) and Q(1), where bisection probes δ = 0 first.
        ExpectSameSearch(29, (QuantileAt(29, -1, p) + QuantileAt(29, 1, p)) / 2, p);
        ExpectSameSearch(1999, (QuantileAt(1999, -1, p) + QuantileAt(1999, 1, p)) / 2, p);
        // Tiny and huge discrepancies.
        ExpectSameSearch(29, -1e-12L, p);
        ExpectSameSearch(29, -1e-3L, p);
        ExpectSameSearch(29, -1000, p);
        ExpectSameSearch(299, -3000, p);
        // n = 3, and large n (the benchmark's case at n = 999999: |zX - zY| = 2, r = 0.6).
        ExpectSameSearch(2, WorkedTarget, p);
        ExpectSameSearch(2, -0.5L, p);
        ExpectSameSearch(2, -300, p);
        ExpectSameSearch(999998, -std::sqrt(999999.0L) * (2 / std::sqrt(0.8L)), p);
        ExpectSameSearch(999998, -3, p);
    }
    // Targets whose downward doubling reaches δ = -65536, where the distribution refuses the
    // non-centrality: the same error, with the same message, from both.
    ExpectSameSearch(2, -200000, 0.975L);
    ExpectSameSearch(1999, -200000, 0.025L);
}

// Targets whose 0.975 root lies a few units beyond the domain end, -32768: too close for the
// Chernoff bound, so the chi-mixture distribution function decides that the reference's doubling
// goes on to -65536 and its bound error, without the module's Cdf at λ ≈ 5.4e8 (40-70 ms each).
// The same error, with the same message, as the reference; no root Cdf, one bound decision. The
// target is placed by the batch's non-centrality search (root ≈ κc): only where the case lies,
// not what it must give.
TEST(NoncentralityFastSearch, RootsJustBeyondTheDomainEndEndInTheReferencesBoundError) {
    struct Case {
        Extended df;
        Extended unitsBeyond; // how far beyond -32768 the root lies
    };
    for (const Case& c : {Case{2, 3}, Case{7, 2}, Case{7, 4}, Case{29, 2}, Case{299, 1},
                          Case{2999, 0.5L}, Case{99999, 0.2L}}) {
        const Extended kappa = NonCentralityForCdf(-20000, c.df, 0.975L) / -20000;
        const Extended target = -(DomainEnd + c.unitsBeyond) / kappa;
        ASSERT_LT(NonCentralityForCdf(target, c.df, 0.975L), -DomainEnd) << c.df;
        ExpectSameSearch(c.df, target, 0.975L);
        NoncentralitySearchCounts counts;
        EXPECT_THROW(FindNoncentrality(c.df, target, 0.975L, nullptr, nullptr, &counts),
                     EArgumentError);
        EXPECT_EQ(counts.rootCdfCalls, 0) << Describe(c.df, target, 0.975L);
        EXPECT_GE(counts.boundDecisions, 1) << Describe(c.df, target, 0.975L);
        EXPECT_EQ(counts.probesByQuantile, 1) << Describe(c.df, target, 0.975L); // at -65536
    }
}

// Worksheet inputs (fields of at most six characters) whose 0.975 root lies just beyond -32768,
// by 1.4e-8 to 8.9e-8 in probability (the chi mixture's F at the target there below p by that):
// inside the module's rounding bound of 1e-8, but outside its allowance at the domain end, which
// is in proportion to 1 - F. They used to need the reference's own quantile at λ ≈ 5.4e8 (2 s).
// With a seeded pair of the same family at other degrees of freedom, placed 2e-8 to 1e-7 below p
// by bisection on the chi mixture (only where the case lies, not what it must give): the same
// error as the reference's, with no Cdf of the module at all.
TEST(NoncentralityFastSearch, RootsWithinTheRoundingBoundOfTheDomainEndEndInTheBoundError) {
    struct Case {
        Extended df, target;
    };
    std::vector<Case> cases = {{8, -22133.38239826338},    // 0 7 0 1 -.5 9 89451 0
                               {10, -22895.560969214097},  // 0 1 0 1 0 11 9762.7 0
                               {10, -22895.560969214093}}; // 0 .1 0 1 0 11 976.27 0
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 2; ++i) {
        const Extended df = std::round(std::exp(std::log(3.0) + unit(random) * std::log(3e4)));
        const Extended below = 2e-8L + unit(random) * 8e-8L;
        const Extended kappa = NonCentralityForCdf(-20000, df, 0.975L) / -20000;
        Extended lo = -(DomainEnd + 5) / kappa, hi = -(DomainEnd - 5) / kappa;
        for (int step = 0; step < 100; ++step) {
            const Extended mid = (lo + hi) / 2;
            (NonCentralTLowerCdf(mid, df, -DomainEnd).cdf < 0.975L - below ? lo : hi) = mid;
        }
        cases.push_back({df, static_cast<double>(lo)});
    }
    for (const Case& c : cases) {
        const Extended F = NonCentralTLowerCdf(c.target, c.df, -DomainEnd).cdf;
        ASSERT_LT(F, 0.975L - ModuleCdfAllowanceAtLowerEnd(c.df, F))
            << Describe(c.df, c.target, 0.975L);
        ASSERT_GT(F, 0.975L - 1e-7L) << Describe(c.df, c.target, 0.975L);
        ExpectSameSearch(c.df, c.target, 0.975L);
        NoncentralitySearchCounts counts;
        EXPECT_THROW(FindNoncentrality(c.df, c.target, 0.975L, nullptr, nullptr, &counts),
                     EArgumentError);
        EXPECT_EQ(counts.rootCdfCalls, 0) << Describe(c.df, c.target, 0.975L);
        EXPECT_EQ(counts.probesByOneCdf, 0) << Describe(c.df, c.target, 0.975L);
        EXPECT_EQ(counts.probesByQuantile, 1) << Describe(c.df, c.target, 0.975L); // at -65536
    }
}

// The other side of the same edge: roots just inside -32768 (F at the target 2e-8 to 1e-7 above
// p, placed by bisection on the chi mixture), where the report prints limits. As Compute searches
// (with the printed text), the probe at -32768 is decided by the chi mixture against the module's
// allowance, never by the printed text (whose other outcome there would be the bound error, not a
// nearby value): its answer is that of the reference's own quantile there (2 s each; not the
// reference's whole search, some 35 such quantiles), and the search gives limits with no real
// quantile at all.
TEST(NoncentralityFastSearch, RootsJustInsideTheDomainEndAreDecidedThereAsTheReferenceDecides) {
    for (const Extended df : {8.0L, 10.0L}) {
        const Extended p = 0.975L;
        Extended lo = -(DomainEnd + 5) / (NonCentralityForCdf(-20000, df, p) / -20000);
        Extended hi = lo + 10;
        for (int step = 0; step < 100; ++step) {
            const Extended mid = (lo + hi) / 2;
            (NonCentralTLowerCdf(mid, df, -DomainEnd).cdf < p + 5e-8L ? lo : hi) = mid;
        }
        const auto target = static_cast<double>(hi);
        const std::string name = Describe(df, target, p);
        EXPECT_LT(QuantileAt(df, -DomainEnd, p), target) << name;
        const Extended rootN = std::sqrt(df + 1);
        NoncentralitySearchCounts counts;
        const Extended delta = FindNoncentrality(
            df, target, p, nullptr, [rootN](Extended d) { return PrintedLimit(d, rootN); },
            &counts);
        EXPECT_GT(delta, -DomainEnd) << name;
        EXPECT_GE(counts.boundDecisions, 1) << name;
        EXPECT_EQ(counts.probesByQuantile, 0) << name;
        EXPECT_EQ(counts.rootCdfCalls, 0) << name;
    }
}

// Roots within 1e-9 to 1e-8 in probability of -32768 (the chi mixture's F at the target that
// close to p): inside the module's allowance at the domain end, where the reference's own
// quantile there (some 30 module Cdfs at λ ≈ 5.4e8, 1.4 s) used to decide. One module Cdf decides
// them now, against its jitter along x. Two worksheet inputs (one refused, one with limits) and a
// seeded set on both sides of p at other degrees of freedom, placed by bisection on the chi
// mixture (only where the case lies, not what it must give): the answer at the domain end is that
// of the reference's quantile there, with no real quantile; the refused worksheet input ends in
// the reference's own error (the reference's whole search, some seconds, for that one only).
TEST(NoncentralityFastSearch, RootsInsideTheAllowanceAtTheDomainEndAreDecidedByOneModuleCdf) {
    struct Case {
        Extended df, target, p;
    };
    std::vector<Case> cases = {{8, -22133.3763614003291877L, 0.975L},  // 0 6.5498 0 1 -.5 9 83698 0
                               {8, -22133.3759174055157928L, 0.975L}}; // 0 6.5516 0 1 -.5 9 83721 0
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 2; ++i) {
        const Extended df = std::round(std::exp(std::log(3.0) + unit(random) * std::log(3e5)));
        const Extended p = i == 0 ? 0.975L : 0.025L;
        const Extended off = (i % 2 == 0 ? 1 : -1) * (1e-9L + unit(random) * 9e-9L);
        const Extended kappa = NonCentralityForCdf(-20000, df, p) / -20000;
        Extended lo = -(DomainEnd + 5) / kappa, hi = -(DomainEnd - 5) / kappa;
        for (int step = 0; step < 100; ++step) {
            const Extended mid = (lo + hi) / 2;
            (NonCentralTLowerCdf(mid, df, -DomainEnd).cdf < p + off ? lo : hi) = mid;
        }
        cases.push_back({df, static_cast<double>(lo), p});
    }
    for (const Case& c : cases) {
        const std::string name = Describe(c.df, c.target, c.p);
        const Extended F = NonCentralTLowerCdf(c.target, c.df, -DomainEnd).cdf;
        ASSERT_LT(std::fabs(F - c.p), ModuleCdfAllowanceAtLowerEnd(c.df, F)) << name;
        const bool refused = QuantileAt(c.df, -DomainEnd, c.p) > c.target;
        const Extended rootN = std::sqrt(c.df + 1);
        NoncentralitySearchCounts counts;
        if (refused) {
            EXPECT_THROW(FindNoncentrality(
                             c.df, c.target, c.p, nullptr,
                             [rootN](Extended d) { return PrintedLimit(d, rootN); }, &counts),
                         EArgumentError)
                << name;
            EXPECT_EQ(counts.probesByQuantile, 1) << name; // at -65536
            if (&c == &cases.front())
                ExpectSameSearch(c.df, c.target, c.p);
        } else {
            const Extended delta = FindNoncentrality(
                c.df, c.target, c.p, nullptr,
                [rootN](Extended d) { return PrintedLimit(d, rootN); }, &counts);
            EXPECT_GT(delta, -DomainEnd) << name;
            EXPECT_EQ(counts.probesByQuantile, 0) << name;
        }
        EXPECT_GE(counts.boundDecisions, 1) << name;
    }
}

// What the decision at the domain end relies on: at δ = -32768 the module's Cdf lies within its
// allowance there (checked to a tenth of it) of the chi-mixture distribution function, where the
// root lies within a few units of the domain end. The two are independent algorithms (a series
// in incomplete beta functions against a quadrature over the chi variable); a seeded table of
// degrees of freedom from 2 to 999998, for roots of 0.975 (F near 0.975, where the allowance is
// some 1e-8) and of 0.025 (some 4e-7).
TEST(NoncentralityFastSearch, ModuleCdfAtTheDomainEndIsWithinItsAllowance) {
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
        const Extended df = std::round(std::exp(std::log(2.0) + unit(random) * std::log(5e5)));
        const Extended p = i % 2 == 0 ? 0.975L : 0.025L;
        const Extended kappa = NonCentralityForCdf(-20000, df, p) / -20000;
        const Extended target = -(DomainEnd + 10 * (unit(random) - 0.5)) / kappa;
        const tNon_central_t_distribution module(df, -DomainEnd);
        const Extended F = NonCentralTLowerCdf(target, df, -DomainEnd).cdf;
        const Extended difference = module.Cdf(target) - F;
        EXPECT_LT(std::fabs(difference), ModuleCdfAllowanceAtLowerEnd(df, F) / 10)
            << Describe(df, target, p);
    }
}

namespace {

// One row of a random table: n log-uniform over 3..999999, r uniform over -0.99..0.999, |c|
// log-uniform over minAbsC..maxAbsC, c formed as Compute forms it (from the discrepancy
// |c|·k/sqrt(n), k = sqrt(2 - 2r)).
struct RandomRow {
    std::int32_t n = 0;
    double c = 0;
};

RandomRow DrawRow(std::mt19937_64& random, double minAbsC, double maxAbsC) {
    std::uniform_real_distribution<double> unit(0, 1);
    RandomRow row;
    row.n = static_cast<std::int32_t>(
        std::lround(std::exp(std::log(3.0) + unit(random) * std::log(999999.0 / 3.0))));
    const double r = -0.99 + unit(random) * 1.989;
    const double k = static_cast<double>(std::sqrt(2 - 2 * static_cast<Extended>(r)));
    const double absC = std::exp(std::log(minAbsC) + unit(random) * std::log(maxAbsC / minAbsC));
    const double discrepancy = absC * k / std::sqrt(static_cast<double>(row.n));
    row.c = static_cast<double>(
        -(std::sqrt(static_cast<Extended>(row.n)) * (static_cast<Extended>(discrepancy) / k)));
    return row;
}

} // namespace

// A seeded random table across the ordinary range, |c| from 1e-3 to 60, where the reference
// takes milliseconds per search: 2400 searches in some seconds.
TEST(NoncentralityFastSearch, MatchesTheReferenceOnARandomTable) {
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 1200; ++i) {
        const RandomRow row = DrawRow(random, 1e-3, 60);
        ExpectSameSearch(row.n - 1, row.c, 0.975L);
        ExpectSameSearch(row.n - 1, row.c, 0.025L);
        if (HasFailure())
            break;
    }
}

// The same beyond it, |c| from 60 to 6000. The cost of both searches grows about as c² (CPU
// time per row, both limits, measured: 0.03 s at |c| = 140, 1 s at 3000, 9 to 11 s at 10000,
// 6 to 80 s at 30000, where each quantile of the reference sums some 300000 series terms many
// times), so the rows thin out band by band, log-uniform in |c| within each: some 8 s of CPU
// time in all. The band from 6000 to 30000 has a test of its own below; the verification program
// (bench/analysis/NoncentralityVerify.cpp) runs more such rows by hand, and the tests above
// compare the searches at the domain end, where both must raise the bound error alike.
namespace {

struct RandomBand {
    double minAbsC, maxAbsC;
    int rows;
};

void ExpectSameSearchesOnBands(std::uint64_t seed, std::initializer_list<RandomBand> bands) {
    std::mt19937_64 random(seed);
    for (const RandomBand& band : bands) {
        for (int i = 0; i < band.rows; ++i) {
            const RandomRow row = DrawRow(random, band.minAbsC, band.maxAbsC);
            ExpectSameSearch(row.n - 1, row.c, 0.975L);
            ExpectSameSearch(row.n - 1, row.c, 0.025L);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace

TEST(NoncentralityFastSearch, MatchesTheReferenceOnAWideRandomTable) {
    ExpectSameSearchesOnBands(20261218, {{60, 600, 24}, {600, 6000, 8}});
}

// Up to |c| = 30000, the far end of the range the report computes (its bound lies at
// |δ| = 32768): a few rows only, since the reference's searches there take from some seconds to
// over a minute of CPU time each.
TEST(NoncentralityFastSearch, MatchesTheReferenceUpToThirtyThousand) {
    ExpectSameSearchesOnBands(20261219, {{6000, 30000, 3}});
}

// What deciding by one module Cdf at the domain end relies on: along x, at δ = -32768, the module's
// Cdf departs from a straight line (its smooth part, over a stretch this short) by less than the
// counted jitter, well inside the threshold (a tenth of which is the counted jitter and the
// tolerances). Near the 0.975 and 0.025 roots, at degrees of freedom from 8 to 999998.
TEST(NoncentralityFastSearch, ModuleCdfAlongXAtTheDomainEndStaysWithinItsJitter) {
    struct Case {
        Extended df, p;
    };
    for (const Case& c : {Case{8, 0.975L}, Case{299, 0.025L}, Case{999998, 0.975L}}) {
        const Extended kappa = NonCentralityForCdf(-20000, c.df, c.p) / -20000;
        const Extended target = -DomainEnd / kappa;
        const tNon_central_t_distribution module(c.df, -DomainEnd);
        // A stretch over which F moves by some 1e-10: x moves by that over the density.
        const Extended step = 1e-11L / module.Density(target);
        constexpr int Points = 9;
        Extended xs[Points], Fs[Points];
        Extended sx = 0, sF = 0;
        for (int i = 0; i < Points; ++i) {
            xs[i] = (i - Points / 2) * step;
            Fs[i] = module.Cdf(target + xs[i]);
            sx += xs[i];
            sF += Fs[i];
        }
        const Extended mx = sx / Points, mF = sF / Points;
        Extended sxx = 0, sxF = 0;
        for (int i = 0; i < Points; ++i) {
            sxx += (xs[i] - mx) * (xs[i] - mx);
            sxF += (xs[i] - mx) * (Fs[i] - mF);
        }
        const Extended slope = sxF / sxx;
        Extended worst = 0;
        for (int i = 0; i < Points; ++i)
            worst = std::max(worst, std::fabs(Fs[i] - (mF + slope * (xs[i] - mx))));
        EXPECT_LT(worst, OneCdfThresholdAtLowerEnd(c.df, target) / 10)
            << Describe(c.df, target, c.p);
    }
}
