// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a print job to the system's print spooler, which tells whether the printer took it.
// The system's side is PrintSpoolerCups.cpp (libcups).
#pragma once

#include <string>
#include <utility>
#include <vector>

// Options of a print job, by the spooler's names ("copies", "page-ranges"...).
using SpoolerOptions = std::vector<std::pair<std::string, std::string>>;

// Queues the file at path (the name in the system's encoding) as one job named title (UTF-8) on
// the printer queue, with the options. False, with the spooler's reason (UTF-8), when the
// spooler or the printer does not accept it.
bool SubmitPrintJob(const std::string& queue, const std::string& path, const std::string& title,
                    const SpoolerOptions& options, std::string& reason);
