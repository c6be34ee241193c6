// SPDX-License-Identifier: GPL-3.0-or-later
// Verification of the fast limit search against the step-by-step reference on random cases.
//
//   noncentrality_verify CASES SEED [MAX_ABS_C [MIN_ABS_C]]
//
// Each case draws a sample size n (log-uniform over 3..999999), a correlation r (uniform over
// -0.99..0.999) and a target c = -sqrt(n)·|zX - zY|/k (k = sqrt(2 - 2r)): |c| log-uniform from
// MIN_ABS_C (default 1e-3) to MAX_ABS_C (default 80000, beyond the largest |c| whose search does
// not end in the non-centrality bound error), with one case in twenty at |zX - zY| = 0. The
// discrepancy is then |c|·k/sqrt(n), and c is formed from it as Compute forms it. Both limits (p =
// 0.975 and 0.025) are searched by both searches; a case matches when both return the same extended
// value bit for bit, or raise the same error type with the same message. For a value that differs,
// the printed percentages (as the report prints them) are compared: an allowed exception when
// identical, a mismatch otherwise. Also counted: how the fast search decided its probes (by side,
// by one Cdf inside the margin, by the real quantile) and how often the margin sent a probe to the
// real quantile.
//
// The reference needs from milliseconds to a minute per case (its cost grows with |c| and n),
// so a summary line is printed every 25 cases: the program can be stopped at any time.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <typeinfo>

#include "distrib/DistributionErrors.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/NoncentralitySearch.h"
#include "gapscore_Form/Analysis/NoncentralitySearchObserver.h"

