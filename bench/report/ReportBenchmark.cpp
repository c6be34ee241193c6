// SPDX-License-Identifier: GPL-3.0-or-later
// What a script pays per patient: whole processes of `gapscore --report` at n = 30, each
// interleaved with the Boost.Math peer (report_peer) computing the same report, which must
// print the same bytes. The wall time of gapscore is the benchmark's time; the counters give
// both programs' wall and CPU times (user + system, from wait4) per call and their ratio.
//
//   report_bench [--gapscore=PATH]... [Google Benchmark options]
//
// Each --gapscore (by default the one built beside this benchmark) is measured in its own
// benchmark against the peer, so two builds compare in one run, e.g.
//   report_bench --gapscore=/tmp/old/gapscore --gapscore=build/src/gapscore/gapscore
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// The worked example: means 100 and 100, SDs 15 and 15, r = 0.6, n = 30, scores 80 and 104.
const std::vector<std::string> ReportTexts = {"100", "15", "100", "15", "0.6", "30", "80", "104"};
// Whole-process calls of each program per benchmark: wall time per call over 1,000 calls.
constexpr int Calls = 1000;

struct Run {
    std::string output;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    bool succeeded = false;
};

// The environment of a script under the C locale and without a display.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        if (!variable.starts_with("LC_ALL=") && !variable.starts_with("DISPLAY=") &&
            !variable.starts_with("WAYLAND_DISPLAY=") && !variable.starts_with("QT_QPA_PLATFORM="))
            variables.emplace_back(variable);
    }
    variables.emplace_back("LC_ALL=C");
    return variables;
}

// Runs program with arguments, its standard output read whole through a pipe.
Run RunProcess(const std::vector<std::string>& command) {
    static const std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> argv, envp;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    Run run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                run.output.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        rusage usage{};
        while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        run.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto seconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
        };
        run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ::close(pipeEnds[0]);
    return run;
}

std::vector<std::string> Command(const std::string& program, bool withReportOption) {
    std::vector<std::string> command{program};
    if (withReportOption)
        command.emplace_back("--report");
    command.insert(command.end(), ReportTexts.begin(), ReportTexts.end());
    return command;
}

void BM_ReportProcess(benchmark::State& state, const std::string& gapscore) {
    const auto gapscoreCommand = Command(gapscore, true);
    const auto peerCommand = Command(GAPSCORE_REPORT_PEER, false);
    const Run gapscoreRun = RunProcess(gapscoreCommand);
    const Run peerRun = RunProcess(peerCommand);
    if (!gapscoreRun.succeeded || !peerRun.succeeded) {
        state.SkipWithError("a program did not run, or failed");
        return;
    }
    if (gapscoreRun.output != peerRun.output) {
        state.SkipWithError("gapscore and the peer print different reports");
        return;
    }

    double gapscoreWall = 0, gapscoreCpu = 0, peerWall = 0, peerCpu = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        // Turn about, so that neither program always meets a cache the other has warmed.
        Run first = RunProcess(peerFirst ? peerCommand : gapscoreCommand);
        Run second = RunProcess(peerFirst ? gapscoreCommand : peerCommand);
        const Run& mine = peerFirst ? second : first;
        const Run& peer = peerFirst ? first : second;
        peerFirst = !peerFirst;
        if (!mine.succeeded || !peer.succeeded) {
            state.SkipWithError("a program failed during the measurement");
            return;
        }
        state.SetIterationTime(mine.wallSeconds);
        gapscoreWall += mine.wallSeconds;
        gapscoreCpu += mine.cpuSeconds;
        peerWall += peer.wallSeconds;
        peerCpu += peer.cpuSeconds;
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["gapscore_wall_ms"] = 1e3 * gapscoreWall / calls;
    state.counters["gapscore_cpu_ms"] = 1e3 * gapscoreCpu / calls;
    state.counters["peer_wall_ms"] = 1e3 * peerWall / calls;
    state.counters["peer_cpu_ms"] = 1e3 * peerCpu / calls;
    state.counters["wall_ratio"] = gapscoreWall / peerWall;
    state.counters["cpu_ratio"] = gapscoreCpu / peerCpu;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> programs;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        constexpr std::string_view option = "--gapscore=";
        if (i > 0 && std::string_view(argv[i]).starts_with(option))
            programs.emplace_back(argv[i] + option.size());
        else
            rest.push_back(argv[i]);
    }
    if (programs.empty())
        programs.emplace_back(GAPSCORE_PROGRAM);
    for (const std::string& program : programs)
        benchmark::RegisterBenchmark(("BM_ReportProcess/" + program).c_str(), BM_ReportProcess,
                                     program)
            ->UseManualTime()
            ->Iterations(Calls)
            ->Unit(benchmark::kMillisecond);
    int restCount = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
