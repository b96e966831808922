#pragma once
// Walks the fields of a record by stable names, so that a reader or writer (JSON, a dump, a comparison) can handle
// every field without knowing the record. Names are dotted paths; elements of record arrays carry their index as a path
// element ("preparations.rsat.3.thickness"). Arrays of numbers are handed over whole with their length.

#include <cstddef>
#include <string>

class FieldVisitor
{
public:
    virtual ~FieldVisitor() = default;
    virtual void field(const std::string& name, long& value) = 0;
    virtual void field(const std::string& name, double& value) = 0;
    virtual void field(const std::string& name, bool& value) = 0;
    virtual void field(const std::string& name, std::string& value) = 0;
    virtual void field(const std::string& name, long* values, std::size_t count) = 0;
    virtual void field(const std::string& name, double* values, std::size_t count) = 0;
};

class ConstFieldVisitor
{
public:
    virtual ~ConstFieldVisitor() = default;
    virtual void field(const std::string& name, const long& value) = 0;
    virtual void field(const std::string& name, const double& value) = 0;
    virtual void field(const std::string& name, const bool& value) = 0;
    virtual void field(const std::string& name, const std::string& value) = 0;
    virtual void field(const std::string& name, const long* values, std::size_t count) = 0;
    virtual void field(const std::string& name, const double* values, std::size_t count) = 0;
};
