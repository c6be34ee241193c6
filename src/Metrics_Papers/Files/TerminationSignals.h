// SPDX-License-Identifier: GPL-3.0-or-later
// The signals by which a process is ended from outside while it runs (an interrupt from the
// terminal, a termination request, a hang-up of the terminal, a pipe whose reader has gone),
// and a temporary file that must not outlive them. The operating system's side is
// TerminationSignalsPosix.cpp.
//
// A process ended by such a signal runs no destructor, so a half-written temporary file would
// stay behind with whatever it held. While one is registered here, the signal first removes
// it (only async-signal-safe calls: unlinkat on the folder descriptor held, then the signal
// raised again at its default action), so that the process still ends as the signal ends it
// and its parent sees the usual status. A signal that was ignored when the program started
// (nohup, a shell's trap '' SIGHUP) stays ignored. SIGKILL cannot be caught: a killed process
// can leave its temporary file, which the next run may remove (the batch does so).
#pragma once

#include <string>

// Registers the one temporary file to remove when a termination signal comes: name in the
// folder open as folderDescriptor, which must stay open until ForgetTemporaryFileOnSignal.
// Installs the handlers the first time. Call with the signals held (TerminationSignalsHeld)
// when the file is made, so that no signal falls between its making and this call.
void RemoveTemporaryFileOnSignal(int folderDescriptor, const std::string& name);

// Nothing to remove any more (the file was renamed into place, or removed).
void ForgetTemporaryFileOnSignal();

// Holds the termination signals back from the calling thread while it lives (they are
// delivered when it goes), so that a file's making and its registration, or its renaming and
// its removal from the register, happen as one step. Other threads of the process are not
// held: call it where this thread is the only one.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    // The thread's signal mask before, as the system holds it (a sigset_t on POSIX).
    alignas(8) unsigned char previousMask_[128];
};
