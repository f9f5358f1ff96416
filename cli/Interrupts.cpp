#include "Cli.h"

#include "Progress.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<int> deferring{0};
std::atomic<int> pendingSignal{0};
std::atomic<bool> eraseProgressLine{false};

// Erases the progress line, which no thread writes on any more, and ends the run.
void EraseAndEnd(int signal)
{
    if (eraseProgressLine.load()) [[maybe_unused]]
        const ssize_t written = ::write(STDERR_FILENO, "\r\x1b[K", 4);
    std::signal(signal, SIG_DFL);
    std::raise(signal); // ends the run as the signal does, for the shell to see
}

extern "C" void EndRun(int signal)
{
    if (deferring.load() > 0) {
        pendingSignal.store(signal);
        return;
    }
    // A line half written is finished first, by its thread, which then ends the run.
    if (StderrProgressLine().Stop(signal, EraseAndEnd))
        EraseAndEnd(signal);
}

} // namespace

void EndRunOnInterrupt(bool errIsTerminal)
{
    eraseProgressLine = errIsTerminal;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue; // e.g. SIGINT of a job started in the background
        action.sa_handler = EndRun;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

DeferInterrupts::DeferInterrupts()
{
    ++deferring;
}

DeferInterrupts::~DeferInterrupts()
{
    if (--deferring == 0)
        if (const int signal = pendingSignal.exchange(0))
            EndRun(signal);
}

} // namespace cli
