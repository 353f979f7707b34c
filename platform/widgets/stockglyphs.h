#pragma once

#include <QIcon>

namespace kelvara {

// The glyph of an abort button: a red cross, an outlined grey cross while the button is disabled.
QIcon abortGlyph();

} // namespace kelvara
