// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchRun.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// How often the progress is told while rows run.
constexpr auto ProgressInterval = std::chrono::milliseconds(200);

RowOutcome FailedRow(std::string error) {
    RowOutcome outcome;
    outcome.error = error.empty() ? "unexpected error" : std::move(error);
    return outcome;
}

// The analysis of one row, with every exception kept in the row.
RowOutcome GuardedAnalysis(const RowAnalysis& analyse, const BatchRow& row) {
    if (!row.error.empty())
        return FailedRow(row.error);
    try {
        return analyse(row.inputs);
    } catch (const std::exception& error) {
        return FailedRow(error.what());
    } catch (...) {
        return FailedRow("unexpected error");
    }
}

// About what a row holds in memory.
std::size_t RowBytes(const BatchRow& row) {
    std::size_t bytes = sizeof(BatchRow);
    for (const auto& cell : row.cells)
        bytes += sizeof(std::string) + cell.size();
    for (const auto& input : row.inputs)
        bytes += input.size();
    return bytes + row.error.size();
}

} // namespace

unsigned DefaultBatchThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t StreamRows(const RowSource& source, const RowAnalysis& analyse, unsigned threads,
                       const RowSink& sink, const BatchProgress& progress) {
    struct Slot {
        BatchRow row;
        RowOutcome outcome;
        std::size_t bytes = 0;
        bool done = false;
    };
    // Rows read and not yet written, oldest first. A worker keeps a reference to its slot while
    // it computes: a deque's references survive push_back, and only finished slots are popped.
    std::deque<Slot> window;
    std::size_t frontIndex = 0; // the input index of window.front()
    std::size_t nextIndex = 0;  // the next row for a worker
    std::size_t windowBytes = 0;
    bool exhausted = false;    // the source has no more rows
    bool abandoned = false;    // the run ends early: workers stop at once
    std::size_t doneCount = 0; // finished slots in the window
    std::mutex mutex;
    std::condition_variable workReady, rowDone;

    const std::size_t workerCount = std::max(1u, threads);
    const std::size_t windowRows = WindowRowsPerThread * workerCount;
    // The writer wakes once a quarter of the window can be written, not for every row: a wake
    // per row (a futex call and a context switch) cost a fifth of the time on two cores.
    const std::size_t drainRows = std::max<std::size_t>(1, windowRows / 4);
    const auto writable = [&] {
        return !window.empty() && window.front().done &&
               doneCount >= std::min(drainRows, window.size());
    };

    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            workReady.wait(lock, [&] {
                return abandoned || exhausted || nextIndex < frontIndex + window.size();
            });
            if (abandoned || nextIndex >= frontIndex + window.size())
                return;
            Slot& slot = window[nextIndex++ - frontIndex];
            lock.unlock();
            RowOutcome outcome = GuardedAnalysis(analyse, slot.row);
            lock.lock();
            slot.outcome = std::move(outcome);
            slot.done = true;
            ++doneCount;
            // Only a finished row can make the writer's condition true: this worker tells it.
            if (writable())
                rowDone.notify_one();
        }
    };

    std::vector<std::thread> workers;
    // Stops and joins the workers however the run ends (declared before the lock below, so
    // that it runs after the lock is released).
    struct Joiner {
        std::vector<std::thread>& workers;
        std::mutex& mutex;
        bool& abandoned;
        std::condition_variable& workReady;
        ~Joiner() {
            {
                const std::lock_guard lock(mutex);
                abandoned = true;
            }
            workReady.notify_all();
            for (auto& worker : workers)
                worker.join();
        }
    } joiner{workers, mutex, abandoned, workReady};
    workers.reserve(workerCount);
    for (std::size_t w = 0; w < workerCount; ++w)
        workers.emplace_back(work);

    std::size_t written = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex);
    for (;;) {
        while (!window.empty() && window.front().done) {
            Slot slot = std::move(window.front());
            window.pop_front();
            ++frontIndex;
            --doneCount;
            windowBytes -= slot.bytes;
            lock.unlock();
            sink(slot.row, slot.outcome);
            ++written;
            lock.lock();
        }
        if (progress && std::chrono::steady_clock::now() - lastProgress >= ProgressInterval) {
            lastProgress = std::chrono::steady_clock::now();
            lock.unlock();
            progress(written);
            lock.lock();
        }
        if (exhausted && window.empty())
            break;
        const bool room = !exhausted && window.size() < windowRows &&
                          (window.empty() || windowBytes < WindowBytes);
        if (room) {
            lock.unlock();
            std::optional<BatchRow> row = source();
            lock.lock();
            if (!row) {
                exhausted = true;
                workReady.notify_all();
                continue;
            }
            const std::size_t bytes = RowBytes(*row);
            window.push_back(Slot{std::move(*row), {}, bytes, false});
            windowBytes += bytes;
            workReady.notify_one();
            continue;
        }
        rowDone.wait_for(lock, ProgressInterval, writable);
    }
    lock.unlock();
    if (progress)
        progress(written);
    return written;
}

std::vector<RowOutcome> ProcessRows(const std::vector<BatchRow>& rows, const RowAnalysis& analyse,
                                    unsigned threads) {
    std::size_t next = 0;
    std::vector<RowOutcome> outcomes;
    outcomes.reserve(rows.size());
    StreamRows(
        [&]() -> std::optional<BatchRow> {
            if (next == rows.size())
                return std::nullopt;
            return rows[next++];
        },
        analyse, threads,
        [&](const BatchRow&, const RowOutcome& outcome) { outcomes.push_back(outcome); });
    return outcomes;
}

std::string ShortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatHeaderLine(const BatchLayout& layout) {
    return CsvLine(layout.outputHeader, layout.delimiter);
}

std::string FormatBatchLine(const BatchLayout& layout, const BatchRow& row,
                            const RowOutcome& outcome) {
    std::vector<std::string> fields = row.cells;
    for (std::size_t i = 0; i < BatchResultColumns().size(); ++i) {
        std::string number = outcome.values ? ShortestText((*outcome.values)[i]) : "";
        if (layout.decimalComma)
            std::replace(number.begin(), number.end(), '.', ',');
        fields.push_back(std::move(number));
    }
    fields.push_back(outcome.error);
    return CsvLine(fields, layout.delimiter);
}
