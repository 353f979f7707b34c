#include "widgets/accessibility.h"

#include "widgets/accessiblerole.h"
#include "widgets/datepicker.h"
#include "widgets/imageviewaccessible.h"
#include "widgets/maskeditaccessible.h"
#include "widgets/textaccessible.h"

namespace kelvara {

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Each factory answers for its own class names only, so their order does not matter.
    installAccessibleRoles();
    LineTextAccessible::installForQtControls();
    DatePicker::installAccessible();
    MaskEditAccessible::install();
    ImageViewAccessible::install();
}

} // namespace kelvara
