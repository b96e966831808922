#pragma once
// The preparation limits that the retrospectively gated cine and the susceptibility-weighted sequence declare alike:
// regional, travelling and parallel saturation bands, fat and water suppression, magnetisation transfer, inversion,
// saturation recovery, dark blood and tagging.

class SeqLim;

// Below 0.5 T only water excitation is offered and water suppression is hidden.
void setGradientEchoPreparationLimits(SeqLim& lim, bool lowField);
