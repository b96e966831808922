#pragma once
// A procedure that reads as its table of contents: its steps run in order, and the first that does not answer ok
// ends it with its status.

#include "platform/system/Status.h"

#include <initializer_list>

namespace steps {

// The steps of a procedure on its context: a table (an array of step pointers) or a list written at the call.
template <class Context> using List = std::initializer_list<Status (*)(Context&)>;

template <class Context, class Table> Status run(Context& context, const Table& table)
{
    for (const auto step : table) {
        const Status s = step(context);
        if (s != status::ok)
            return s;
    }
    return status::ok;
}

template <class Context> Status run(Context& context, List<Context> list)
{
    return run<Context, List<Context>>(context, list);
}

} // namespace steps
