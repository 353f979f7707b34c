/*
 * Chooses at compile time which Registry holds the settings: WinRegistry on Windows, elsewhere a
 * FileRegistry on its default config folder.
 */
#include "settings/registry.h"

#ifdef _WIN32
#include "settings/winregistry.h"
#else
#include "app/fileregistry.h"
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
