#pragma once
// Values of the limits that follow from the system: the hint text and the field of view.

// The hint text of a sequence type, built on the given date ("Mmm dd yyyy").
const char* hintText(long sequenceType, const char* buildDate);

// The smallest field of view and the default one for the gradient coil's largest field of view (mm): a whole number
// of 1-mm steps that ends at the largest.
struct FieldOfViewLimits
{
    double minimum;
    double maximum;
    double defaultValue;
};
FieldOfViewLimits fieldOfViewLimits(double fovMax);
