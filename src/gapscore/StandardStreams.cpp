// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore/StandardStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Batch/BatchCommand.h"

namespace {

std::array<bool, 3> closedAtStart{};

} // namespace

void GuardStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        closedAtStart[static_cast<std::size_t>(fd)] = true;
        // The lowest free number: this one, since the lower ones are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool StandardStreamWasClosed(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && closedAtStart[static_cast<std::size_t>(fd)];
}

std::optional<std::string> WriteStandardOutput(const std::string& text) {
    if (StandardStreamWasClosed(STDOUT_FILENO))
        return std::string("it is closed");
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (written != text.size() || std::fflush(stdout) != 0 || std::ferror(stdout))
        return std::string(errno != 0 ? std::strerror(errno) : "the write failed");
    return std::nullopt;
}

std::optional<std::string> BatchStandardStreamProblem(const BatchOptions& options) {
    const bool readsStandardInput = options.inputPath == StandardStreamName;
    const bool writesStandardOutput =
        !options.outputPath || *options.outputPath == StandardStreamName;
    if (readsStandardInput && StandardStreamWasClosed(STDIN_FILENO))
        return std::string("standard input is closed: give a CSV file, or pipe one in");
    if (writesStandardOutput && StandardStreamWasClosed(STDOUT_FILENO))
        return std::string("cannot write the results: standard output is closed (give "
                           "--output OUT.csv, or redirect standard output to a file)");
    if (writesStandardOutput && !readsStandardInput) {
        // `gapscore --batch f.csv >>f.csv` would read its own results as rows, without end.
        struct stat output {
        }, input{};
        if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) &&
            ::stat(options.inputPath.c_str(), &input) == 0 && input.st_dev == output.st_dev &&
            input.st_ino == output.st_ino)
            return std::string("cannot write the results: standard output is the input file '") +
                   options.inputPath + "' itself (give --output with another name)";
    }
    return std::nullopt;
}
