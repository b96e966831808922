/*
 * Loads a shared library and collects its entry points into a table of function pointers. The
 * pointers are valid only as long as the Plugin object lives, since its destructor unloads the
 * code behind them.
 */
#include "scansim/Plugin.h"

#include <dlfcn.h>
#include <stdexcept>

namespace scansim {
namespace {

template <class Function> Function lookUp(void* handle, const char* name)
{
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

} // namespace

Plugin::Plugin(const std::string& path)
{
    // RTLD_NOW resolves the library's symbols at once, so an unresolved function fails here and
    // not in the middle of a measurement.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* message = ::dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (message ? message : "unknown reason"));
    }
    m_entryPoints.init = lookUp<entry_points::Init>(m_handle, entry_points::initName);
    m_entryPoints.prep = lookUp<entry_points::Prep>(m_handle, entry_points::prepName);
    m_entryPoints.check = lookUp<entry_points::Check>(m_handle, entry_points::checkName);
    m_entryPoints.run = lookUp<entry_points::Run>(m_handle, entry_points::runName);
    m_entryPoints.receive = lookUp<entry_points::Receive>(m_handle, entry_points::receiveName);
    m_entryPoints.convProt = lookUp<entry_points::ConvProt>(m_handle, entry_points::convProtName);
    // receive and convProt may stay null, so callers must test them before use. The library is
    // closed by hand because a throwing constructor never reaches the destructor.
    if (!m_entryPoints.init || !m_entryPoints.prep || !m_entryPoints.check || !m_entryPoints.run) {
        ::dlclose(m_handle);
        throw std::runtime_error(path + " lacks an entry point (fSEQInit, fSEQPrep, fSEQCheck, fSEQRun)");
    }
}

Plugin::~Plugin()
{
    ::dlclose(m_handle);
}

} // namespace scansim
