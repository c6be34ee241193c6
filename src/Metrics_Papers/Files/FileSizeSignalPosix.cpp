// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Files/FileSizeSignal.h"

#include <csignal>

// While SIGXFSZ is ignored, the oversized write itself returns EFBIG.
void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
