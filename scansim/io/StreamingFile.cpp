/*
 * Writes a file piece by piece without exposing a half-written one. Text collects in a buffer and
 * goes to a temporary file; commit makes it durable and renames it over the target. Until that
 * rename succeeds, the target stays as it was.
 */
#include "scansim/io/StreamingFile.h"

#include "scansim/io/AtomicFile.h"
#include "scansim/io/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scansim {
namespace {

constexpr mode_t newFileMode = 0644;

std::string reason()
{
    return std::strerror(errno);
}

} // namespace

StreamingFile::StreamingFile(const std::string& path) : m_path(replaceableTarget(path)), m_buffer(new char[bufferSize])
{
    // Beside the target, because rename cannot cross file systems. mkstemp fills in the Xs in
    // place and opens the file.
    m_temporary = m_path + ".XXXXXX";
    m_fd = ::mkstemp(m_temporary.data());
    if (m_fd < 0)
        throw FileError(m_path, "", "cannot create a temporary file beside it: " + reason());
}

StreamingFile::~StreamingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Text still in the buffer is dropped along with the temporary file.
    if (!m_committed)
        std::remove(m_temporary.c_str());
}

void StreamingFile::write(std::string_view text)
{
    if (m_used + text.size() > bufferSize)
        flush();
    if (text.size() > bufferSize) {
        // Larger than the buffer: in buffer-sized parts.
        while (!text.empty()) {
            const std::size_t part = std::min(text.size(), bufferSize);
            std::memcpy(m_buffer.get(), text.data(), part);
            m_used = part;
            flush();
            text.remove_prefix(part);
        }
        return;
    }
    std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
    m_used += text.size();
}

void StreamingFile::flush()
{
    const char* data = m_buffer.get();
    std::size_t left = m_used;
    // The system may accept only part of the data, so the rest is offered again.
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(m_path, "", "cannot write: " + reason());
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    m_used = 0;
}

void StreamingFile::commit()
{
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    flush();
    if (::fsync(m_fd) != 0)
        throw FileError(m_path, "", "cannot flush: " + reason());
    // mkstemp makes the file private to its owner, so it is given the old file's mode, or 0644
    // when there is none.
    struct stat existing = {};
    const mode_t mode = ::stat(m_path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;
    if (::fchmod(m_fd, mode) != 0)
        throw FileError(m_path, "", "cannot set permissions: " + reason());
    const int fd = m_fd;
    // Given up before close, so that the destructor cannot close the same descriptor twice.
    m_fd = -1;
    if (::close(fd) != 0)
        throw FileError(m_path, "", "cannot close: " + reason());
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        throw FileError(m_path, "", "cannot replace: " + reason());
    m_committed = true;
}

} // namespace scansim
