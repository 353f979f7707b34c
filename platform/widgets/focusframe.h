#pragma once

class QRect;
class QWidget;

namespace kelvara {

// Draws the keyboard focus as a dotted rectangle on the border of rect (logical pixels) of the
// widget, one device pixel wide and dotted pixel by pixel at any scale, in the widget's text colour.
void drawFocusFrame(QWidget *widget, const QRect &rect);

} // namespace kelvara
