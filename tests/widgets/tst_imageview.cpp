/*
 * Checks a widget that shows a Canvas and reports mouse moves over it. The first call of canvas()
 * creates the canvas at the widget's size of that moment and later calls return the same object,
 * so each drawing test resizes the view first. Painting is checked by grabbing the widget, and
 * moves by sending events to it and reading the arguments of mouseMoved.
 */
#include "tests/support/qtestmain.h"
#include "widgets/imageview.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace kelvara;

class TestImageView : public QObject
{
    Q_OBJECT

private slots:
    void canvasIsCreatedWhiteOnFirstRequest();
    void showsTheCanvasPixelForPixel();
    void reportsMovesInPixelsAlsoOutsideWhileDragging();
};

void TestImageView::canvasIsCreatedWhiteOnFirstRequest()
{
    ImageView view;
    view.resize(745, 513);
    QVERIFY(!view.hasCanvas());
    QVERIFY(view.image().isNull());

    Canvas &canvas = view.canvas();
    QCOMPARE(canvas.width(), 745);
    QCOMPARE(canvas.height(), 513);
    QCOMPARE(canvas.pixel(0, 0), colors::White);
    // Coordinates start at 0, so the last pixel of a 745 by 513 canvas is (744, 512).
    QCOMPARE(canvas.pixel(744, 512), colors::White);

    // The size is fixed from then on.
    view.resize(100, 100);
    // Compares addresses, so a new canvas with equal content would fail as well.
    QCOMPARE(&view.canvas(), &canvas);
    QCOMPARE(view.canvas().width(), 745);
}

void TestImageView::showsTheCanvasPixelForPixel()
{
    ImageView view;
    view.resize(7, 5);
    Canvas &canvas = view.canvas();
    canvas.fill(rgb(10, 20, 30));
    // Marks two opposite corners and the middle, so a picture that is shifted, mirrored or has red
    // and blue swapped differs from the canvas.
    canvas.setPixel(0, 0, rgb(255, 0, 0));
    canvas.setPixel(6, 4, rgb(0, 0, 255));
    canvas.setPixel(3, 2, rgb(1, 2, 3));

    // The grabbed image is 7 by 5 only at a device pixel ratio of 1; a scaled screen would give
    // more pixels.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            QCOMPARE(Canvas::fromPixel(shown.pixel(x, y)), canvas.pixel(x, y));
}

void TestImageView::reportsMovesInPixelsAlsoOutsideWhileDragging()
{
    ImageView view;
    view.resize(745, 513);
    QSignalSpy moved(&view, &ImageView::mouseMoved);

    const auto move = [&view](QPointF at, Qt::MouseButtons buttons) {
        // Built by hand because QTest::mouseMove takes no buttons. Sent straight to the view, the
        // event also arrives with a position outside it, such as (-20, -3).
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, buttons, Qt::ShiftModifier);
        QApplication::sendEvent(&view, &event);
    };
    move(QPointF(0, 0), Qt::NoButton);
    move(QPointF(372, 256), Qt::NoButton);
    move(QPointF(-20, -3), Qt::LeftButton);

    QCOMPARE(moved.count(), 3);
    // The signal's arguments are the buttons, the modifiers, then x and y, so indexes 2 and 3 hold
    // the position.
    QCOMPARE(moved.at(0).at(2).toInt(), 0);
    QCOMPARE(moved.at(0).at(3).toInt(), 0);
    QCOMPARE(moved.at(1).at(2).toInt(), 372);
    QCOMPARE(moved.at(1).at(3).toInt(), 256);
    QCOMPARE(moved.at(2).at(2).toInt(), -20);
    QCOMPARE(moved.at(2).at(3).toInt(), -3);
    QCOMPARE(moved.at(2).at(0).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(moved.at(2).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
}

KELVARA_QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
