// The running window's chart against the reference rows (tests/chart/referencerows.h), which share
// no code with the chart: the first chart after start-up, and one after the user has moved things.

#include "app/tform1.h"
#include "memoryregistry.h"
#include "referencerows.h"
#include "widgets/datepicker.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/trackbar.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <cmath>
#include <memory>

using namespace kelvara;

class TestChartPixels : public QObject
{
    Q_OBJECT

private slots:
    void curvesLieOnTheReferenceRows();

private:
    static void compare(const QImage &shown, const reference::Chart &chart);
};

// Each vertex of the summary, drawn last, shows the summary colour (a segment paints its start, not
// its end, so the last vertex is left out); each vertex of a cycle shows its own colour or that of
// a curve drawn after it. The designed colours: yellow, red, lime and white.
void TestChartPixels::compare(const QImage &shown, const reference::Chart &chart)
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

void TestChartPixels::curvesLieOnTheReferenceRows()
{
    reference::Chart chart;
    chart.startDay = 703412; // 19 February 1927
    for (int c = 0; c < 3; ++c)
        chart.omegas[c] = double(6.2832L / (23 + 5 * c));
    auto registry = std::make_unique<MemoryRegistry>();
    registry->setDouble("tf", chart.omegas[0]);
    registry->setDouble("te", chart.omegas[1]);
    registry->setDouble("ti", chart.omegas[2]);
    registry->setDouble("start", reference::dateTimeOf(chart.startDay, 0.4));

    TForm1 form(std::move(registry));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Image1->size(), QSize(745, 513));

    // The first chart, for whatever day today is.
    chart.currentDay = 693594 + int(std::floor(form.DateTimePicker2->value()));
    compare(form.Image1->grab().toImage(), chart);

    // Another day, the view shifted back and the days wider: each control redraws as it changes.
    chart.currentDay = 739965; // 15 December 2026
    chart.scrollPosition = -37;
    chart.dayWidthPosition = 7;
    chart.unitHeightPosition = 15;
    form.DateTimePicker2->setValue(reference::dateTimeOf(chart.currentDay, 0.75));
    form.ScrollBar1->setValue(chart.scrollPosition);
    form.TrackBar2->setValue(chart.dayWidthPosition);
    form.TrackBar1->setValue(chart.unitHeightPosition);
    compare(form.Image1->grab().toImage(), chart);
}

QTEST_MAIN(TestChartPixels)
#include "tst_chartpixels.moc"
