#include "walk/PhysicsChecks.h"

#include "platform/protocol/SeqEnums.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

namespace walk {
namespace {

using physics::Axis;
using physics::Readout;

constexpr double kTolerance = 1e-3; // encoding steps
constexpr double nanosecondsPerMicrosecond = 1000.0;
constexpr double echoTolerance_us = 1.0; // the readout's raster
// The kernels round their minimum TE up to the gradient raster before the fill while the echo stays on its sample:
// the echo falls up to one raster step before TE (and the readout's raster), never after.
constexpr double gradientRaster_us = 10.0;
constexpr double relativeTolerance = 1e-6;
constexpr double absoluteTime_us = 1.0;

enum class ExportClaim
{
    None,             // an endless measurement, or a sequence whose exports the walk does not judge
    Equal,            // exported time and energy are what is played
    EnergyAtLeast,    // time equal; the energy exported covers what is played and may exceed it
    UnlessRetroGated, // equal without retrospective gating, which budgets whole heartbeats
};

struct Claims
{
    const char* sequence;
    bool teFromCentreSubPulse; // TE counts from the centre pulse of an excitation train, not its weighted mean
    bool linesOnce;            // false: rejected heartbeats are measured again
    ExportClaim exports;
};

// The gradient-echo, time-of-flight and susceptibility-weighted kernels count TE from the centre pulse of their
// water-excitation train: for the 1-1 train that is the second pulse, half a spacing after the train's flip-weighted
// centre.
constexpr Claims claimsTable[] = {
    {"zeb", true, true, ExportClaim::Equal},
    {"zeb_vask", true, true, ExportClaim::None},
    {"zeb_parvo", true, true, ExportClaim::Equal},
    {"kad_urm", true, true, ExportClaim::Equal},
    {"zeb_kalo", true, false, ExportClaim::UnlessRetroGated},
    {"zeb_ost", false, true, ExportClaim::Equal},
    {"zeb_lumo", false, true, ExportClaim::EnergyAtLeast},
    {"zeb_nira", false, true, ExportClaim::Equal},
    {"kad_bel_lumo", false, true, ExportClaim::Equal},
    {"ustrel", true, true, ExportClaim::Equal},
    {"kad_orm", true, true, ExportClaim::Equal},
    {"zeb_tolvik", false, true, ExportClaim::Equal},
};

constexpr Claims unlisted = {"", false, true, ExportClaim::None};

const Claims& claimsOf(const std::string& sequence)
{
    for (const Claims& claims : claimsTable)
        if (sequence == claims.sequence)
            return claims;
    return unlisted;
}

class Faults
{
public:
    void add(const std::string& kind, const std::string& detail)
    {
        if (m_kinds.insert(kind).second)
            m_faults.push_back({kind, detail});
    }
    template <class Describe> void add(const std::string& kind, const Readout& readout, Describe describe)
    {
        if (m_kinds.count(kind) != 0)
            return;
        std::ostringstream out;
        describe(out);
        out << ": " << readout;
        add(kind, out.str());
    }
    std::vector<PhysicsFault> take() { return std::move(m_faults); }

private:
    std::set<std::string> m_kinds;
    std::vector<PhysicsFault> m_faults;
};

bool isImaging(const Readout& r)
{
    return r.excited && !r.has(MDH_PHASCOR) && !r.has(MDH_PHASESTABSCAN) && !r.has(MDH_REFPHASESTABSCAN);
}

// The centre pulse of the excitation train in the readout's block: number n / 2 of n.
double centreSubPulse(const physics::PlayedBlock& block)
{
    std::vector<double> centres;
    for (const physics::PlayedRF& rf : block.rfPulses)
        if (rf.role == "excitation")
            centres.push_back(static_cast<double>(block.start + rf.start + rf.centre));
    return centres.empty() ? std::nan("") : centres[centres.size() / 2];
}

// The readout starts on the microsecond raster while its echo need not: k = 0 may fall up to that far from the
// centre column's sample, which is a part of a column on long samples.
double readTolerance(const Readout& r)
{
    const double column_us = static_cast<double>(r.adc.dwell_ns) / nanosecondsPerMicrosecond;
    return column_us > 0.0 ? std::max(kTolerance, echoTolerance_us / column_us) : kTolerance;
}

void checkEcho(const Claims& claims, const PlayedRun& run, const Readout& r, Faults& faults)
{
    if (std::fabs(r.k(Axis::Read)) > readTolerance(r))
        faults.add("echo off the centre column", r, [&](std::ostream& o) { o << "k read " << r.k(Axis::Read); });
    const std::size_t echo = static_cast<std::size_t>(r.header().echo);
    if (echo >= run.prot.te().size()) {
        faults.add("echo counter past the contrasts", r, [&](std::ostream& o) { o << "echo " << echo; });
        return;
    }
    const double te = static_cast<double>(run.prot.te()[echo]);
    const double echoTime =
        claims.teFromCentreSubPulse ? r.excitation + r.echoTime - centreSubPulse(run.blocks[r.block]) : r.echoTime;
    if (!(echoTime <= te + echoTolerance_us && echoTime >= te - gradientRaster_us - echoTolerance_us))
        faults.add("echo not at TE", r, [&](std::ostream& o) { o << "echo at " << echoTime << " us, TE " << te; });
}

void checkLine(const PlayedRun& run, const Readout& r, Faults& faults)
{
    const physics::ReadoutHeader& h = r.header();
    if (std::fabs(r.k(Axis::Phase) - static_cast<double>(h.line - h.centreLine)) > kTolerance)
        faults.add("line not where its header says", r,
                   [&](std::ostream& o) { o << "k phase " << r.k(Axis::Phase) << ", line " << h.line; });
    if (run.prot.is3D() &&
        std::fabs(r.k(Axis::Slice) - static_cast<double>(h.partition - h.centrePartition)) > kTolerance)
        faults.add("partition not where its header says", r,
                   [&](std::ostream& o) { o << "k slice " << r.k(Axis::Slice) << ", partition " << h.partition; });
}

// Under respiratory triggering the exports budget one round of dummy kernels per trigger, while a run keeps the
// magnetisation steady for as long as the breath takes; under respiratory gating a closed gate plays its lines again.
// Either way the breath, which no preparation knows, sets how long the run plays.
bool breathSetsTheRun(const MrProt& prot)
{
    const MrPhysiology& physio = prot.physiology();
    return physio.signal1 == SEQ::SIGNAL_RESPIRATION &&
           (physio.method1 == SEQ::METHOD_TRIGGERING || physio.method1 == SEQ::METHOD_GATING);
}

bool near(double exported, double played, double absolute)
{
    return std::fabs(exported - played) <= relativeTolerance * std::fabs(played) + absolute;
}

} // namespace

std::vector<PhysicsFault> checkReadouts(const std::string& sequence, const PlayedRun& run)
{
    const Claims& claims = claimsOf(sequence);
    Faults faults;
    std::set<std::tuple<long, long, long, long, long, long, long, long>> seen;
    long imaging = 0;
    for (const Readout& r : run.readouts) {
        if (!isImaging(r))
            continue;
        ++imaging;
        checkEcho(claims, run, r, faults);
        checkLine(run, r, faults);
        const physics::ReadoutHeader& h = r.header();
        if (claims.linesOnce &&
            !seen.emplace(h.line, h.partition, h.slice, h.echo, h.phase, h.set, h.average, h.repetition).second)
            faults.add("line measured twice", r, [](std::ostream& o) { o << "again"; });
    }
    if (run.complete && imaging == 0)
        faults.add("no imaging readout played", "the run played " + std::to_string(run.blocks.size()) + " blocks");
    return faults.take();
}

std::vector<PhysicsFault> checkTotals(const std::string& sequence, const MrProt& prot,
                                      const scansim::ExportValues& exports, const scansim::PlayedCounts& played,
                                      bool complete)
{
    const Claims& claims = claimsOf(sequence);
    Faults faults;
    if (claims.exports == ExportClaim::None || breathSetsTheRun(prot) ||
        (claims.exports == ExportClaim::UnlessRetroGated && prot.physiology().method1 == SEQ::METHOD_RETROGATING))
        return faults.take();
    const double duration = static_cast<double>(played.duration);
    std::ostringstream detail;
    detail.precision(12);
    const bool timeOk = complete ? near(exports.totalTime, duration, absoluteTime_us)
                                 : exports.totalTime >= duration - absoluteTime_us - relativeTolerance * duration;
    if (!timeOk) {
        detail << "exported " << exports.totalTime << " us, played " << duration << " us"
               << (complete ? "" : " before the cap stopped it");
        faults.add("played time differs from the export", detail.str());
    }
    const bool energyOk = claims.exports == ExportClaim::EnergyAtLeast || !complete
                              ? exports.rfEnergy >= played.rfEnergy * (1.0 - relativeTolerance)
                              : near(exports.rfEnergy, played.rfEnergy, 0.0);
    if (!energyOk) {
        detail.str("");
        detail << "exported " << exports.rfEnergy << " Ws, played " << played.rfEnergy << " Ws";
        faults.add("played energy differs from the export", detail.str());
    }
    return faults.take();
}

} // namespace walk
