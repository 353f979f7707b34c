#pragma once

namespace kelvara {

// Installs what assistive technology reads of the program's controls: the interfaces of the date
// pickers, the masked edits and the chart, the roles of setAccessibleRole, and the text interface
// that Qt's own line edits and spin boxes (the colour dialog's) read through. Qt keeps a widget's
// interface once made, so call it once the application object exists and before the first window
// is built: the program's main does, and the window tests get it through a start-up function of
// their own. A second call does nothing.
void installAccessibility();

} // namespace kelvara
