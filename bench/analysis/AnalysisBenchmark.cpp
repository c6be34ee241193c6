// SPDX-License-Identifier: GPL-3.0-or-later
// The whole Compute (field texts to report lines) and the limit search alone, for samples of
// 30 to 999999 controls with |zX - zY| = 2 and r = 0.6: FindNoncentrality (the fast search that
// Compute uses), FindNoncentralityStepByStep (the reference it reproduces) and the peer, the same
// two non-centralities found by Boost.Math as TOMS 748 roots of its non-central t Cdf at the
// target, stopped at the same bracket width (1e-6). Also the worked example (n = 30,
// |zX - zY| = 1.6), the worksheet inputs that took seconds to a minute with the step-by-step
// search, and a sweep of the discrepancy at n = 30 and n = 999999 up to the largest that does not
// end in the non-centrality bound error (and the bound error itself).
// Run: build/bench/analysis/analysis_bench
//
// Counters: delta_lower and delta_upper, the two non-centralities, so that the rows of the
// same n can be compared for agreement as well as for time; for the fast search also the
// distribution function calls of its two root searches and the real quantiles it needed.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "BoostNoncentrality.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/Computation.h"
#include "gapscore_Form/Analysis/NoncentralitySearchObserver.h"

namespace {

// Field texts: means 100, standard deviations 15, r = 0.6, scores 85 and 115 (z = -1 and +1).
FieldTexts TextsFor(long n, bool workedExample) {
    return workedExample
               ? FieldTexts{"100", "15", "100", "15", "0.6", "30", "80", "104"}
               : FieldTexts{"100", "15", "100", "15", "0.6", std::to_string(n), "85", "115"};
}

// The limit search's target for |zX - zY| = 2, r = 0.6: c = -sqrt(n)·2/sqrt(0.8).
Extended TargetFor(long n) {
    const double k = std::sqrt(2 - 2 * 0.6);
    return static_cast<double>(-(std::sqrt(static_cast<Extended>(n)) * (2.0 / k)));
}

void Compute(benchmark::State& state, bool workedExample) {
    InitialiseApplicationTexts();
    const long n = state.range(0);
    const FieldTexts texts = TextsFor(n, workedExample);
    AnalysisResults results;
    for (auto _ : state) {
        ReportOutcome report = ComputeReport(texts);
        results = report.results.value();
        benchmark::DoNotOptimize(report.lines);
    }
    state.counters["delta_lower"] = results.deltaLower;
    state.counters["delta_upper"] = results.deltaUpper;
}

void BM_Compute(benchmark::State& state) {
    Compute(state, false);
}
void BM_ComputeWorkedExample(benchmark::State& state) {
    Compute(state, true);
}

// Both limits by the fast search, as Compute calls it (with the printed percentage).
void FastPair(benchmark::State& state, long n, Extended target) {
    const Extended rootN = std::sqrt(static_cast<Extended>(n));
    const PrintedNoncentrality printed = [rootN](Extended delta) {
        return PrintedLimit(delta, rootN);
    };
    Extended lower = 0, upper = 0;
    NoncentralitySearchCounts lowerStats, upperStats;
    bool boundError = false;
    for (auto _ : state) {
        // The counts of the last pair.
        lowerStats = NoncentralitySearchCounts{};
        upperStats = NoncentralitySearchCounts{};
        // As Compute: the lower limit first; an error there ends the report.
        try {
            lower = FindNoncentrality(n - 1, target, 0.975L, nullptr, printed, &lowerStats);
            upper = FindNoncentrality(n - 1, target, 0.025L, nullptr, printed, &upperStats);
        } catch (const std::exception&) {
            boundError = true;
        }
        benchmark::DoNotOptimize(lower);
        benchmark::DoNotOptimize(upper);
    }
    state.counters["error"] = boundError ? 1 : 0;
    state.counters["delta_lower"] = static_cast<double>(lower);
    state.counters["delta_upper"] = static_cast<double>(upper);
    state.counters["root_cdf"] = lowerStats.rootCdfCalls + upperStats.rootCdfCalls;
    state.counters["quantiles"] = lowerStats.probesByQuantile + upperStats.probesByQuantile;
}

void BM_FindNoncentrality(benchmark::State& state) {
    const long n = state.range(0);
    FastPair(state, n, TargetFor(n));
}

void BM_FindNoncentralityStepByStep(benchmark::State& state) {
    const long n = state.range(0);
    const Extended target = TargetFor(n);
    Extended lower = 0, upper = 0;
    for (auto _ : state) {
        lower = FindNoncentralityStepByStep(n - 1, target, 0.975L);
        upper = FindNoncentralityStepByStep(n - 1, target, 0.025L);
        benchmark::DoNotOptimize(lower);
        benchmark::DoNotOptimize(upper);
    }
    state.counters["delta_lower"] = static_cast<double>(lower);
    state.counters["delta_upper"] = static_cast<double>(upper);
}

// The target c = -sqrt(n)|zX - zY|/k of worksheet inputs, formed as Compute forms it.
double TargetOf(double meanX, double sdX, double meanY, double sdY, double r, long n, double x,
                double y) {
    const double k = static_cast<double>(std::sqrt(2 - 2 * static_cast<Extended>(r)));
    const double zX = static_cast<double>((static_cast<Extended>(x) - meanX) / sdX);
    const double zY = static_cast<double>((static_cast<Extended>(y) - meanY) / sdY);
    const Extended discrepancy = std::fabs(static_cast<Extended>(zX) - zY);
    return static_cast<double>(-(std::sqrt(static_cast<Extended>(n)) * (discrepancy / k)));
}

// Worksheet inputs that took 11 s to 58 s with the step-by-step search (both limits; the third
// ends in the non-centrality bound error, which is what the benchmark times).
//   0: -5084 2 99744 92 .63 38 55 -.      (n = 38, c = -26182)
//   1: 38 .14 54 89 -.04 697.0 124 104    (n = 697, c = -11235)
//   2: 100 15 100 15 .6 2147483647 80 104 (n = 2147483647, c = -82897: the bound error)
void BM_FindNoncentralityWorstInputs(benchmark::State& state) {
    struct Input {
        double meanX, sdX, meanY, sdY, r;
        long n;
        double x, y;
    };
    static const Input inputs[] = {{-5084, 2, 99744, 92, .63, 38, 55, -0.0},
                                   {38, .14, 54, 89, -.04, 697, 124, 104},
                                   {100, 15, 100, 15, .6, 2147483647L, 80, 104}};
    const Input& in = inputs[state.range(0)];
    FastPair(state, in.n, TargetOf(in.meanX, in.sdX, in.meanY, in.sdY, in.r, in.n, in.x, in.y));
}

// The whole Compute on the slowest worksheet inputs known (fields of at most six characters), CPU
// time per report; the goal is 50 ms each. 0-1: searches that end in the non-centrality bound
// error just beyond δ = -32768, and their neighbour with limits; 2: n = 999999; 3: the largest n;
// 4 onwards: the slowest found by the search described in the README (boundary families: for
// each n and r the discrepancy whose 0.975 or 0.025 root sits at -32768, nudged in the last
// printed place; then 20,000 random six-character inputs biased to extremes).
const FieldTexts WorstFieldTexts[] = {
    {"0", "1", "0", "1", "0", "8", "10834", "0"},
    {"9", "5", "12", "2", ".81682", "9", "1.627", "-8124"},
    {"83", "10", "101.24", "13.929", "0.6", "999999", "1", "124"},
    {"100", "15", "100", "15", "0.6", "2147483647", "80", "104"},
    // Its 0.975 root lies within the module's rounding bound (1e-8) of -32768, by 8.9e-8 and
    // 1.4e-8 in probability: decided by the allowance at the domain end, in proportion to 1 - F
    // (2 s before, the reference's own quantile there).
    {"0", "7", "0", "1", "-.5", "9", "89451", "0"},
    {"0", "1", "0", "1", "0", "11", "9762.7", "0"},
    // The slowest near n = 999999 in the identity corpus, with limits of 0.000% and of 45%.
    {"-193.8", "347", "98", "52", "0", "997263", "3066", "2446"},
    {"4.042", "2.6", "-1.5", "3.23", "-.5", "921011", "4", "-.9"},
    // Their 0.975 root lies within the allowance at the domain end of -32768, by 5.1e-9 (refused)
    // and 1.1e-9 (limits) in probability: decided by one module Cdf there against its jitter along
    // x (1.4 and 1.9 s before, the reference's own quantile there).
    {"0", "6.5498", "0", "1", "-.5", "9", "83698", "0"},
    {"0", "6.5516", "0", "1", "-.5", "9", "83721", "0"},
    // The slowest of the search near the domain end (README), in the same band.
    {"0", "9.1234", "0", "1", "-.5", "29", "76306", "0"},
    {"0", ".3131", "0", "1", "-.5", "1000", "538.35", "0"},
};

void BM_ComputeWorstInputs(benchmark::State& state) {
    InitialiseApplicationTexts();
    const FieldTexts& texts = WorstFieldTexts[state.range(0)];
    bool refused = false;
    for (auto _ : state) {
        ReportOutcome report = ComputeReport(texts);
        refused = report.end == AnalysisEnd::AnalysisFailed;
        benchmark::DoNotOptimize(report.lines);
    }
    state.counters["refused"] = refused ? 1 : 0;
}

// The discrepancy swept at n = 30 and n = 999999 (r = 0.6): |zX - zY| = 2^k / 16. The last k
// at each n is the first whose search ends in the non-centrality bound error (counter error = 1),
// the one before it the largest power of two that does not: n = 30, |zX - zY| = 4096
// (c = -25080) and 8192; n = 999999, 16 (c = -17889) and 32.
void BM_FindNoncentralitySweep(benchmark::State& state) {
    const long n = state.range(0);
    const double discrepancy = std::ldexp(1.0, static_cast<int>(state.range(1))) / 16;
    const double target = TargetOf(0, 1, 0, 1, 0.6, n, discrepancy, 0);
    state.counters["c"] = target;
    FastPair(state, n, target);
}

void SweepArguments(benchmark::internal::Benchmark* b) {
    for (const int k : {0, 4, 8, 10, 12, 14, 16, 17})
        b->Args({30, k});
    for (const int k : {0, 2, 4, 6, 8, 9})
        b->Args({999999, k});
    b->Unit(benchmark::kMillisecond);
}

void BM_BoostNoncentrality(benchmark::State& state) {
    const long n = state.range(0);
    const long double target = TargetFor(n);
    long double lower = 0, upper = 0;
    for (auto _ : state) {
        lower = BoostNoncentrality<long double>(n - 1, target, 0.975L, 1e-6L);
        upper = BoostNoncentrality<long double>(n - 1, target, 0.025L, 1e-6L);
        benchmark::DoNotOptimize(lower);
        benchmark::DoNotOptimize(upper);
    }
    state.counters["delta_lower"] = static_cast<double>(lower);
    state.counters["delta_upper"] = static_cast<double>(upper);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const long n : {30L, 300L, 3000L, 30000L, 999999L})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ComputeWorkedExample)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compute)->Apply(Sizes);
BENCHMARK(BM_FindNoncentrality)->Apply(Sizes);
BENCHMARK(BM_BoostNoncentrality)->Apply(Sizes);
BENCHMARK(BM_FindNoncentralityStepByStep)->Apply(Sizes);
BENCHMARK(BM_FindNoncentralityWorstInputs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNoncentralitySweep)->Apply(SweepArguments);
BENCHMARK(BM_ComputeWorstInputs)
    ->DenseRange(0, static_cast<int>(std::size(WorstFieldTexts)) - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
