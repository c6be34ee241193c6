// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of the program, in one place: the manual page's EXIT STATUS section and
// `gapscore --help` describe these numbers.
#pragma once

// The windows closed, or the report, help or version was written.
constexpr int ExitSuccess = 0;
// --report: the analysis failed (its sentence is on standard error).
constexpr int ExitAnalysisError = 1;
// A refused field text, or a command line that cannot be read.
constexpr int ExitRefused = 2;
// Standard output cannot be written (closed, or a full device).
constexpr int ExitOutputFailed = 2;

// --report --format csv|json: the same statuses as the report in words.
constexpr int ReportSucceeded = ExitSuccess;
constexpr int ReportAnalysisFailed = ExitAnalysisError;
constexpr int ReportRefused = ExitRefused;

// --batch: every row analysed; the input, the options or the output cannot be used; some rows
// could not be analysed (their error column says why).
constexpr int BatchAllRowsSucceeded = ExitSuccess;
constexpr int BatchFileUnusable = 2;
constexpr int BatchSomeRowsFailed = 3;
