#pragma once

namespace kelvara {

// The windows are laid out in pixels at 96 dpi. Where the screen's logical dpi differs (Qt's own
// high-dpi scaling off, or a font dpi set without it), layout and fonts scale by that ratio, the
// same for every window; the device pixel ratio scales the rest. 1 without a screen.
double designScale();

// Design pixels in logical pixels at that scale, rounded to the nearest.
int designScaled(int designPixels);

} // namespace kelvara
