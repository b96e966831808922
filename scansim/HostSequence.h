#pragma once
// One sequence on the host, as the protocol editor holds it: the scanner set, the plug-in loaded, its limits declared
// by fSEQInit on top of the stock dialog, and the protocol being edited. Everything that refers into the plug-in goes
// before the plug-in is unloaded.

#include "scansim/Paths.h"
#include "scansim/Plugin.h"

#include "platform/dialog/ProtocolEditor.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/ScannerConfig.h"

#include <memory>
#include <string>

namespace scansim {

class HostSequence
{
public:
    // Sets the scanner, loads the sequence's plug-in from the build folder and builds the editor. Throws
    // std::runtime_error when the plug-in cannot be loaded.
    HostSequence(const std::string& sequence, const ScannerConfig& scanner, const BuildPaths& paths);
    ~HostSequence();
    HostSequence(const HostSequence&) = delete;
    HostSequence& operator=(const HostSequence&) = delete;

    // fSEQInit: the sequence declares its limits, defaults and handlers.
    Status init();
    // Whether the scanner's Larmor frequency lies within what the sequence declared in fSEQInit (a sequence that
    // declares no range runs everywhere). When not, `why` says what each has.
    bool admitsScanner(std::string& why) const;
    // A new protocol as the editor makes it.
    Status newProtocol();
    // A saved protocol, prepared as it stands.
    Status openProtocol(const MrProt& saved);
    // A plain preparation of the protocol as it is now (check and run follow only such a one).
    Status prepare();

    const std::string& sequence() const { return m_sequence; }
    const EntryPointTable& entryPoints() const { return m_plugin->entryPoints(); }
    ProtocolEditor& editor() { return *m_editor; }
    MrProt& prot() { return m_prot; }
    SeqLim& limits() { return *m_limits; }
    SeqExpo& expo() { return *m_expo; }

private:
    std::string m_sequence;
    ScannerConfig m_scanner;
    // Declared first, so that it is unloaded last.
    std::unique_ptr<Plugin> m_plugin;
    std::unique_ptr<SeqLim> m_limits;
    std::unique_ptr<SeqExpo> m_expo;
    MrProt m_prot;
    std::unique_ptr<ProtocolEditor> m_editor;
};

} // namespace scansim
