// SPDX-License-Identifier: GPL-3.0-or-later
// The non-central t distribution function, density and quantile against independent
// implementations over a grid of nu from 2 to 999998, delta from -2000 to 2000 and x across both
// tails:
//  - Boost.Math's non_central_t_distribution where its documented accuracy holds (nu and |delta|
//    below 600), computed here. Boost 1.74's pdf goes astray near x = 0 for moderate delta (at
//    nu = 10, delta = 5, x = 0.1037 it gives 1.661e-6 where mpmath, the derivative of Boost's own
//    cdf and this module agree on 2.469e-6), so the density reference is a five-point derivative
//    of Boost's cdf (within 2e-11 of mpmath where both exist);
//  - beyond that, the table nct_reference.txt, computed with mpmath at 32 digits by integrating
//    over the chi distribution (make_nct_reference.py, beside this file). Inside Boost's range the
//    table and Boost's cdf agree to 1e-14, which the last test shows.
// Cdf must agree within 1e-9 absolute everywhere, Density within 1e-9 + 1e-11 sqrt(lambda) (see
// DensityTolerance). A quantile x_p must be the exact quantile of a probability within 1e-9 of p.
#include "TestSupport.h"

#include "distrib/NonCentralTDistribution.h"

#include <boost/math/distributions/non_central_t.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BoostNct = boost::math::non_central_t_distribution<long double>;

constexpr long double kCdfTolerance = 1e-9L;
constexpr long double kQuantileTolerance = 1e-9L; // in probability

// The upward pass of Density stops at the first q term below 5e-12, and the terms it leaves
// decay over some sqrt(lambda) = |delta|/sqrt(2) further terms: the density is good to about
// 5e-12 sqrt(lambda) (2.3e-9 at |delta| = 599, 7e-9 at 2000), not to 1e-9.
long double DensityTolerance(long double delta) {
    return 1e-9L + 1e-11L * std::fabs(delta) / std::sqrt(2.0L);
}

// Largest differences seen, for the summary printed at the end of each test.
struct Worst {
    long double Error = 0;
    std::string Where;
    void Note(long double error, const std::string& where) {
        if (error > Error) {
            Error = error;
            Where = where;
        }
    }
    void Print(const char* what) const {
        std::printf("largest |difference| in %s: %.3Lg at %s\n", what, Error, Where.c_str());
    }
};

// The density as the five-point central derivative of Boost's cdf. Its truncation error,
// h^4 f''''/30, is below 1e-12 for the widths of these distributions (1 or more), its rounding
// error about 2e-17/h.
long double ReferenceDensity(const BoostNct& reference, long double x) {
    const long double h = 1e-3L;
    return (-cdf(reference, x + 2 * h) + 8 * cdf(reference, x + h) - 8 * cdf(reference, x - h) +
            cdf(reference, x - 2 * h)) /
           (12 * h);
}

std::string Where(long double nu, long double delta, long double x) {
    char text[120];
    std::snprintf(text, sizeof text, "nu=%.10Lg delta=%.10Lg x=%.16Lg", nu, delta, x);
    return text;
}

// x across the distribution: both far tails, the middle, 0 and the far side of 0.
std::vector<long double> Points(long double nu, long double delta) {
    std::vector<long double> xs;
    if (nu > 2) {
        const BoostNct reference(nu, delta);
        const long double m = mean(reference);
        const long double s = std::sqrt(variance(reference));
        for (const long double z :
             {-8.0L, -5.0L, -3.0L, -1.5L, -0.5L, 0.0L, 0.5L, 1.5L, 3.0L, 5.0L, 8.0L})
            xs.push_back(m + z * s);
        xs.push_back(-m);
    } else {
        for (const long double f : {0.2L, 0.5L, 0.8L, 1.0L, 1.2L, 2.0L, 5.0L, 20.0L, 200.0L})
            xs.push_back(delta * f);
        xs.push_back(-delta);
    }
    const long double scale = std::fabs(delta) > 1 ? std::fabs(delta) : 1;
    for (const long double f : {-1e5L, -50.0L, -5.0L, 0.0L, 5.0L, 50.0L, 1e5L})
        xs.push_back(f * scale);
    return xs;
}

const long double kBoostNus[] = {2, 3, 4.5L, 10, 29, 100, 299, 599};
const long double kBoostDeltas[] = {-599,  -300,  -40, -5, -1, -0.25L, 0,
                                    1e-6L, 0.25L, 1,   5,  40, 300,    599};

