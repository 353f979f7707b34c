#include "widgets/focusframe.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace kelvara {

void drawFocusFrame(QWidget *widget, const QRect &rect)
{
    // Where the platform hides focus cues until the keyboard is used (as Windows does by default),
    // the style says so through the access key underlines; the frame follows the same rule.
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    if (!(option.state & QStyle::State_KeyboardFocusChange)
        && !widget->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, widget))
        return;

    QPainter painter(widget);
    // A cosmetic pen is one device pixel wide and its dashes count in device pixels, so the dots
    // stay crisp and one pixel apart when the screen is scaled.
    QPen pen(widget->palette().color(QPalette::WindowText), 0);
    pen.setCosmetic(true);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = 0.5 / widget->devicePixelRatioF();
    painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
}

} // namespace kelvara
