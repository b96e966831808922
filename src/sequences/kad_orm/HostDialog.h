#pragma once
// The binding of the sequence to the protocol editor and the site's settings (host only).

#include "platform/system/Status.h"

class SeqLim;

// The dialog handlers, the evaluation protocol, the site's limit of reconstruction blocks and the framework's
// standard post-initialisation. Fails when the registry key of the limit cannot be opened.
Status initialiseHost(SeqLim& lim);
