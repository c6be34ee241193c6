// SPDX-License-Identifier: GPL-3.0-or-later
// Makes this process unable to write files beyond a size, for as long as the object lives:
// a real failing write (the system's "File too large"), for whoever runs the tests.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a dead process
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active = false; // the limit could be set

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
