#pragma once

#include <QIcon>

namespace kelvara {

// The glyph of the abort and cancel buttons: a red cross, an outlined grey cross while the button
// is disabled.
QIcon crossGlyph();

// The glyph of an OK button: a green check mark, grey while the button is disabled.
QIcon checkGlyph();

} // namespace kelvara
