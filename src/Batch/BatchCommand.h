// SPDX-License-Identifier: GPL-3.0-or-later
// gapscore --batch: many individuals against one control sample, from a CSV file to a CSV file.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "Batch/BatchRun.h"
#include "Batch/MachineOutput.h"
#include "Metrics_Papers/ExitStatus.h"

// The name that stands for standard input (--batch) and standard output (--output).
constexpr std::string_view StandardStreamName = "-";

struct BatchOptions {
    std::string inputPath;                 // "-": standard input
    std::optional<std::string> outputPath; // absent or "-": `out`
    std::optional<std::string> controls;   // "mean_x,sd_x,mean_y,sd_y,r,n"
    unsigned threads = 0;                  // 0: DefaultBatchThreads()
    bool showProgress = false;             // rows done and the time left, on `messages`
    bool excel = false;                    // begin the output with a UTF-8 byte-order mark
    // A file not separated by ',' whose rows show no decimal mark: write decimal commas.
    bool decimalComma = false;
    OutputFormat format = OutputFormat::Csv; // Csv, or Json: JSON Lines (MachineOutput.h)
    std::string programVersion{};            // in each JSON line
};

// Reads the input (a regular file, or a pipe), streams its rows through `analyse` and writes
// the output table to outputPath whole or not at all (OutputTarget: through a symbolic link
// that may be followed, keeping the file's owner and mode; an earlier file is replaced only
// by a complete table; never the input file itself) or to `out`. Memory stays bounded whatever the
// number of rows. Problems with the file itself go to `messages` as one line that says which.
// Returns one of the exit statuses above.
int RunBatch(const BatchOptions& options, const RowAnalysis& analyse, std::ostream& out,
             std::ostream& messages);

// The batch mode's part of the --help text; its JSON example names programVersion.
std::string BatchHelpText(const std::string& programVersion);
