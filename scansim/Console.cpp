/*
 * Separates scansim's own text from whatever else is printed on standard output.
 * keepStandardOutputForOwnText duplicates the original descriptor for out() and then points
 * standard output at standard error, so printf and std::cout text lands there. Until that has been
 * called, or if it fails, out() is std::cout.
 */
#include "scansim/Console.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace scansim {
namespace {

// Writes to a file descriptor a line at a time, so that scansim's lines and the traces on standard error keep their
// order on a terminal. The stream's own put area stays empty: every character comes here.
class LineBuffer : public std::streambuf
{
public:
    explicit LineBuffer(int descriptor) : m_descriptor(descriptor) {}
    ~LineBuffer() override
    {
        // A last line without a newline is still in m_line and goes out here, before the
        // descriptor, which this object owns, is closed.
        writeOut();
        ::close(m_descriptor);
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        // An end-of-file argument carries no character; it is a request to write out what is
        // pending.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return writeOut() ? traits_type::not_eof(c) : traits_type::eof();
        return put(traits_type::to_char_type(c)) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        // The count of characters accepted is returned, so a shortfall tells the stream that
        // writing failed.
        for (std::streamsize i = 0; i < count; ++i)
            if (!put(text[i]))
                return i;
        return count;
    }
    int sync() override { return writeOut() ? 0 : -1; }

private:
    bool put(char c)
    {
        m_line.push_back(c);
        // Characters other than a newline are just collected and succeed; the newline triggers the
        // write and reports its result.
        return c != '\n' || writeOut();
    }

    bool writeOut()
    {
        std::size_t done = 0;
        // One write may take part of the line, so the loop continues from done; an interrupted
        // call is repeated, any other failure ends it.
        while (done < m_line.size()) {
            const ssize_t written = ::write(m_descriptor, m_line.data() + done, m_line.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        const bool complete = done == m_line.size();
        // Cleared after a failure too, so the unwritten rest is dropped and not sent again with
        // the next line.
        m_line.clear();
        return complete;
    }

    int m_descriptor;
    std::string m_line;
};

struct OwnOutput
{
    // The buffer is declared first so that it is destroyed last: the stream points to it.
    std::unique_ptr<LineBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
};

OwnOutput& ownOutput()
{
    static OwnOutput output;
    return output;
}

} // namespace

void keepStandardOutputForOwnText()
{
    OwnOutput& output = ownOutput();
    // A second call must not go further, as standard output already leads to standard error and
    // its duplicate would too.
    if (output.stream)
        return;
    // Text still buffered belongs to the old destination; without these flushes it would come out
    // on standard error after the switch.
    std::cout.flush();
    std::fflush(stdout);
    const int own = ::dup(STDOUT_FILENO);
    if (own < 0)
        return; // everything stays on standard output
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(own);
        return;
    }
    output.buffer = std::make_unique<LineBuffer>(own);
    output.stream = std::make_unique<std::ostream>(output.buffer.get());
}

// The answer changes once the redirection succeeds, so a reference fetched earlier still means
// std::cout.
std::ostream& out()
{
    const OwnOutput& output = ownOutput();
    return output.stream ? *output.stream : std::cout;
}

} // namespace scansim
