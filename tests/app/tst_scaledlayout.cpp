// The main window and the period dialog on a screen of 120 logical dpi (Qt's own high-dpi scaling
// off): both lay out their 96-dpi design 1.25 times larger, and both before they are shown.
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "widgets/accessibility.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/maskedit.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace kelvara;

class TestScaledLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndDialogScaleAlike();
};

void TestScaledLayout::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 120.0);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
}

// Expected rectangles: the design's, times 1.25, rounded to the nearest pixel.
void TestScaledLayout::windowAndDialogScaleAlike()
{
    TForm1 form(std::make_unique<MemoryRegistry>());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.size(), QSize(1168, 796));                    // 934 x 637
    QCOMPARE(form.Image1->geometry(), QRect(40, 70, 931, 641)); // 32, 56, 745 x 513
    QCOMPARE(form.chartState().OriginX, 465);
    QCOMPARE(form.BitBtn1->geometry(), QRect(980, 470, 181, 31)); // 784, 376, 145 x 25
    QCOMPARE(QFontInfo(form.font()).pixelSize(), 14);             // 11

    TForm2 &dialog = *form.Form2;
    dialog.ensurePolished();
    QCOMPARE(dialog.size(), QSize(211, 278)); // 169 x 222
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    struct Expected
    {
        QWidget *control;
        QRect geometry;
    };
    const Expected controls[] = {
        {dialog.BitBtn1, QRect(10, 240, 91, 31)},                                               // 8, 192, 73 x 25
        {dialog.BitBtn2, QRect(110, 240, 91, 31)},                                              // 88, 192, 73 x 25
        {dialog.MaskEdit1, QRect(10, 30, 189, 26)},                                             // 8, 24, 151 x 21
        {dialog.MaskEdit2, QRect(10, 90, 189, 26)},                                             // 8, 72
        {dialog.MaskEdit3, QRect(10, 150, 189, 26)}, {dialog.Button1, QRect(10, 190, 191, 31)}, // 8, 152, 153 x 25
    };
    for (const Expected &e : controls)
        QCOMPARE(e.control->geometry(), e.geometry);
    QCOMPARE(dialog.Label1->pos(), QPoint(10, 10));  // 8, 8
    QCOMPARE(dialog.Label3->pos(), QPoint(10, 130)); // 8, 104
    // The dialog takes the window's scaled font.
    QCOMPARE(QFontInfo(dialog.MaskEdit1->font()).pixelSize(), 14);
}

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "120");
    QApplication app(argc, argv);
    kelvara::installAccessibility();
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    TestScaledLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaledlayout.moc"
