#pragma once

// A file of cases named on the command line (- for standard input), read as it comes.

#include "Command.h"
#include "cases/CaseReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

/// The input, open: a file descriptor read as it comes, closed at the end. A file that cannot be
/// opened, or a directory, is a usage error of `option`.
class InputFile {
public:
    InputFile(const std::string& path, std::string_view option)
        : name_(path == "-" ? "(standard input)" : path)
    {
        if (path == "-") {
            fd_ = STDIN_FILENO;
            owned_ = false;
        } else {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0)
                throw UsageError(std::string(option) + ": cannot open " + Quoted(path) + ": " +
                                 std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            throw UsageError(std::string(option) + ": " + Quoted(path) + ": " + std::strerror(errno));
        if (S_ISDIR(info.st_mode))
            throw UsageError(std::string(option) + ": " + Quoted(path) + " is a directory");
        regular_ = S_ISREG(info.st_mode);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile()
    {
        if (owned_)
            ::close(fd_);
    }

    const std::string& Name() const { return name_; }
    bool Regular() const { return regular_; }

    /// Back to the start: a regular file is read twice, first to check every record.
    void Rewind()
    {
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            throw std::runtime_error(name_ + ": " + std::strerror(errno));
    }

    cases::Source Source()
    {
        return [this](std::span<char> buffer) -> std::size_t {
            for (;;) {
                const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
                if (got >= 0)
                    return static_cast<std::size_t>(got);
                if (errno != EINTR)
                    throw std::runtime_error(name_ + ": " + std::strerror(errno));
            }
        };
    }

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = true;
    bool regular_ = false;
};

/// "NAME:LINE:COLUMN: message", the column left out where the whole line is at fault.
inline std::string Where(const std::string& name, const cases::Problem& problem)
{
    return name + ":" + std::to_string(problem.line) +
           (problem.column > 0 ? ":" + std::to_string(problem.column) : std::string()) + ": " +
           problem.message;
}

} // namespace cli
