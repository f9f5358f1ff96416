#pragma once

#include <iosfwd>
#include <span>
#include <streambuf>

namespace cli {

/// Exit statuses: 0 done, 1 failed while running, 2 bad input (nothing written).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;          // progress lines go to `err` only then
    bool outIsTerminal = false;          // binary output is refused then
    std::span<const char* const> args{}; // the command line as given, for a command that hands it on
};

/// trilab-cli as a function: parses argv, runs the command, writes its output. Never throws:
/// running out of memory or any other failure is one line on `err` and exit status 1.
int RunCli(int argc, const char* const* argv, Streams streams);

/// trilab-cli as a program on the process's standard streams, checked before it exits: the
/// main() of trilab-cli and of its drawing helper.
int Main(int argc, char** argv);

/// Buffered output to a file descriptor that remembers the first failed write, so that a full
/// disk or a closed descriptor is reported rather than lost.
class FdOutputBuffer : public std::streambuf {
public:
    explicit FdOutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    FdOutputBuffer(const FdOutputBuffer&) = delete;
    FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

    /// Writes what is buffered; the errno of the first failure so far, or 0.
    int Flush();

protected:
    int_type overflow(int_type c) override;
    int sync() override { return Flush() == 0 ? 0 : -1; }

private:
    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

/// Flushes the results; a failed write becomes one line on `err` and exit status 1.
int FinishOutput(FdOutputBuffer& out, int status, std::ostream& err);

/// Ctrl-C (and SIGTERM, SIGHUP) end the run at once, erasing a progress line on a terminal.
/// A signal that was ignored when the program started stays ignored.
void EndRunOnInterrupt(bool errIsTerminal);

/// While one exists, an interrupt waits: it ends the run when the last one is destroyed. For
/// the moment a file is committed, so that an interrupt never leaves a temporary file behind.
class DeferInterrupts {
public:
    DeferInterrupts();
    ~DeferInterrupts();
    DeferInterrupts(const DeferInterrupts&) = delete;
    DeferInterrupts& operator=(const DeferInterrupts&) = delete;
};

} // namespace cli
