#include "src/sequences/cardiac/HostDialog.h"

void registerCardiacDialog(SeqLim&, bool) {}
