// SPDX-License-Identifier: GPL-3.0-or-later
// SubmitPrintJob through CUPS: cupsPrintFile with the options as cupsAddOption builds them.
#include "TemplateResults/PrintSpooler.h"

#include <cups/cups.h>

// True means the job was queued, not that it has been printed; reason is then left unchanged.
bool SubmitPrintJob(const std::string& queue, const std::string& path, const std::string& title,
                    const SpoolerOptions& options, std::string& reason) {
    cups_option_t* cupsOptions = nullptr;
    int optionCount = 0;
    // cupsAddOption may reallocate the array, so pointer and count are carried along; a repeated
    // name replaces its earlier value.
    for (const auto& [option, value] : options)
        optionCount = cupsAddOption(option.c_str(), value.c_str(), optionCount, &cupsOptions);
    const int job =
        cupsPrintFile(queue.c_str(), path.c_str(), title.c_str(), optionCount, cupsOptions);
    // Freed before the result is tested, so both returns release the options.
    cupsFreeOptions(optionCount, cupsOptions);
    if (job == 0) {
        reason = cupsLastErrorString();
        return false;
    }
    return true;
}
