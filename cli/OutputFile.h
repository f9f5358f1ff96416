#pragma once

// A file that a command writes (map's picture, and any later command's file), found and
// checked before any work so that a bad target costs nothing, and resolved once so that the
// file written is the file checked.

#include "Cli.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace cli {

/// The target of "-o PATH", its name taken byte for byte:
/// - "-", or a path that is the process's own standard output, is standard output (refused on
///   a terminal): the shell's redirection decides, so `>> log` appends;
/// - a path that is standard error is written into it (refused on a terminal);
/// - a FIFO or a device is written into, never replaced (a terminal is refused);
/// - anything else is a regular file, followed through symbolic links (which stay) to one
///   entry of one folder, and replaced there atomically, keeping its mode and, where the
///   process may, its owner and group.
class OutputFile {
public:
    /// Opens the target; a usage error naming `path` and the system's reason where it cannot
    /// be written.
    OutputFile(const std::string& path, const Streams& io);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Writes all of `bytes`, once; standard output's go through `out`, checked with the rest
    /// of it. Throws std::runtime_error with the system's reason; no temporary file remains.
    void Write(std::string_view bytes, std::ostream& out);

    /// True when the bytes go to standard output, where nothing may follow them.
    bool SharesStdout() const { return kind_ == Kind::Stdout; }

private:
    enum class Kind { Stdout, Stderr, Special, Regular };

    [[noreturn]] void Refuse(int error) const;
    [[noreturn]] void Fail(int error) const;
    void Resolve();
    int CreateTemporary(std::string& name, bool replacing) const;
    int Commit(std::string_view bytes) const;

    // A descriptor closed with its owner, also when the constructor throws.
    class Descriptor {
    public:
        Descriptor() = default;
        ~Descriptor() { Reset(); }
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int Get() const { return fd_; }
        void Reset(int fd = -1);
        /// Closes it; the errno of a failed close, or 0.
        int Close();

    private:
        int fd_ = -1;
    };

    std::string path_; // as given, for messages
    Kind kind_ = Kind::Regular;
    Descriptor fd_;    // the special file, or the folder that holds the regular file
    std::string name_; // the regular file's entry in that folder
};

} // namespace cli
