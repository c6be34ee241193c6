// SPDX-License-Identifier: GPL-3.0-or-later
// The signal a write beyond the process's file size limit raises (SIGXFSZ on a POSIX system,
// whose default action ends the process). The operating system's side is
// FileSizeSignalPosix.cpp.
#pragma once

// Makes a write beyond the process's file size limit fail with "File too large" instead of
// ending the process. Process-wide; a plain system call, cheap enough to make before every
// save (whatever changed the signal's handling since).
void IgnoreFileSizeSignal();
