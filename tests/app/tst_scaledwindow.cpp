// The window at a device pixel ratio of 1.25 (QT_SCALE_FACTOR; the logical dpi stays 96): the layout
// keeps its design size in logical pixels, and the chart is drawn at its device size and shown
// unresampled.
#include "app/tform1.h"
#include "memoryregistry.h"
#include "widgets/accessibility.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"

#include <QApplication>
#include <QTest>

using namespace kelvara;

class TestScaledWindow : public QObject
{
    Q_OBJECT

private slots:
    void chartIsDrawnAtDeviceSizeAndShownUnresampled();
};

void TestScaledWindow::chartIsDrawnAtDeviceSizeAndShownUnresampled()
{
    TForm1 form(std::make_unique<MemoryRegistry>());
    QCOMPARE(form.devicePixelRatioF(), 1.25);
    QCOMPARE(form.Image1->geometry(), QRect(32, 56, 745, 513)); // logical pixels

    const Canvas &canvas = form.Image1->canvas();
    QCOMPARE(QSize(canvas.width(), canvas.height()), QSize(931, 641));
    QCOMPARE(form.chartState().OriginX, 465);
    QCOMPARE(form.chartState().OriginY, 320);

    const QPixmap shown = form.Image1->grab();
    QCOMPARE(shown.devicePixelRatio(), 1.25);
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), form.Image1->image());
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "1.25");
    QApplication app(argc, argv);
    kelvara::installAccessibility();
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    TestScaledWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaledwindow.moc"
