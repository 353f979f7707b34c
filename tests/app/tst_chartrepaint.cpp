#include "app/tform1.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/trackbar.h"

#include <QAction>
#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kelvara;

// Records every paint event of a window and its children, in the window's coordinates.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(TForm1 &form)
        : m_form(form)
    {
        form.installEventFilter(this);
        for (QWidget *child : form.findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    struct Paint
    {
        QWidget *widget;
        QRegion region;
    };
    QList<Paint> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            paints.append({widget, static_cast<QPaintEvent *>(event)->region().translated(
                                       widget == &m_form ? QPoint() : widget->mapTo(&m_form, QPoint()))});
        }
        return false;
    }

private:
    TForm1 &m_form;
};

class TestChartRepaint : public QObject
{
    Q_OBJECT

private slots:
    void redrawRepaintsTheChartAndTheMovedControlOnly_data();
    void redrawRepaintsTheChartAndTheMovedControlOnly();
};

void TestChartRepaint::redrawRepaintsTheChartAndTheMovedControlOnly_data()
{
    QTest::addColumn<QString>("dragged");   // the control whose handle moves one position, if any
    QTest::addColumn<QStringList>("moved"); // the controls that change their own look in the step

    QTest::newRow("day width drag step") << "TrackBar2" << QStringList{"TrackBar2"};
    QTest::newRow("unit height drag step") << "TrackBar1" << QStringList{"TrackBar1"};
    QTest::newRow("day offset drag step") << "ScrollBar1" << QStringList{"ScrollBar1", "Label7"};
    QTest::newRow("Redraw action") << QString() << QStringList{};
}

void TestChartRepaint::redrawRepaintsTheChartAndTheMovedControlOnly()
{
    QFETCH(QString, dragged);
    QFETCH(QStringList, moved);

    TForm1 form(std::make_unique<MemoryRegistry>());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *slider = dragged.isEmpty() ? nullptr : form.findChild<QAbstractSlider *>(dragged);
    if (slider)
        slider->setSliderDown(true);
    // Only the repaints that are due run here: no timer can add one of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

    // Where a repaint may land besides the chart: the moved controls, where they were and are.
    QRegion allowed;
    const auto allowMoved = [&] {
        for (const QString &name : std::as_const(moved))
            allowed += form.findChild<QWidget *>(name)->geometry();
    };
    allowMoved();
    PaintRecorder recorder(form);
    QSignalSpy redrawn(&form, &TForm1::redrawn);
    if (slider)
        slider->setSliderPosition(slider->value() == slider->maximum() ? slider->value() - 1 : slider->value() + 1);
    else
        form.Redraw->trigger();
    allowMoved();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

    QCOMPARE(redrawn.count(), 1);
    const QRect chart = form.Image1->geometry();
    int chartPaints = 0;
    for (const PaintRecorder::Paint &paint : std::as_const(recorder.paints)) {
        const QByteArray name = paint.widget->objectName().toLatin1();
        if (paint.widget == form.Image1) {
            ++chartPaints;
            QCOMPARE(paint.region, QRegion(chart));
            continue;
        }
        // Nothing is painted under the chart only to be covered by it; a control lying over the
        // chart's edge repaints its own part of it.
        if (paint.widget == &form)
            QVERIFY2(!paint.region.intersects(chart), name.constData());
        QVERIFY2(paint.region.subtracted(allowed + chart).isEmpty(), name.constData());
    }
    QCOMPARE(chartPaints, 1);
}

KELVARA_QTEST_MAIN(TestChartRepaint)
#include "tst_chartrepaint.moc"
