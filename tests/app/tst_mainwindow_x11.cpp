// The window on a real X server (Xvfb at 96 dpi, no window manager).
#include "app/tform1.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace kelvara;

// One window serves all the tests, unlike a form per test, so a test must leave its size, place
// and chart as it found them.
class TestMainWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientAreaAndPlace();
    void borderCannotResize();
    void chartOnScreenEqualsTheBitmap();
    // Destroys the window while the test run is still going, rather than later with the test
    // object.
    void cleanupTestCase() { m_form.reset(); }

private:
    std::unique_ptr<TForm1> m_form;
};

void TestMainWindowX11::initTestCase()
{
    // Window ids for xprop and grabs of the root window need X11. A failure here keeps the other
    // tests from running at all.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    m_form = std::make_unique<TForm1>(std::make_unique<MemoryRegistry>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestMainWindowX11::clientAreaAndPlace()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect client = m_form->windowHandle()->geometry();
    QCOMPARE(client.size(), QSize(934, 637));
    // Without a window manager the frame is the client area itself.
    QCOMPARE(client.topLeft(), QPoint((desktop.width() - 934) / 2, (desktop.height() - 637) / 2));
    // Fails on a desktop smaller than the window: 800 pixels across would give (800 - 934) / 2 =
    // -67.
    QVERIFY(client.left() >= 0 && client.top() >= 0);
}

void TestMainWindowX11::borderCannotResize()
{
    // What a window manager reads: the same minimum and maximum size.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(m_form->winId()), QStringLiteral("WM_NORMAL_HINTS")});
    // Also false when xprop cannot be started, so a missing tool fails here and not as empty hints
    // below.
    QVERIFY(xprop.waitForFinished());
    const QString hints = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QVERIFY2(hints.contains(QRegularExpression(QStringLiteral("minimum size: 934 by 637"))), qPrintable(hints));
    QVERIFY2(hints.contains(QRegularExpression(QStringLiteral("maximum size: 934 by 637"))), qPrintable(hints));
}

void TestMainWindowX11::chartOnScreenEqualsTheBitmap()
{
    // Both pictures are brought to one format, since QImage counts images of different formats as
    // unequal.
    const QImage bitmap = m_form->Image1->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bitmap.size(), QSize(745, 513));
    const QPoint at = m_form->Image1->mapToGlobal(QPoint(0, 0));
    // A lambda, so that each try of QTRY_COMPARE takes a new picture. Window 0 is the whole
    // screen, so this reads what the server shows at the chart's place and not what the widget
    // would paint.
    const auto screenImage = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), bitmap.width(), bitmap.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The first frame may still be on its way to the server.
    QTRY_COMPARE(screenImage(), bitmap);
}

KELVARA_QTEST_MAIN(TestMainWindowX11)
#include "tst_mainwindow_x11.moc"
