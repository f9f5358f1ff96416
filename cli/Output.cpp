/*
 * Collects output in a fixed array and writes it to a descriptor when the array fills or a flush
 * is asked for. The first errno is kept in error_ and stops later writes, so FinishOutput() has to
 * come last to turn a failure into the exit status.
 */
#include "Cli.h"

#include "Command.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <unistd.h>

namespace cli {

int FdOutputBuffer::Flush()
{
    const char* next = pbase();
    while (next < pptr() && error_ == 0) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0) {
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        // write() may take only part of the bytes, so the loop resumes after those taken.
        next += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_); // after a failure the rest cannot be written anyway
    return error_;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c)
{
    if (Flush() != 0)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FinishOutput(FdOutputBuffer& out, int status, std::ostream& err)
{
    const int error = out.Flush();
    if (error == 0)
        return status;
    err << "trilab-cli: cannot write the results: " << std::strerror(error) << "\n";
    return kExitFailure;
}

} // namespace cli
