// SPDX-License-Identifier: GPL-3.0-or-later
// The non-central t Cdf, Density and Quantile at the points that the confidence-limit search
// meets, side by side with Boost.Math's non-central t (long double) in the same run.
//
// For a sample of n: nu = n - 1, x = c = -2 sqrt(n)/sqrt(0.8), delta = c + 1.96; the quantile is
// the one the search for the upper limit asks for, p = 0.025, which lies near c at that delta.
// At the end a table gives the time per call of each and the ratio ours/Boost, from the fastest
// of the repetitions (random interleaving and five repetitions unless the command line says
// otherwise): the goal is a ratio of at most 1.0 for Cdf and Density at every point.
#include "distrib/NonCentralTDistribution.h"

#include <benchmark/benchmark.h>
#include <boost/math/distributions/non_central_t.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using BoostNct = boost::math::non_central_t_distribution<long double>;

const int kSampleSizes[] = {30, 300, 3000, 30000, 999999};
constexpr long double kP = 0.025L;

struct SearchPoint {
    long double Nu, X, Delta;
};

SearchPoint PointFor(int n) {
    const long double c = -2 * std::sqrt(static_cast<long double>(n)) / std::sqrt(0.8L);
    return {static_cast<long double>(n - 1), c, c + 1.96L};
}

enum class Operation { Cdf, Density, Quantile };
const char* const kOperationNames[] = {"Cdf", "Density", "Quantile"};

void Ours(benchmark::State& state, Operation operation, int n) {
    const SearchPoint point = PointFor(n);
    tNon_central_t_distribution d(point.Nu, 1);
    d.SetParameters(point.Nu, point.Delta, 0);
    for (auto _ : state) {
        long double r = 0;
        switch (operation) {
        case Operation::Cdf:
            r = d.Cdf(point.X);
            break;
        case Operation::Density:
            r = d.Density(point.X);
            break;
        case Operation::Quantile:
            r = d.Quantile(kP);
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}

// Boost.Math's non-central t declares a result it leaves unset on the path where its error
// policy reports an error (and throws); inlined into this frame at -Os, GCC warns about that
// path here. The warning is Boost's own, not this code's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void Boost(benchmark::State& state, Operation operation, int n) {
    const SearchPoint point = PointFor(n);
    const BoostNct d(point.Nu, point.Delta);
    for (auto _ : state) {
        long double r = 0;
        switch (operation) {
        case Operation::Cdf:
            r = cdf(d, point.X);
            break;
        case Operation::Density:
            r = pdf(d, point.X);
            break;
        case Operation::Quantile:
            r = quantile(d, kP);
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string Name(const char* who, Operation operation, int n) {
    return std::string(who) + "/" + kOperationNames[static_cast<int>(operation)] +
           "/n=" + std::to_string(n);
}

// The console report, and at the end the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double perCall = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [entry, inserted] = Best.try_emplace(run.run_name.function_name, perCall);
            if (!inserted && perCall < entry->second)
                entry->second = perCall;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nNon-central t, time per call (fastest repetition), ours against Boost.Math "
                    "(long double):\n");
        std::printf("%-10s %-9s %14s %14s %12s\n", "n", "operation", "ours (us)", "Boost (us)",
                    "ours/Boost");
        for (const int n : kSampleSizes) {
            for (const Operation operation :
                 {Operation::Cdf, Operation::Density, Operation::Quantile}) {
                const auto ours = Best.find(Name("ours", operation, n));
                const auto boost = Best.find(Name("Boost", operation, n));
                if (ours == Best.end() || boost == Best.end())
                    continue;
                std::printf("%-10d %-9s %14.2f %14.2f %12.2f\n", n,
                            kOperationNames[static_cast<int>(operation)], ours->second * 1e6,
                            boost->second * 1e6, ours->second / boost->second);
            }
        }
    }

private:
    std::map<std::string, double> Best;
};

} // namespace

int main(int argc, char** argv) {
    for (const int n : kSampleSizes) {
        for (const Operation operation :
             {Operation::Cdf, Operation::Density, Operation::Quantile}) {
            benchmark::RegisterBenchmark(Name("ours", operation, n).c_str(), Ours, operation, n)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(Name("Boost", operation, n).c_str(), Boost, operation, n)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // Defaults for a machine shared with other work; flags given on the command line come later
    // and win.
    std::vector<char*> arguments{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.2";
    arguments.push_back(repetitions.data());
    arguments.push_back(interleaving.data());
    arguments.push_back(minTime.data());
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
