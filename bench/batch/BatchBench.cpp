// Rows per second of the batch mode: 10,000 typical individuals (n from 10 to 200, r from 0
// to 0.9, discrepancies between the two z scores up to 4 SD) through the worksheet's
// analysis, on one thread and on two. The CSV reading and writing of the same table is
// measured beside it to show that the analysis is what costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <random>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchRun.h"

namespace {

constexpr std::size_t TypicalRowCount = 10000;

std::string Decimals(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A fixed seed: every run measures the same rows.
const std::vector<BatchRow>& TypicalRows() {
    static const std::vector<BatchRow> rows = [] {
        std::mt19937_64 generator(20240611);
        std::uniform_int_distribution<int> sampleSize(10, 200);
        std::uniform_real_distribution<double> correlation(0.0, 0.9);
        std::uniform_real_distribution<double> zScore(-3.0, 3.0);
        std::uniform_real_distribution<double> discrepancy(-4.0, 4.0);
        std::vector<BatchRow> result(TypicalRowCount);
        for (std::size_t i = 0; i < result.size(); ++i) {
            const double zX = zScore(generator);
            const double zY = zX + discrepancy(generator);
            result[i].inputs = {"100",
                                "15",
                                "50",
                                "10",
                                Decimals(correlation(generator), 2),
                                std::to_string(sampleSize(generator)),
                                Decimals(100 + 15 * zX, 1),
                                Decimals(50 + 10 * zY, 1)};
            result[i].cells = {"case " + std::to_string(i + 1)};
            result[i].cells.insert(result[i].cells.end(), result[i].inputs.begin(),
                                   result[i].inputs.end());
        }
        return result;
    }();
    return rows;
}

void TypicalRowsOnThreads(benchmark::State& state) {
    const auto& rows = TypicalRows();
    const auto threads = static_cast<unsigned>(state.range(0));
    std::size_t failed = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        const auto outcomes = ProcessRows(rows, AnalyseRow, threads);
        for (const auto& outcome : outcomes)
            failed += outcome.Succeeded() ? 0 : 1;
        benchmark::DoNotOptimize(outcomes.data());
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows.size() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failed_rows"] = static_cast<double>(failed);
    // CPU seconds of the whole process (every thread): on a shared machine the wall clock
    // also counts the time that other programs held the cores.
    state.counters["process_cpu_s"] = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
}
BENCHMARK(TypicalRowsOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The reading, mapping and writing of the same table, without the analysis.
void CsvReadAndWriteOnly(benchmark::State& state) {
    const auto& rows = TypicalRows();
    RowOutcome outcome;
    outcome.values = std::array<double, 8>{-1.3333333333333333,
                                           0.26666666666666666,
                                           -1.7597653,
                                           0.044497,
                                           0.088994,
                                           4.4497,
                                           0.9041,
                                           11.479};
    std::vector<std::string> header{"id"};
    for (const auto name : BatchInputColumns())
        header.emplace_back(name);
    std::string input = CsvLine(header);
    for (const auto& row : rows)
        input += CsvLine(row.cells);
    for (auto _ : state) {
        const CsvTable table = ParseCsv(input);
        const BatchLayout layout = MakeBatchLayout(table.records.at(0), std::nullopt, false);
        std::string output = FormatHeaderLine(layout);
        for (const auto& row : MapBatchRows(table, std::nullopt))
            output += FormatBatchLine(layout, row, outcome);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CsvReadAndWriteOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
