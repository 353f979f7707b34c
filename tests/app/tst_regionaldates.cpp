// Dates follow the user's regional short format, with a four-digit year: run with a German locale
// (dd.MM.yyyy), where the system gives it (LANG on Linux; Wine takes its regional settings from the
// same locale when the Windows build runs).
#include "app/tform1.h"
#include "memoryregistry.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>

using namespace kelvara;

class TestRegionalDates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picksAndReadOutsUseTheShortFormat();
};

void TestRegionalDates::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    if (QLocale().language() != QLocale::German)
        QFAIL(qPrintable(
            QStringLiteral("the system locale is %1, not German: run with LANG=de_DE.UTF-8").arg(QLocale().name())));
}

void TestRegionalDates::picksAndReadOutsUseTheShortFormat()
{
    TForm1 form(std::make_unique<MemoryRegistry>()); // a first run: the designed start date
    form.DateTimePicker2->setValue(46371.5);         // 15 December 2026
    QCOMPARE(form.DateTimePicker1->text(), QStringLiteral("24.04.1988"));
    QCOMPARE(form.DateTimePicker2->text(), QStringLiteral("15.12.2026"));

    // The mouse two days right of the centre column: the read-out names that day.
    const int column = form.chartState().OriginX + 2 * form.chartState().DayStep;
    const qreal ratio = form.Image1->devicePixelRatioF();
    const QPointF at((column + 0.5) / ratio, 100 / ratio);
    QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Image1, &move);
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at 17.12.2026"));
}

QTEST_MAIN(TestRegionalDates)
#include "tst_regionaldates.moc"
