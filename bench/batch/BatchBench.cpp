// SPDX-License-Identifier: GPL-3.0-or-later
// Rows per second of the batch mode, and its memory. 10,000 typical individuals (n from 10 to
// 200, r from 0 to 0.9, discrepancies between the two z scores up to 4 SD) through the
// worksheet's analysis, on one thread and on two. The CSV reading and writing of the same table
// is measured beside it to show that the analysis is what costs, and 1,000,000 checked rows
// stream through the batch command in constant memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"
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

// One row at the largest sample size the batch accepts (2147483647), and one far beyond the
// report's bound on the discrepancy: each costs about what a typical row costs, whatever n.
void ExtremeRow(benchmark::State& state) {
    const std::array<std::string, 8> inputs =
        state.range(0) == 0
            ? std::array<std::string, 8>{"100", "15", "100", "15", "0.6", "2147483647", "80", "104"}
            : std::array<std::string, 8>{"100", "15", "100", "15", "0.6", "1000000", "80", "600"};
    for (auto _ : state) {
        const RowOutcome outcome = AnalyseRow(inputs);
        if (!outcome.Succeeded())
            state.SkipWithError(outcome.error.c_str());
        benchmark::DoNotOptimize(outcome.values);
    }
}
BENCHMARK(ExtremeRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// 1,000,000 rows streamed from a file to a file by the batch command, with the worksheet's
// checks on every row: each row is refused by the sample-size check (n = 2), so the rows cost
// what the reading, checking, ordering and writing cost, and not the limit search (whose time
// per row analysis_bench and TypicalRowsOnThreads measure). peak_rss_mb is the process's peak
// resident memory so far: it stays flat however many rows stream through.
void MillionCheckedRowsStreamed(benchmark::State& state) {
    constexpr std::size_t rowCount = 1000000;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("gapscore-batch-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "million.csv";
    {
        std::ofstream file(input, std::ios::binary);
        file << "id,clinician,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\r\n";
        for (std::size_t i = 0; i < rowCount; ++i)
            file << "case " << i << ",Dr. A,100,15,100,15,0.6,2,80,104\r\n";
    }
    BatchOptions options;
    options.inputPath = input.string();
    options.outputPath = (folder / "results.csv").string();
    options.threads = static_cast<unsigned>(state.range(0));
    std::ostringstream out, messages;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBatch(options, AnalyseRow, out, messages));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rowCount * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    std::filesystem::remove_all(folder);
}
BENCHMARK(MillionCheckedRowsStreamed)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
