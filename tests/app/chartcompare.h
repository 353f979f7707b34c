#pragma once

// The shown chart against the reference rows (tests/chart/referencerows.h), which share no code
// with the chart. A QtTest check: it fails the calling test function.

#include "app/tform1.h"
#include "base/canvas.h"
#include "memoryregistry.h"
#include "referencerows.h"
#include "widgets/imageview.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <memory>

// The chart the window tests draw: none of its values is a designed one, so a chart drawn from
// the designed settings instead fails.
inline reference::Chart testChart()
{
    reference::Chart chart;
    chart.startDay = 703412; // 19 February 1927
    for (int c = 0; c < 3; ++c)
        chart.omegas[c] = double(6.2832L / (23 + 5 * c));
    return chart;
}

// The settings a window reads to draw `chart`'s frequencies and start day.
inline std::unique_ptr<MemoryRegistry> settingsFor(const reference::Chart &chart)
{
    auto registry = std::make_unique<MemoryRegistry>();
    registry->setDouble("tf", chart.omegas[0]);
    registry->setDouble("te", chart.omegas[1]);
    registry->setDouble("ti", chart.omegas[2]);
    registry->setDouble("start", reference::dateTimeOf(chart.startDay, 0.4));
    return registry;
}

// Each vertex of the summary, drawn last, shows the summary colour (a segment paints its start, not
// its end, so the last vertex is left out); each vertex of a cycle shows its own colour or that of
// a curve drawn after it. The designed colours: yellow, red, lime and white. `shown` holds the
// chart image in its device pixels.
inline void compareWithReference(const QImage &shown, const reference::Chart &chart)
{
    const QColor colors[4] = {QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 255)};
    const int span = chart.days() * chart.dayStep();
    int compared = 0;
    for (int i = -span; i < span; ++i) {
        for (int curve = reference::Physical; curve <= reference::Summary; ++curve) {
            const reference::Row expected = reference::row(chart, reference::Curve(curve), i);
            if (expected.nearTie)
                continue;
            const QColor pixel = shown.pixelColor(chart.originX + i, expected.y);
            if (!reference::vertexColorFits(reference::Curve(curve), pixel, colors))
                QFAIL(qPrintable(QStringLiteral("curve %1 not at pixel (%2, %3): %4")
                                     .arg(curve)
                                     .arg(chart.originX + i)
                                     .arg(expected.y)
                                     .arg(pixel.name())));
            ++compared;
        }
    }
    QVERIFY(compared > 4 * 2 * span - 8);
}

// The window's chart at the ratio it has now: the canvas at that ratio's device size, the origin at
// its centre (taken into `chart`), the curves on the reference rows, and the view painting the
// canvas unresampled.
inline void compareShownChart(kelvara::TForm1 &form, reference::Chart &chart)
{
    const qreal ratio = form.devicePixelRatioF();
    const QSize device(qRound(745 * ratio), qRound(513 * ratio));
    const kelvara::Canvas &canvas = form.Image1->canvas();
    QCOMPARE(QSize(canvas.width(), canvas.height()), device);
    chart.originX = device.width() / 2;
    chart.originY = device.height() / 2;
    QCOMPARE(form.chartState().OriginX, chart.originX);
    QCOMPARE(form.chartState().OriginY, chart.originY);
    compareWithReference(form.Image1->image(), chart);
    if (QTest::currentTestFailed())
        return;
    const QPixmap shown = form.Image1->grab();
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), form.Image1->image());
}
