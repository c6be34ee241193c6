// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error when the program starts without them (a shell's `<&-`,
// `>&-`, `2>&-`). A closed descriptor 0, 1 or 2 would be the first number the system hands out
// for the next file opened, the event descriptor of Qt's application for example, and the
// program would then read its input from it or write its results into it. So the closed ones
// are opened on /dev/null first of all, and remembered: what the user asked to read from or
// write to a closed stream is refused in words.
#pragma once

#include <optional>
#include <string>

struct BatchOptions;

// Call first thing in main, before anything opens a file.
void GuardStandardStreams();

// Whether descriptor 0, 1 or 2 was closed when the program started.
bool StandardStreamWasClosed(int fd);

// Writes text to standard output, all of it. On failure, returns why ("it is closed", or the
// system's words, such as "No space left on device").
std::optional<std::string> WriteStandardOutput(const std::string& text);

// Why the batch cannot use its standard streams as the options ask (standard input or
// output closed, or standard output being the input file itself); nothing when it can.
std::optional<std::string> BatchStandardStreamProblem(const BatchOptions& options);