namespace {

struct Outcome {
    bool failed = false;
    std::string error; // type and message
    Extended delta = 0;
};

template <typename Search> Outcome Run(Search search) {
    Outcome outcome;
    try {
        outcome.delta = search();
    } catch (const EArgumentError& e) {
        outcome.failed = true;
        outcome.error = std::string("EArgumentError: ") + e.what();
    } catch (const EConvergenceError& e) {
        outcome.failed = true;
        outcome.error = std::string("EConvergenceError: ") + e.what();
    } catch (const EFloatingPointError& e) {
        outcome.failed = true;
        outcome.error = std::string("EFloatingPointError: ") + e.what();
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.error = std::string("other: ") + e.what();
    }
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CASES SEED [MAX_ABS_C [MIN_ABS_C]]\n", argv[0]);
        return 2;
    }
    const long cases = std::atol(argv[1]);
    const unsigned long seed = std::strtoul(argv[2], nullptr, 10);
    const double maxAbsC = argc > 3 ? std::atof(argv[3]) : 80000;
    // A narrower band of discrepancies, such as the one near the domain end (30000 80000).
    const double minAbsC = argc > 4 ? std::atof(argv[4]) : 1e-3;

    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);

    long searches = 0, identical = 0, exceptions = 0, mismatches = 0, bothErrors = 0;
    long probes = 0, bySide = 0, byOneCdf = 0, byQuantile = 0, marginProbes = 0, rootCdf = 0;
    long marginQuantiles = 0, printedExceptions = 0, searchesWithException = 0;
    long searchesWithQuantile = 0, usedReference = 0, boundDecisions = 0;
    double referenceSeconds = 0, fastSeconds = 0, slowestFast = 0;

    for (long i = 0; i < cases; ++i) {
        const auto n = static_cast<std::int32_t>(std::lround(
            std::exp(std::log(3.0) + unit(random) * (std::log(999999.0) - std::log(3.0)))));
        const double r = -0.99 + unit(random) * (0.999 + 0.99);
        const double k = static_cast<double>(std::sqrt(2 - 2 * static_cast<Extended>(r)));
        double discrepancy = 0;
        if (unit(random) >= 0.05) {
            const double absC = std::exp(std::log(minAbsC) +
                                         unit(random) * (std::log(maxAbsC) - std::log(minAbsC)));
            discrepancy = absC * k / std::sqrt(static_cast<double>(n));
        }
        const Extended en = n;
        const auto c =
            static_cast<double>(-(std::sqrt(en) * (static_cast<Extended>(discrepancy) / k)));
        const std::int32_t df = n - 1;

        for (const Extended p : {0.975L, 0.025L}) {
            ++searches;
            const auto t0 = std::chrono::steady_clock::now();
            const Outcome reference = Run([&] { return FindNoncentralityStepByStep(df, c, p); });
            const auto t1 = std::chrono::steady_clock::now();
            NoncentralitySearchTrace trace;
            NoncentralitySearchCounts stats;
            // As Compute calls it: with the printed percentage, for the one allowed exception.
            const Extended rootN = std::sqrt(en);
            const Outcome fast = Run([&] {
                return FindNoncentrality(
                    df, c, p, &trace,
                    [rootN](Extended delta) { return PrintedLimit(delta, rootN); }, &stats);
            });
            const auto t2 = std::chrono::steady_clock::now();
            referenceSeconds += std::chrono::duration<double>(t1 - t0).count();
            const double fastTime = std::chrono::duration<double>(t2 - t1).count();
            fastSeconds += fastTime;
            if (fastTime > slowestFast)
                slowestFast = fastTime;

            probes += trace.bracketProbes + trace.bisectionSteps;
            bySide += stats.probesBySide;
            byOneCdf += stats.probesByOneCdf;
            byQuantile += stats.probesByQuantile;
            marginProbes += stats.marginProbes;
            marginQuantiles += stats.marginQuantiles;
            printedExceptions += stats.printedExceptions;
            if (stats.printedExceptions > 0)
                ++searchesWithException;
            rootCdf += stats.rootCdfCalls;
            boundDecisions += stats.boundDecisions;
            if (stats.probesByQuantile > 0)
                ++searchesWithQuantile;
            if (stats.usedReference)
                ++usedReference;

            char label[200];
            std::snprintf(label, sizeof label, "n=%d r=%.6f |zX-zY|=%.17g c=%.17g p=%.3Lf", n, r,
                          discrepancy, c, p);
            if (reference.failed || fast.failed) {
                if (reference.failed && fast.failed && reference.error == fast.error) {
                    ++bothErrors;
                    ++identical;
                } else {
                    ++mismatches;
                    std::printf("MISMATCH %s: reference %s, fast %s\n", label,
                                reference.failed ? reference.error.c_str() : "value",
                                fast.failed ? fast.error.c_str() : "value");
                }
            } else if (reference.delta == fast.delta) {
                ++identical;
            } else {
                std::string a = PrintedLimit(reference.delta, std::sqrt(en));
                std::string b = PrintedLimit(fast.delta, std::sqrt(en));
                for (std::string* text : {&a, &b})
                    for (char& ch : *text)
                        if (ch == '\n')
                            ch = ' ';
                if (a == b) {
                    ++exceptions;
                    std::printf("EXCEPTION %s: delta %.21Lg vs %.21Lg, printed %s and %s\n", label,
                                reference.delta, fast.delta, a.c_str(), b.c_str());
                } else {
                    ++mismatches;
                    std::printf("MISMATCH %s: delta %.21Lg vs %.21Lg, printed %s and %s\n", label,
                                reference.delta, fast.delta, a.c_str(), b.c_str());
                }
            }
            if (fastTime > 0.05)
                std::printf("SLOW %s: fast %.1f ms (%d real quantiles), reference %.1f ms\n", label,
                            fastTime * 1e3, stats.probesByQuantile,
                            std::chrono::duration<double>(t1 - t0).count() * 1e3);
        }
        if ((i + 1) % 25 == 0 || i + 1 == cases) {
            std::printf(
                "after %ld cases (%ld searches): identical %ld (both errors %ld), allowed "
                "exceptions %ld, mismatches %ld; probes %ld: by side %ld, one Cdf %ld, real "
                "quantile %ld (margin probes %ld, of which sent to the real quantile %ld, decided "
                "by side under the exception %ld in %ld searches); searches needing a real "
                "quantile %ld; "
                "root Cdf calls %ld (%.2f per search); domain end settled by the bound %ld; "
                "reference fallbacks %ld; time "
                "reference %.1f s, fast %.3f s (slowest %.1f ms)\n",
                i + 1, searches, identical, bothErrors, exceptions, mismatches, probes, bySide,
                byOneCdf, byQuantile, marginProbes, marginQuantiles, printedExceptions,
                searchesWithException, searchesWithQuantile, rootCdf,
                static_cast<double>(rootCdf) / static_cast<double>(searches), boundDecisions,
                usedReference, referenceSeconds, fastSeconds, slowestFast * 1e3);
            std::fflush(stdout);
        }
    }
    return mismatches == 0 ? 0 : 1;
}
