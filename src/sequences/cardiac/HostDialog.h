#pragma once
// The dialog handlers of the host build: registered by fSEQInit on the protocol editor's parameter links.

class SeqLim;

// Looks the parameters up and registers the sequence's handlers; with simultaneous excitation offered, also those of
// the simultaneous-excitation settings.
void registerCardiacDialog(SeqLim& lim, bool simultaneousExcitationOffered);
