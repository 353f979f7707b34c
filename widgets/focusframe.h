#pragma once

class QRect;
class QWidget;

namespace kelvara {

// Draws the keyboard focus as a dotted rectangle on the border of rect (logical pixels) of the
// widget, one device pixel wide and dotted pixel by pixel at any scale, in the widget's text colour;
// nothing where the platform hides focus cues until the keyboard has moved the focus in the window.
void drawFocusFrame(QWidget *widget, const QRect &rect);

} // namespace kelvara
