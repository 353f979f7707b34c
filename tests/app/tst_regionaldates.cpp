// Dates follow the user's regional short format, with a four-digit year. Run in a German locale
// (LANG on Linux; Wine takes its regional settings from the same locale), and checked against the
// pattern the platform itself keeps, not Qt's: the C library's on Linux, the regional settings'
// on Windows (Wine's German is d.M.yyyy where glibc's is %d.%m.%Y).
#include "app/tform1.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#endif

using namespace kelvara;

namespace {

// The date in the platform's short pattern, the year always in four digits.
QString platformShortDate(int year, int month, int day)
{
    const auto number = [](int value, int width) { return QString::number(value).rightJustified(width, u'0'); };
    QString out;
#ifdef _WIN32
    wchar_t buffer[80] = {};
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, 80);
    const QString pattern = QString::fromWCharArray(buffer);
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == u'd')
            out += number(day, int(run));
        else if (c == u'M')
            out += number(month, int(run));
        else if (c == u'y')
            out += number(year, 4);
        else
            out += QString(run, c);
        i += run;
    }
#else
    std::setlocale(LC_TIME, "");
    const QString pattern = QString::fromUtf8(nl_langinfo(D_FMT));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        const QChar c = pattern[++i];
        out += c == u'd'                  ? number(day, 2)
               : c == u'e'                ? number(day, 1)
               : c == u'm'                ? number(month, 2)
               : (c == u'Y' || c == u'y') ? number(year, 4)
                                          : QString(c);
    }
#endif
    return out;
}

} // namespace

class TestRegionalDates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picksAndReadOutsUseTheShortFormat();
    void typedDateRedrawsTheChart();
};

void TestRegionalDates::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    // Not the C locale's pattern: the regional settings did arrive.
    QVERIFY(platformShortDate(2026, 12, 15).startsWith(QStringLiteral("15.")));
    if (QLocale().language() != QLocale::German)
        QFAIL(qPrintable(
            QStringLiteral("the system locale is %1, not German: run with LANG=de_DE.UTF-8").arg(QLocale().name())));
}

void TestRegionalDates::picksAndReadOutsUseTheShortFormat()
{
    TForm1 form(std::make_unique<MemoryRegistry>()); // a first run: the designed start date
    form.DateTimePicker2->setValue(46371.5);         // 15 December 2026
    QCOMPARE(form.DateTimePicker1->text(), platformShortDate(1988, 4, 24));
    QCOMPARE(form.DateTimePicker2->text(), platformShortDate(2026, 12, 15));

    // The mouse two days right of the centre column: the read-out names that day.
    const int column = form.chartState().OriginX + 2 * form.chartState().DayStep;
    const qreal ratio = form.Image1->devicePixelRatioF();
    const QPointF at((column + 0.5) / ratio, 100 / ratio);
    QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Image1, &move);
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at ") + platformShortDate(2026, 12, 17));
}

// The start date typed field by field in the German order, day first: the chart follows each
// field as it is taken.
void TestRegionalDates::typedDateRedrawsTheChart()
{
    TForm1 form(std::make_unique<MemoryRegistry>());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    DatePicker *picker = form.DateTimePicker1;
    picker->setFocus(Qt::TabFocusReason);
    // Day numbers counted by Qt's calendar, apart from the program's own arithmetic.
    const auto dayNumberOf = [](int year, int month, int day) {
        return 693594 + int(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
    };
    const struct
    {
        const char *keys;
        int year, month, day;
    } steps[] = {{"15", 1988, 4, 15}, {".7", 1988, 7, 15}, {".1990", 1990, 7, 15}};
    for (const auto &step : steps) {
        QTest::keyClicks(picker, QLatin1String(step.keys));
        QCOMPARE(form.chartState().StartStamp.Date, dayNumberOf(step.year, step.month, step.day));
    }
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(picker->text(), platformShortDate(1990, 7, 15));
    QCOMPARE(form.chartState().StartStamp.Date, dayNumberOf(1990, 7, 15));
}

KELVARA_QTEST_MAIN(TestRegionalDates)
#include "tst_regionaldates.moc"
