/*
 * Scales lengths by the primary screen's vertical logical dpi, read anew on each call.
 */
#include "widgets/designscale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kelvara {

double designScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

int designScaled(int designPixels)
{
    // At 120 dpi, 10 gives 12.5 and so 13.
    return int(std::lround(designPixels * designScale()));
}

} // namespace kelvara
