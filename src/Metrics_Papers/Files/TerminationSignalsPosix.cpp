// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals on a POSIX system: sigaction(2), unlinkat(2), raise(3). The handler
// calls only functions that POSIX lists as async-signal-safe, and reads the register through
// lock-free atomics.
#include "Metrics_Papers/Files/TerminationSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

// SIGKILL and SIGSTOP cannot be caught; SIGQUIT is left to dump core as asked.
constexpr int TerminationSignalList[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A file name has at most NAME_MAX (255) bytes.
constexpr std::size_t NameCapacity = 256;
char registeredName[NameCapacity];
// The folder of registeredName, or -1 while nothing is registered. Exchanged in the handler,
// so that of two signals met at once on two threads only one removes the file.
std::atomic<int> registeredFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RemoveThenEnd(int signal) {
    const int folder = registeredFolder.exchange(-1);
    if (folder >= 0)
        ::unlinkat(folder, registeredName, 0);
    // The default action, raised again: it is held until this handler returns, then ends the
    // process as the signal would have, with the status a parent expects.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
}

sigset_t TerminationSignalSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : TerminationSignalList)
        ::sigaddset(&set, signal);
    return set;
}

// Takes over each signal that still has its default action; one ignored (nohup) or handled
// by someone else is left as it is.
void InstallHandlers() {
    for (const int signal : TerminationSignalList) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction removing {};
        removing.sa_handler = RemoveThenEnd;
        removing.sa_mask = TerminationSignalSet(); // one handler at a time on a thread
        removing.sa_flags = SA_RESTART;
        ::sigaction(signal, &removing, nullptr);
    }
}

} // namespace

void RemoveTemporaryFileOnSignal(int folderDescriptor, const std::string& name) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    registeredFolder.store(-1); // the handler reads no half-written name
    const std::size_t length = std::min(name.size(), NameCapacity - 1);
    std::memcpy(registeredName, name.data(), length);
    registeredName[length] = '\0';
    registeredFolder.store(folderDescriptor);
}

void ForgetTemporaryFileOnSignal() {
    registeredFolder.store(-1);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof previousMask_);
    const sigset_t held = TerminationSignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    std::memcpy(previousMask_, &previous, sizeof previous);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    sigset_t previous;
    std::memcpy(&previous, previousMask_, sizeof previous);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
