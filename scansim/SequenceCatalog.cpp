/*
 * Keeps the fixed table of sequence names and looks names up in it. BuildPaths turns the same
 * names into file names, so an entry has to match its built files exactly: zeb stands for
 * sequences/zeb.so in the build folder.
 */
#include "scansim/SequenceCatalog.h"

namespace scansim {

const std::vector<SequenceEntry>& sequenceCatalog()
{
    // Built at the first call and never changed afterwards, so the entry pointers that
    // findSequence returns stay valid while the program runs.
    static const std::vector<SequenceEntry> catalog = {
        {"zeb", "2D/3D gradient echo for T1- and T2*-weighted imaging: two contrasts, segments, inversion"},
        {"zeb_vask", "real-time gradient echo: interactive single-slice imaging, endless measurement"},
        {"zeb_parvo", "gradient echo on the plain loop with slice-position feedback, 120-175 MHz systems"},
        {"kad_urm", "contrast-enhanced 3D angiography with slice interpolation and quick fat saturation"},
        {"kad_orm", "multi-slab time-of-flight angiography with ramped RF pulses"},
        {"zeb_kalo", "retrospectively ECG-gated cine imaging with arrhythmia rejection"},
        {"zeb_ost", "segmented ECG-triggered cardiac cine, flow compensated, Hadamard excitation"},
        {"zeb_lumo", "segmented ECG-triggered cardiac cine, flow compensated, shared phases"},
        {"zeb_nira", "segmented ECG-triggered cardiac cine, flow compensated, variable flip angle"},
        {"kad_bel_lumo", "segmented cine phase-contrast flow quantification with Maxwell-term correction"},
        {"zeb_tolvik", "dual-echo field mapping with one excitation per echo"},
        {"ustrel", "3D susceptibility-weighted imaging: binomial water excitation, phase stabilisation, parallel "
                   "acquisition"},
    };
    return catalog;
}

// Compares the whole text, with case: "zeb" finds its own entry and not zeb_vask, and "ZEB" finds
// nothing. Callers must handle nullptr.
const SequenceEntry* findSequence(const std::string& name)
{
    for (const SequenceEntry& entry : sequenceCatalog())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

} // namespace scansim
