#pragma once

#include <stdexcept>

namespace scansim {

// A mistake of the operator's (an unknown sequence, tag or value, a missing option): exit status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace scansim
