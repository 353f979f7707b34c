#include "platform/widgets/stockglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvara {

namespace {

QPainterPath cross(qreal size)
{
    // Two bars of a third of the size, crossing at the centre.
    QPainterPath bar;
    const qreal length = size * 0.95;
    const qreal thickness = size * 0.22;
    bar.addRect(-length / 2, -thickness / 2, length, thickness);
    QTransform left, right;
    left.translate(size / 2, size / 2);
    left.rotate(45);
    right.translate(size / 2, size / 2);
    right.rotate(-45);
    return left.map(bar).united(right.map(bar));
}

QPixmap glyph(int size, const QPainterPath &path, QIcon::Mode mode)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mode == QIcon::Disabled) {
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(QPen(QColor(128, 0, 0), 1));
        painter.setBrush(QColor(255, 0, 0));
    }
    painter.drawPath(path);
    return pixmap;
}

} // namespace

QIcon abortGlyph()
{
    QIcon icon;
    for (int size : {16, 20, 24, 32}) {
        // One outline for both modes: joining the two bars is the dearest part of the drawing.
        const QPainterPath path = cross(size);
        icon.addPixmap(glyph(size, path, QIcon::Normal), QIcon::Normal);
        icon.addPixmap(glyph(size, path, QIcon::Disabled), QIcon::Disabled);
    }
    return icon;
}

} // namespace kelvara
