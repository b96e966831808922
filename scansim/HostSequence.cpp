/*
 * Holds one loaded sequence together with the limits, exports, protocol and editor that work on
 * it. The constructor builds them in order of dependence, init lets the plug-in fill the limits,
 * and only then can newProtocol or openProtocol give the editor something to prepare.
 */
#include "scansim/HostSequence.h"

#include "scansim/io/StatusText.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/ProtocolDefaults.h"
#include "platform/system/MaskReader.h"
#include "platform/system/Registry.h"

#include <sstream>
#include <stdexcept>

namespace scansim {

HostSequence::HostSequence(const std::string& sequence, const ScannerConfig& scanner, const BuildPaths& paths)
    : m_sequence(sequence), m_scanner(scanner)
{
    // The plug-in's static objects read the scanner and the registry while it loads.
    setCurrentScanner(scanner);
    registry::resetRegistry();
    m_plugin = std::make_unique<Plugin>(paths.plugin(sequence));
    m_limits = std::make_unique<SeqLim>();
    m_limits->setDebugMaskRegistry(readFrameworkDebugMask(true));
    m_expo = std::make_unique<SeqExpo>();
    // The stock handlers are in place before the sequence registers its own in fSEQInit.
    m_editor = std::make_unique<ProtocolEditor>(*m_limits, *m_expo, m_plugin->entryPoints().prep);
    m_editor->describeStatusWith(&describeStatus);
}

// The editor was built on the limits, the exports and the plug-in's prep function, so it goes
// first; the plug-in's code has to stay loaded until the rest is gone.
HostSequence::~HostSequence()
{
    m_editor.reset();
    m_expo.reset();
    m_limits.reset();
    m_plugin.reset();
}

Status HostSequence::init()
{
    return m_plugin->entryPoints().init(m_limits.get());
}

bool HostSequence::admitsScanner(std::string& why) const
{
    constexpr double hertzPerMegahertz = 1.0e6;
    // A gamma of 42.5 MHz/T and a field of 3 T give 127.5e6 Hz, the unit of the declared limits.
    const double frequency_Hz = m_scanner.gamma * m_scanner.nominalB0 * hertzPerMegahertz;
    const double lowest_Hz = m_limits->getMinAllowedFrequency();
    const double highest_Hz = m_limits->getMaxAllowedFrequency();
    // An upper limit of zero or less counts as no declared range; otherwise both ends are
    // included.
    if (highest_Hz <= 0.0 || (frequency_Hz >= lowest_Hz && frequency_Hz <= highest_Hz))
        return true;
    std::ostringstream text;
    text << m_sequence << " runs from " << lowest_Hz / hertzPerMegahertz << " to " << highest_Hz / hertzPerMegahertz
         << " MHz; the scanner " << m_scanner.name << " has " << frequency_Hz / hertzPerMegahertz << " MHz";
    why = text.str();
    return false;
}

Status HostSequence::newProtocol()
{
    // The defaults come from the limits, so init must have passed before.
    m_prot = makeDefaultProtocol(*m_limits);
    m_editor->edit(m_prot);
    return m_editor->prepareNew();
}

Status HostSequence::openProtocol(const MrProt& saved)
{
    m_prot = saved;
    m_editor->edit(m_prot);
    return prepare();
}

Status HostSequence::prepare()
{
    return m_editor->sequence().prepare(&m_prot, prep_context::normal);
}

} // namespace scansim
