#pragma once
// A file written as it grows (the event log of a long run) that still appears complete or not at all: the text goes to
// a temporary file beside the target through a fixed buffer, and `commit` flushes it and renames it into place. Without
// a commit the temporary file is removed and an existing target stays as it was.

#include <memory>
#include <string>
#include <string_view>

namespace scansim {

class StreamingFile
{
public:
    // Throws FileError when the temporary file cannot be created.
    explicit StreamingFile(const std::string& path);
    ~StreamingFile();
    StreamingFile(const StreamingFile&) = delete;
    StreamingFile& operator=(const StreamingFile&) = delete;

    // Throws FileError when the disk refuses the text.
    void write(std::string_view text);
    void commit();

    const std::string& path() const { return m_path; }

private:
    void flush();

    static constexpr std::size_t bufferSize = 1u << 20;

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    bool m_committed = false;
};

} // namespace scansim
