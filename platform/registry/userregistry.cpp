/*
 * Picks the settings backend at compile time: the Windows registry there, elsewhere a file store
 * in its default configuration folder.
 */
#include "platform/registry/registry.h"

#ifdef _WIN32
#include "platform/registry/winregistry.h"
#else
#include "platform/registry/fileregistry.h"
#endif

namespace kelvara {

std::unique_ptr<Registry> createUserRegistry()
{
#ifdef _WIN32
    return std::make_unique<WinRegistry>();
#else
    return std::make_unique<FileRegistry>(FileRegistry::defaultConfigFolder());
#endif
}

} // namespace kelvara
