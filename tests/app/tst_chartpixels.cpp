// The running window's chart against the reference rows (tests/chart/referencerows.h), which share
// no code with the chart: the first chart after start-up, and one after the user has moved things.

#include "app/tform1.h"
#include "chartcompare.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/trackbar.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace kelvara;

class TestChartPixels : public QObject
{
    Q_OBJECT

private slots:
    void curvesLieOnTheReferenceRows();
};

void TestChartPixels::curvesLieOnTheReferenceRows()
{
    reference::Chart chart = testChart();
    TForm1 form(settingsFor(chart));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Image1->size(), QSize(745, 513));

    // The first chart, for whatever day today is.
    chart.currentDay = 693594 + int(std::floor(form.DateTimePicker2->value()));
    compareWithReference(form.Image1->grab().toImage(), chart);

    // Another day, the view shifted back and the days wider: each control redraws as it changes.
    chart.currentDay = 739965; // 15 December 2026
    chart.scrollPosition = -37;
    chart.dayWidthPosition = 7;
    chart.unitHeightPosition = 15;
    form.DateTimePicker2->setValue(reference::dateTimeOf(chart.currentDay, 0.75));
    form.ScrollBar1->setValue(chart.scrollPosition);
    form.TrackBar2->setValue(chart.dayWidthPosition);
    form.TrackBar1->setValue(chart.unitHeightPosition);
    compareWithReference(form.Image1->grab().toImage(), chart);
}

KELVARA_QTEST_MAIN(TestChartPixels)
#include "tst_chartpixels.moc"
