#include "WholeFile.h"

#include "Command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// How long a FIFO or a pipe may stay silent before its first byte: a named FIFO that no writer
// ever opens would otherwise be waited on for ever. Once its writer has sent something, the
// rest is waited for as long as the writer keeps it open, as cat does.
constexpr int kFirstByteWaitMs = 10'000;

} // namespace

std::string ReadWholeFile(const std::string& path, std::string_view who, const WholeFileRules& rules)
{
    const auto refuse = [&](const std::string& why) {
        return UsageError(std::string(who) + ": cannot read " + Quoted(path) + ": " + why);
    };
    // Not blocking, so that opening a FIFO does not wait for its writer: poll does, bounded.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw refuse(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw refuse(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw refuse(std::strerror(EISDIR));
    const bool stream = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !stream)
        throw refuse("not a regular file, a FIFO or a pipe; " + std::string(rules.hint));
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        if (stream) {
            // Until a writer has opened a FIFO, poll waits rather than saying its end; once one has
            // closed it, poll says so (POLLHUP) and the read below gives the end.
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, text.empty() ? kFirstByteWaitMs : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                throw refuse(std::strerror(errno));
            if (ready == 0)
                throw refuse("nothing was written to it in " + std::to_string(kFirstByteWaitMs / 1000) +
                             " s; " + std::string(rules.hint));
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            throw refuse(std::strerror(errno));
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > rules.mostBytes)
            throw UsageError(std::string(who) + ": " + Quoted(path) + " " + std::string(rules.tooLarge));
    }
}

} // namespace cli
