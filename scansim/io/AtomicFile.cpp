/*
 * Writes text files by replacement and reads whole files with a size limit, reporting failures as
 * FileError. A write first resolves the target, then fills, flushes, sets the mode of and closes a
 * temporary file, and renames it last. Two small owner classes close the descriptor and remove the
 * temporary file when any step throws, so the steps need no cleanup of their own.
 */
#include "scansim/io/AtomicFile.h"

#include "scansim/io/FileError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scansim {
namespace {

// A new file is readable by everyone, as an editor would leave it; a replaced one keeps its permissions.
constexpr mode_t newFileMode = 0644;

// Reads errno, so it has to be called before another library call can change it.
std::string reason()
{
    return std::strerror(errno);
}

// A file descriptor that is closed however the write ends.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now so that a failing close (a full disk on some file systems) is reported.
    bool close()
    {
        const int fd = m_fd;
        // Given up before the close, so the destructor cannot close the same number again, even
        // when this close fails.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The temporary file is removed unless it has been renamed into place.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_kept)
            std::remove(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

// write may take fewer bytes than asked, so the loop continues from where it stopped: of 100 bytes
// with 60 taken, the next call offers the remaining 40. An interrupted call is repeated.
void writeAll(int fd, const std::string& text, const std::string& target)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(target, "", "cannot write: " + reason());
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

std::string replaceableTarget(const std::string& path)
{
    if (path.empty())
        throw FileError("(empty file name)", "", "cannot write a file without a name");
    struct stat existing = {};
    // stat follows symbolic links. A path in a folder that does not exist also passes here as a
    // new file, and the write then fails when the temporary file is created.
    if (::stat(path.c_str(), &existing) != 0)
        return path; // a new file
    if (!S_ISREG(existing.st_mode))
        throw FileError(path, "", S_ISDIR(existing.st_mode) ? "is a directory" : "is not a regular file");
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        throw FileError(path, "", "cannot resolve: " + reason());
    return resolved;
}

void writeFileAtomically(const std::string& requested, const std::string& text)
{
    const std::string path = replaceableTarget(requested);
    struct stat existing = {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // The temporary file shares the target's folder because rename cannot move a file between file
    // systems. mkstemp replaces the six X characters in place, so pattern holds the real name
    // afterwards.
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw FileError(path, "", "cannot create a temporary file beside it: " + reason());
    Descriptor descriptor(fd);
    TemporaryFile temporary(pattern);

    writeAll(descriptor.get(), text, path);
    if (::fsync(descriptor.get()) != 0)
        throw FileError(path, "", "cannot flush: " + reason());
    // mkstemp creates the file readable by its owner alone, so the mode must be set explicitly.
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode;
    if (::fchmod(descriptor.get(), mode) != 0)
        throw FileError(path, "", "cannot set permissions: " + reason());
    if (!descriptor.close())
        throw FileError(path, "", "cannot close: " + reason());
    // Comes after the flush and the close, so that a failure in either is seen while the old file
    // is still in place.
    if (std::rename(temporary.path().c_str(), path.c_str()) != 0)
        throw FileError(path, "", "cannot replace: " + reason());
    // The temporary name has gone with the rename, so the destructor must not remove it any more.
    temporary.keep();
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    // Plain POSIX reads: this also serves the controller program before its static objects exist.
    Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0)
        throw FileError(path, "", "cannot open: " + reason());
    // Opening a folder for reading succeeds, so it is recognised here to give a clear message.
    struct stat info = {};
    if (::fstat(descriptor.get(), &info) != 0)
        throw FileError(path, "", "cannot read: " + reason());
    if (S_ISDIR(info.st_mode))
        throw FileError(path, "", "is a directory");
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(path, "", "cannot read: " + reason());
        }
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        // Tested after each piece, so a file of exactly maxBytes is accepted and the text never
        // exceeds the limit by more than one buffer. With a limit of 100000, the first 65536 bytes
        // pass and a full second piece, making 131072, is refused.
        if (text.size() > maxBytes)
            throw FileError(path, "", "is larger than " + std::to_string(maxBytes) + " bytes");
    }
}

} // namespace scansim
