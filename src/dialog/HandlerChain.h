#pragma once
// A chaining handler calls the handler it replaced first. When fSEQInit runs again on a loaded plug-in, the links of
// the same limits already carry the chains of the first run; registering them again would make the handlers call
// each other for ever. A registration therefore first asks a link that it alone sets whether it ran before.

// True when the link's slot holds `handler` already. The slot is left as it was.
template <class Link, class Owner, class Handler>
bool alreadyRegistered(Link* link, Handler (Owner::*registerHandler)(Handler), Handler handler)
{
    if (link == nullptr)
        return false;
    const Handler current = (link->*registerHandler)(handler);
    (link->*registerHandler)(current);
    return current == handler;
}

// For a handler registered on its own: keeps what its registration returned as the handler to call next, unless the
// link returned our own handler (fSEQInit ran before on these limits), in which case the first run's slot stays.
template <class Handler> void keepReplaced(Handler returned, Handler ours, Handler& replaced)
{
    if (returned != ours)
        replaced = returned;
}