TEST(NonCentralTCrossCheck, CdfAndDensityAgainstBoostInsideItsDocumentedRange) {
    Worst cdfWorst, densityWorst;
    for (const long double nu : kBoostNus) {
        for (const long double delta : kBoostDeltas) {
            const tNon_central_t_distribution ours(nu, delta);
            const BoostNct reference(nu, delta);
            for (const long double x : Points(nu, delta)) {
                const std::string where = Where(nu, delta, x);
                const long double cdfError = std::fabs(ours.Cdf(x) - cdf(reference, x));
                const long double densityError =
                    std::fabs(ours.Density(x) - ReferenceDensity(reference, x));
                cdfWorst.Note(cdfError, where);
                densityWorst.Note(densityError, where);
                EXPECT_LE(cdfError, kCdfTolerance) << "Cdf at " << where;
                EXPECT_LE(densityError, DensityTolerance(delta)) << "Density at " << where;
            }
        }
    }
    cdfWorst.Print("Cdf against Boost");
    densityWorst.Print("Density against Boost");
}

TEST(NonCentralTCrossCheck, QuantileAgainstBoostInsideItsDocumentedRange) {
    Worst worst;
    for (const long double nu : kBoostNus) {
        for (const long double delta : kBoostDeltas) {
            tNon_central_t_distribution ours(nu, 1);
            ours.SetParameters(nu, delta, 0);
            const BoostNct reference(nu, delta);
            for (const long double p : {1e-6L, 0.025L, 0.5L, 0.975L, 1 - 1e-6L}) {
                const long double x = ours.Quantile(p);
                const std::string where = Where(nu, delta, p);
                // Our quantile is the exact quantile of cdf(x): it must lie within the tolerance
                // of p.
                const long double error = std::fabs(cdf(reference, x) - p);
                worst.Note(error, where);
                EXPECT_LE(error, kQuantileTolerance) << "Quantile at " << where << " gave " << x;
            }
        }
    }
    worst.Print("Cdf(Quantile(p)) - p against Boost");
}

// One row of nct_reference.txt.
struct ReferenceRow {
    char Kind; // 'C': x, F(x), f(x); 'Q': p, x_p, f(x_p)
    long double Nu, Delta, A, B, Density;
    std::string Text;
};

std::vector<ReferenceRow> ReadTable() {
    std::ifstream file(NCT_REFERENCE_TABLE);
    std::vector<ReferenceRow> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind, nu, delta, a, b, density;
        fields >> kind >> nu >> delta >> a >> b >> density;
        rows.push_back({kind[0], std::strtold(nu.c_str(), nullptr),
                        std::strtold(delta.c_str(), nullptr), std::strtold(a.c_str(), nullptr),
                        std::strtold(b.c_str(), nullptr), std::strtold(density.c_str(), nullptr),
                        line});
    }
    return rows;
}

bool InsideBoostsRange(const ReferenceRow& row) {
    return row.Nu < 600 && std::fabs(row.Delta) < 600;
}

TEST(NonCentralTCrossCheck, AgainstTheMpmathTableBeyondBoostsRange) {
    const std::vector<ReferenceRow> rows = ReadTable();
    ASSERT_GT(rows.size(), 600u) << "cannot read " << NCT_REFERENCE_TABLE;
    Worst cdfWorst, densityWorst, quantileWorst;
    for (const ReferenceRow& row : rows) {
        tNon_central_t_distribution ours(row.Nu, 1);
        ours.SetParameters(row.Nu, row.Delta, 0);
        if (row.Kind == 'C') {
            const std::string where = Where(row.Nu, row.Delta, row.A);
            const long double cdfError = std::fabs(ours.Cdf(row.A) - row.B);
            const long double densityError = std::fabs(ours.Density(row.A) - row.Density);
            cdfWorst.Note(cdfError, where);
            densityWorst.Note(densityError, where);
            EXPECT_LE(cdfError, kCdfTolerance) << "Cdf at " << where;
            EXPECT_LE(densityError, DensityTolerance(row.Delta)) << "Density at " << where;
        } else {
            const std::string where = Where(row.Nu, row.Delta, row.A);
            const long double x = ours.Quantile(row.A);
            // To first order the probability between our quantile and the reference.
            const long double error = std::fabs(x - row.B) * row.Density;
            quantileWorst.Note(error, where);
            EXPECT_LE(error, kQuantileTolerance) << "Quantile at " << where << " gave " << x;
        }
    }
    cdfWorst.Print("Cdf against mpmath");
    densityWorst.Print("Density against mpmath");
    quantileWorst.Print("quantile (in probability) against mpmath");
}

TEST(NonCentralTCrossCheck, BoostAgreesWithTheMpmathTableInsideItsRange) {
    int compared = 0;
    for (const ReferenceRow& row : ReadTable()) {
        if (row.Kind != 'C' || !InsideBoostsRange(row))
            continue;
        const BoostNct reference(row.Nu, row.Delta);
        // Boost's cdf is off by up to 9e-15 here (nu = 299, delta = 5, x = 6.04, where mpmath at
        // 45 digits confirms the table); the five-point derivative multiplies that by some 1000.
        EXPECT_LE(std::fabs(cdf(reference, row.A) - row.B), 1e-13L) << row.Text;
        EXPECT_LE(std::fabs(ReferenceDensity(reference, row.A) - row.Density), 1e-10L) << row.Text;
        ++compared;
    }
    EXPECT_GE(compared, 30);
}

} // namespace
