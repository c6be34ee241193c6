// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program file lives (the normative data file is kept beside it).
#pragma once

#include <string>

// The folder of a program path by the ".exe" scan: the part before the last "\" met ahead
// of the first ".exe" ending (letters in either case); empty when there is no such ending
// or no "\" before it.
std::string ScanProgramFolder(const std::string& programPath);

// The folder of the running program file (RunningProgramPath), without a trailing separator:
// the scan over its full path, or, where the scan finds no ".exe" (as on Linux), the
// executable's own folder.
std::string GetProgramFolder();

// True when a program folder is the "bin" folder of an installed tree: the folder is named
// "bin" and a "share" folder stands beside it (/usr/bin and /usr/share, /usr/local/bin,
// ~/.local/bin, <prefix>/bin after `cmake --install`). The build tree and a folder the
// program was merely copied into have no such layout. An installed program keeps its data
// with the user, never beside itself.
bool IsInstalledProgramFolder(const std::string& folder);
