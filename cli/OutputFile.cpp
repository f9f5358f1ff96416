#include "OutputFile.h"

#include "Command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;

// Set by a failed commit when the entry became something other than a regular file meanwhile.
constexpr int kNoLongerRegular = -1;

bool IsFile(const struct stat& st, int fd)
{
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// The folder and the last name of a path: "a/b" is ("a", "b"), "b" is (".", "b"), "/b" is
// ("/", "b"), and "a/" is ("a/", "."), a folder.
std::pair<std::string, std::string> Split(const std::string& path)
{
    if (path.ends_with('/'))
        return {path, "."};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int OpenFolder(int at, const std::string& folder)
{
    return ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace

OutputFile::OutputFile(const std::string& path, const Streams& io) : path_(path)
{
    if (path.empty())
        throw UsageError("-o: the output path is empty");
    struct stat st {};
    const bool exists = path != "-" && ::stat(path.c_str(), &st) == 0;
    if (path != "-" && !exists && errno != ENOENT)
        Refuse(errno); // a link loop, a name too long, a folder that cannot be searched
    if (path == "-" || (exists && IsFile(st, STDOUT_FILENO))) {
        if (io.outIsTerminal)
            throw UsageError("-o " + Quoted(path) +
                             ": standard output is a terminal; redirect it, or give a file");
        kind_ = Kind::Stdout;
        return;
    }
    if (exists && IsFile(st, STDERR_FILENO)) {
        if (io.errIsTerminal)
            throw UsageError("-o " + Quoted(path) +
                             ": standard error is a terminal; redirect it, or give a file");
        kind_ = Kind::Stderr;
        return;
    }
    if (exists && S_ISDIR(st.st_mode))
        throw UsageError("cannot write " + Quoted(path) + ": it is a directory");
    if (exists && !S_ISREG(st.st_mode)) {
        fd_.Reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (fd_.Get() < 0)
            Refuse(errno);
        if (::isatty(fd_.Get()) == 1)
            throw UsageError("cannot write " + Quoted(path) + ": it is a terminal");
        kind_ = Kind::Special;
        return;
    }

    Resolve();
    struct stat found {};
    const bool foundEntry = ::fstatat(fd_.Get(), name_.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    if (foundEntry && S_ISDIR(found.st_mode))
        throw UsageError("cannot write " + Quoted(path) + ": it is a directory");
    // The links followed one by one must lead where the kernel's walk led: otherwise one was
    // swapped meanwhile, or it is a link of /proc that names no path.
    if (foundEntry != exists || (exists && (found.st_dev != st.st_dev || found.st_ino != st.st_ino)))
        throw UsageError("cannot write " + Quoted(path) + ": its symbolic links changed, or lead to no file");
    // In a sticky folder (/tmp) only the file's or the folder's owner may rename over a file.
    struct stat folder {};
    if (exists && ::fstat(fd_.Get(), &folder) == 0 && (folder.st_mode & S_ISVTX) && ::geteuid() != 0 &&
        found.st_uid != ::geteuid() && folder.st_uid != ::geteuid())
        Refuse(EPERM);
    const long maxName = ::fpathconf(fd_.Get(), _PC_NAME_MAX);
    if (maxName > 0 && name_.size() > static_cast<std::size_t>(maxName))
        Refuse(ENAMETOOLONG);

    // A probe now, so that a folder without room or rights costs nothing; its temporary file
    // goes at once, so that none exists while the work runs.
    const DeferInterrupts whileTheProbeExists;
    std::string probe;
    const int probeFd = CreateTemporary(probe, exists);
    if (probeFd < 0)
        Refuse(errno);
    ::close(probeFd);
    ::unlinkat(fd_.Get(), probe.c_str(), 0);
}

void OutputFile::Descriptor::Reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int OutputFile::Descriptor::Close()
{
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

void OutputFile::Refuse(int error) const
{
    throw UsageError("cannot write " + Quoted(path_) + ": " + std::strerror(error));
}

void OutputFile::Fail(int error) const
{
    throw std::runtime_error(
        "cannot write " + Quoted(path_) + ": " +
        (error == kNoLongerRegular ? "it is no longer a regular file" : std::strerror(error)));
}

// Follows symbolic links one at a time, each from the folder that holds it, to the entry at
// the end; from then on only that folder and that name are used.
void OutputFile::Resolve()
{
    auto [folder, name] = Split(path_);
    fd_.Reset(OpenFolder(AT_FDCWD, folder));
    if (fd_.Get() < 0)
        Refuse(errno);
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::fstatat(fd_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (links == kMaxLinks)
            Refuse(ELOOP);
        std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t length = ::readlinkat(fd_.Get(), name.c_str(), target.data(), target.size());
        if (length < 0)
            Refuse(errno);
        if (static_cast<std::size_t>(length) == target.size())
            Refuse(EAGAIN); // the link grew while it was read: it is being changed
        target.resize(static_cast<std::size_t>(length));
        std::tie(folder, name) = Split(target);
        fd_.Reset(OpenFolder(fd_.Get(), folder));
        if (fd_.Get() < 0)
            Refuse(errno);
    }
    name_ = name;
}

// A new file beside the target, private while it is written when it replaces one.
int OutputFile::CreateTemporary(std::string& name, bool replacing) const
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".trilab-cli-" + std::to_string(random()) + ".tmp";
        const int fd = ::openat(fd_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                replacing ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void OutputFile::Write(std::string_view bytes, std::ostream& out)
{
    switch (kind_) {
    case Kind::Stdout:
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    case Kind::Stderr:
        if (const int error = WriteAll(STDERR_FILENO, bytes))
            Fail(error);
        return;
    case Kind::Special:
        if (const int error = WriteAll(fd_.Get(), bytes))
            Fail(error);
        if (const int error = fd_.Close())
            Fail(error);
        return;
    case Kind::Regular:
        if (const int error = Commit(bytes))
            Fail(error);
        return;
    }
}

// Written to a temporary file, synced and renamed over the entry, so that the entry holds the
// old file or the whole new one, whatever happens. Returns the errno of a failure, or 0.
int OutputFile::Commit(std::string_view bytes) const
{
    const DeferInterrupts whileTheTemporaryFileExists;
    struct stat old {};
    const bool replacing = ::fstatat(fd_.Get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT)
        return errno;
    if (replacing && !S_ISREG(old.st_mode))
        return kNoLongerRegular;
    std::string temporary;
    const int fd = CreateTemporary(temporary, replacing);
    if (fd < 0)
        return errno;
    int error = 0;
    if (replacing) {
        // Owner and group first, as far as the process may set them, then the mode: a change of
        // owner clears the set-id bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) [[maybe_unused]]
            const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0)
        error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(fd_.Get(), temporary.c_str(), fd_.Get(), name_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(fd_.Get(), temporary.c_str(), 0);
        return error;
    }
    // The rename itself reaches the disk with the folder; where the folder cannot be read, the
    // file system writes it back in its own time.
    const int folder = ::openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

} // namespace cli
