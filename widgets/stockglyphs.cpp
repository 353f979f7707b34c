/*
 * Draws the two icons in code, each as separate pixmaps of 16, 20, 24 and 32 pixels for the normal
 * and disabled modes. The cross is built as an outline and then painted by a shared helper, while
 * the check mark is stroked directly as a polyline. Nothing is cached, so each call draws its
 * eight pixmaps again.
 */
#include "widgets/stockglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvara {

namespace {

QPainterPath cross(qreal size)
{
    // Two bars, each almost the whole size long and a fifth of it thick, crossing at the centre.
    QPainterPath bar;
    const qreal length = size * 0.95;
    const qreal thickness = size * 0.22;
    bar.addRect(-length / 2, -thickness / 2, length, thickness);
    QTransform left, right;
    // Points go through the rotation first, so the bar turns about its own centre at the origin
    // before moving to the middle.
    left.translate(size / 2, size / 2);
    left.rotate(45);
    right.translate(size / 2, size / 2);
    right.rotate(-45);
    // Merged into one outline, so the unfilled disabled cross shows no lines where the bars
    // overlap.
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

QIcon crossGlyph()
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

QIcon checkGlyph()
{
    QIcon icon;
    for (int size : {16, 20, 24, 32}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // The points below lie on a 16-unit grid: at size 32 the factor is 2, and the 2.5 pen
            // draws 5 pixels wide.
            painter.scale(size / 16.0, size / 16.0);
            const QColor color = mode == QIcon::Disabled ? QColor(128, 128, 128) : QColor(0, 128, 0);
            painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

} // namespace kelvara
