/*
 * Checks that the first two panels keep their places while the last one stretches to the right end
 * at each width, and that text set through the bar appears in the panel's label.
 */
#include "tests/support/qtestmain.h"
#include "widgets/statusbar.h"

#include <QLabel>
#include <QTest>

using namespace kelvara;

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void lastPanelReachesTheRightEnd();
};

void TestStatusBar::lastPanelReachesTheRightEnd()
{
    StatusBar bar(150, 300);
    bar.show();
    for (int width : {934, 1200}) {
        bar.resize(width, 19);
        QCOMPARE(bar.panel(0)->geometry().left(), 0);
        QVERIFY(bar.panel(0)->geometry().right() < 150);
        QCOMPARE(bar.panel(1)->geometry().left(), 150);
        QVERIFY(bar.panel(1)->geometry().right() < 450);
        // The third panel starts at 150 + 300 = 450, the sum of the two widths given.
        QCOMPARE(bar.panel(2)->geometry().left(), 450);
        QCOMPARE(bar.panel(2)->geometry().right(), width - 1);
    }
    bar.setPanelText(2, QStringLiteral("Mouse cursor at"));
    QCOMPARE(bar.panelText(2), QStringLiteral("Mouse cursor at"));
    QCOMPARE(bar.panel(2)->text(), QStringLiteral("Mouse cursor at"));
}

KELVARA_QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
