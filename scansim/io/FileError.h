#pragma once
// The one error type of scansim's files: it names the file, the field (a path such as "/slices/0/thickness", empty for
// the file as a whole) and what is wrong. The command line turns it into exit status 2.

#include <stdexcept>
#include <string>

namespace scansim {

class FileError : public std::runtime_error
{
public:
    FileError(const std::string& file, const std::string& field, const std::string& problem)
        : std::runtime_error(describe(file, field, problem)), m_file(file), m_field(field)
    {
    }

    const std::string& file() const { return m_file; }
    const std::string& field() const { return m_field; }

private:
    static std::string describe(const std::string& file, const std::string& field, const std::string& problem)
    {
        return field.empty() ? file + ": " + problem : file + ": " + field + ": " + problem;
    }

    std::string m_file;
    std::string m_field;
};

} // namespace scansim
