#include "app/programicon.h"

// The resources live in a static library; registering them by hand keeps the linker from dropping
// them.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace kelvara {

QIcon programIcon()
{
    initIconResources();
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/kelvara-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace kelvara
