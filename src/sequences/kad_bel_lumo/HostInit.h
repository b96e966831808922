#pragma once
// The host's part of the initialisation: the dialog handlers, the evaluation protocol and the site's limits.

#include "platform/system/Status.h"

class SeqLim;

Status initialiseHost(SeqLim& lim);
