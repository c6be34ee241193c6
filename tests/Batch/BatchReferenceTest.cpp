// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's columns and the routines behind them against reference values computed with mpmath
// at 45 digits and more (batch_reference.csv, made by make_batch_reference.py), and Student's t
// tail against Boost.Math far beyond where the worksheet's series stops.
#include <gtest/gtest.h>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Batch/BatchAnalysis.h"
#include "distrib/ChiMixtureT.h"
#include "distrib/StandardNormal.h"

namespace {

constexpr const char* ColumnNames[8] = {"z_x",          "z_y",     "t",        "p_one_tailed",
                                        "p_two_tailed", "percent", "lower_95", "upper_95"};

struct ReferenceRow {
    std::array<std::string, 8> inputs;
    std::array<long double, 8> columns{};
    long double deltaLower = 0, deltaUpper = 0;
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');)
        cells.push_back(cell);
    return cells;
}

const std::vector<ReferenceRow>& ReferenceRows() {
    static const std::vector<ReferenceRow> rows = [] {
        std::vector<ReferenceRow> result;
        std::ifstream file(GAPSCORE_BATCH_REFERENCE);
        bool header = true;
        for (std::string line; std::getline(file, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            if (header) {
                header = false;
                continue;
            }
            const auto cells = Split(line);
            if (cells.size() != 18)
                continue;
            ReferenceRow row;
            for (std::size_t i = 0; i < 8; ++i) {
                row.inputs[i] = cells[i];
                row.columns[i] = std::strtold(cells[8 + i].c_str(), nullptr);
            }
            row.deltaLower = std::strtold(cells[16].c_str(), nullptr);
            row.deltaUpper = std::strtold(cells[17].c_str(), nullptr);
            result.push_back(row);
        }
        return result;
    }();
    return rows;
}

long double RelativeError(long double value, long double expected) {
    return expected == 0 ? std::fabs(value) : std::fabs(value / expected - 1);
}

// |c| = sqrt(n) |zX - zY| / sqrt(2 - 2r), the limits' target.
long double Target(const ReferenceRow& row) {
    const long double n = std::stold(row.inputs[5]);
    return std::sqrt(n) * std::fabs(row.columns[0] - row.columns[1]) /
           std::sqrt(2 - 2 * std::stold(row.inputs[4]));
}

} // namespace

TEST(BatchReference, TableHasRowsOfEveryKind) {
    const auto& rows = ReferenceRows();
    ASSERT_GE(rows.size(), 20u) << GAPSCORE_BATCH_REFERENCE;
    bool beyondBound = false, smallSample = false, largeSample = false;
    for (const auto& row : rows) {
        beyondBound |= Target(row) > 32768;
        smallSample |= row.inputs[5] == "3";
        largeSample |= std::stold(row.inputs[5]) >= 1e6;
    }
    EXPECT_TRUE(beyondBound && smallSample && largeSample);
}

// Every column of every row within its bound: z and t to a few units of rounding; the
// probabilities to 1e-12 relative; the limits to 1e-12 relative, 1e-8 where |c| reaches the tens of
// thousands (10,000 and beyond).
// Values below the smallest normal double are compared absolutely.
TEST(BatchReference, EveryColumnWithinItsBound) {
    for (const auto& row : ReferenceRows()) {
        const RowOutcome outcome = AnalyseRow(row.inputs);
        std::string where;
        for (const auto& text : row.inputs)
            where += text + ",";
        ASSERT_TRUE(outcome.values) << where << " " << outcome.error;
        EXPECT_EQ(outcome.error, "") << where;
        const bool far = Target(row) >= 10000;
        for (std::size_t i = 0; i < 8; ++i) {
            const long double expected = row.columns[i];
            const double value = (*outcome.values)[i];
            const long double bound = i < 3 ? 4.5e-16L : (i >= 6 && far ? 1e-8L : 1e-12L);
            if (std::fabs(expected) < std::numeric_limits<double>::min()) {
                EXPECT_LE(std::fabs(value - expected), std::numeric_limits<double>::min())
                    << where << " " << ColumnNames[i];
                continue;
            }
            EXPECT_LE(RelativeError(value, expected), bound)
                << where << " " << ColumnNames[i] << ": " << value << " expected "
                << static_cast<double>(expected) << " relative error "
                << static_cast<double>(RelativeError(value, expected));
        }
    }
}

// The routines themselves, in extended precision, from the reference's own t and c.
TEST(BatchReference, RoutinesMatchTheReferenceValues) {
    for (const auto& row : ReferenceRows()) {
        const long double n = std::stold(row.inputs[5]);
        const long double t = row.columns[2];
        if (row.columns[3] > std::numeric_limits<double>::min()) {
            const long double tail = StudentTLowerTail(t, n - 1);
            EXPECT_LE(RelativeError(tail, row.columns[3]), 1e-13L)
                << "n " << n << " t " << static_cast<double>(t) << ": "
                << static_cast<double>(tail);
        }
        // c from the reference's z scores and from its t (c = t sqrt(n + 1)): two slightly
        // different starts for the search, where its path and its stopping differ.
        const long double fromZ = -std::sqrt(n) * std::fabs(row.columns[0] - row.columns[1]) /
                                  std::sqrt(2 - 2 * std::stold(row.inputs[4]));
        for (const long double c : {fromZ, t * std::sqrt(n + 1)}) {
            for (const auto& [p, expected] :
                 {std::pair{0.975L, row.deltaLower}, std::pair{0.025L, row.deltaUpper}}) {
                const long double delta = NonCentralityForCdf(c, n - 1, p);
                EXPECT_LE(std::fabs(delta - expected), 1e-12L * (1 + std::fabs(expected)))
                    << "n " << n << " c " << static_cast<double>(c) << " p "
                    << static_cast<double>(p) << ": " << static_cast<double>(delta) << " expected "
                    << static_cast<double>(expected) << " relative error "
                    << static_cast<double>(std::fabs(delta - expected) / (1 + std::fabs(expected)));
            }
        }
    }
}

// Checks that cdf(c, df, delta) gives back 0.975 and 0.025 at the reference roots of every row
// with |c| <= 1000, c = t sqrt(n + 1) from the reference's own t (there the long double
// rounding of c moves F by less than 1e-15), to within the relative tolerance; returns how many
// values it compared.
template <typename Cdf> int CheckCdfAtTheReferenceRoots(Cdf&& cdf, long double tolerance) {
    int compared = 0;
    for (const auto& row : ReferenceRows()) {
        const long double n = std::stold(row.inputs[5]);
        const long double c = row.columns[2] * std::sqrt(n + 1);
        if (std::fabs(c) > 1000)
            continue;
        for (const auto& [p, delta] :
             {std::pair{0.975L, row.deltaLower}, std::pair{0.025L, row.deltaUpper}}) {
            const long double value = cdf(c, n - 1, delta);
            EXPECT_LE(RelativeError(value, p), tolerance)
                << "n " << n << " c " << static_cast<double>(c) << " delta "
                << static_cast<double>(delta) << ": " << static_cast<double>(value)
                << " relative error " << static_cast<double>(RelativeError(value, p));
            ++compared;
        }
    }
    return compared;
}

// The non-central t's distribution function at the reference roots gives back 0.975 and 0.025:
// a sharper check of the quadrature than the roots (there a relative error e of the distribution
// function moves the root by only about e F / (|F'| |delta|)).
TEST(BatchReference, DistributionFunctionAtTheReferenceRoots) {
    CheckCdfAtTheReferenceRoots(
        [](long double c, long double df, long double delta) {
            return NonCentralTLowerCdf(c, df, delta).cdf;
        },
        1e-14L);
}

// A second opinion on the reference table itself: Boost.Math's non-central t (its series, in
// long double) at the reference roots gives back 0.975 and 0.025 where it is accurate, up to
// |c| = 1000 (beyond, its own error grows to 1e-5 at |c| = 8000, and past about 1e4 it throws).
TEST(BatchReference, BoostAgreesWithTheReferenceRoots) {
    const int compared = CheckCdfAtTheReferenceRoots(
        [](long double c, long double df, long double delta) {
            const boost::math::non_central_t_distribution<long double> distribution(df, delta);
            return boost::math::cdf(distribution, c);
        },
        1e-13L);
    EXPECT_GE(compared, 100);
}

// The one-tailed probability never negative and without a floor: down the far tail at odd and
// even degrees of freedom it keeps falling, and agrees with Boost.Math's Student's t to 1e-12.
TEST(BatchReference, OneTailedProbabilityHasNoFloorAndIsNeverNegative) {
    for (const char* n : {"100", "101"}) {
        const boost::math::students_t_distribution<long double> student(std::stold(n) - 1);
        double previous = 1;
        for (int gap = 10; gap <= 300; gap = gap * 3 / 2) {
            const RowOutcome outcome =
                AnalyseRow({"0", "1", "0", "1", "0", n, "0", std::to_string(gap)});
            ASSERT_TRUE(outcome.values) << outcome.error;
            const double t = (*outcome.values)[2];
            const double p = (*outcome.values)[3];
            EXPECT_GT(p, 0) << "n " << n << " gap " << gap;
            EXPECT_LT(p, previous) << "n " << n << " gap " << gap;
            EXPECT_EQ((*outcome.values)[4], 2 * p);
            const long double expected = boost::math::cdf(student, static_cast<long double>(t));
            if (expected > std::numeric_limits<double>::min()) {
                EXPECT_LE(RelativeError(p, expected), 1e-12L)
                    << "n " << n << " t " << t << ": " << p << " expected "
                    << static_cast<double>(expected);
            }
            previous = p;
        }
        EXPECT_LT(previous, 1e-20) << "n " << n;
    }
}

// A discrepancy beyond the report's bound (|delta| > 32768) gets its limits in the batch.
TEST(BatchReference, RowsBeyondTheReportsBoundGetLimits) {
    int beyond = 0;
    for (const auto& row : ReferenceRows()) {
        if (Target(row) <= 32768)
            continue;
        ++beyond;
        const RowOutcome outcome = AnalyseRow(row.inputs);
        ASSERT_TRUE(outcome.values) << outcome.error;
        EXPECT_EQ(outcome.error, "");
        EXPECT_LE((*outcome.values)[6], (*outcome.values)[7]);
    }
    const RowOutcome extreme =
        AnalyseRow({"100", "15", "100", "15", "0.6", "1000000", "80", "600"});
    ASSERT_TRUE(extreme.values) << extreme.error;
    EXPECT_EQ(extreme.error, "");
    RecordProperty("reference_rows_beyond_the_bound", beyond);
}

// Rows whose non-centralities a bound puts below -40 sqrt(n) get their limits as 0 at once (a
// double cannot hold 100 Φ(-40) = 3.7e-348). On a seeded table of such rows whose root search is
// still affordable, the columns are those of the straightforward path, 100 Φ(δ/√n) from the
// non-centrality's root, bit for bit. Rows are 0,1,0,1,0,n,D,0, so that c = -sqrt(n) (D/sqrt 2).
TEST(BatchReference, LimitsBeyondTheDoublesRangeAreThoseOfTheRootSearch) {
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> unit(0, 1);
    int shortcuts = 0;
    for (int i = 0; i < 300; ++i) {
        const auto n = static_cast<long>(std::exp(std::log(3.0) + unit(random) * std::log(3e5)));
        // |δ|/sqrt(n) from about 20 to 400, across the bound's edge near 40 and beyond it.
        const double D = std::exp(std::log(30.0) + unit(random) * std::log(20.0));
        char discrepancy[40];
        std::snprintf(discrepancy, sizeof discrepancy, "%.6g", D);
        const RowOutcome outcome =
            AnalyseRow({"0", "1", "0", "1", "0", std::to_string(n), discrepancy, "0"});
        ASSERT_TRUE(outcome.values) << n << " " << discrepancy << ": " << outcome.error;
        const Extended rootN = std::sqrt(static_cast<Extended>(n));
        const Extended c =
            -rootN * (static_cast<Extended>(std::strtod(discrepancy, nullptr)) / std::sqrt(2.0L));
        for (const auto& [column, p] : {std::pair{6, 0.975L}, std::pair{7, 0.025L}}) {
            const auto straightforward = static_cast<double>(
                100 * NormalLowerTail(NonCentralityForCdf(c, n - 1, p) / rootN) + 0.0L);
            const double written = (*outcome.values)[static_cast<std::size_t>(column)];
            EXPECT_EQ(std::memcmp(&written, &straightforward, sizeof written), 0)
                << n << " " << discrepancy << " column " << column << ": " << written << " against "
                << straightforward;
            shortcuts += written == 0;
        }
    }
    EXPECT_GT(shortcuts, 100);
}

// The extreme rows of a reliability campaign: |c| near 2.5e16 (the chi mixture's sum did not end:
// "could not be evaluated") and near 8e6 (2 s of CPU). Both now have their limits, 0.
TEST(BatchReference, ExtremeRowsGetTheirLimits) {
    for (const BatchInputTexts& row :
         {BatchInputTexts{"0", ".00001", "0", ".00001", ".99999", "999999", "999999", "-99999"},
          BatchInputTexts{"63", "813.3", "-07641", ".3941", ".3", "247986", "127", "-0034"}}) {
        const RowOutcome outcome = AnalyseRow(row);
        ASSERT_TRUE(outcome.values) << row[1] << ": " << outcome.error;
        EXPECT_EQ((*outcome.values)[6], 0);
        EXPECT_EQ((*outcome.values)[7], 0);
        EXPECT_EQ(outcome.error, "");
    }
}
