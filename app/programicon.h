#pragma once

#include <QIcon>

namespace kelvara {

// The application's icon at 16, 32 and 48 pixels: a red heart with red, yellow and green waves
// over white axes on a dark blue field. icons/kelvara.svg is its scalable source.
QIcon programIcon();

} // namespace kelvara
