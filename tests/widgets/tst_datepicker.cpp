#include "base/error.h"
#include "widgets/datepicker.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace kelvara;

class TestDatePicker : public QObject
{
    Q_OBJECT

private slots:
    void fourDigitYear_data();
    void fourDigitYear();
    void acceptsTheWholeRange();
    void userChangeKeepsTimeOfDay_data();
    void userChangeKeepsTimeOfDay();
    void calendarChoiceRaisesChange();
    void valueFromCodeRaisesNothing();
    void stepPastTheEndRaisesNothing();
    void notFiniteValueIsRefused();
    void wordKeysMoveBetweenFieldsAndKeepTheFocus();
};

void TestDatePicker::fourDigitYear_data()
{
    QTest::addColumn<QString>("shortFormat");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en_US") << "M/d/yy"
                           << "M/d/yyyy";
    QTest::newRow("de_DE") << "dd.MM.yy"
                           << "dd.MM.yyyy";
    QTest::newRow("en_GB already four digits") << "dd/MM/yyyy"
                                               << "dd/MM/yyyy";
    QTest::newRow("C with month name") << "d MMM yyyy"
                                       << "d MMM yyyy";
    QTest::newRow("year first, two digits") << "yy-MM-dd"
                                            << "yyyy-MM-dd";
}

void TestDatePicker::fourDigitYear()
{
    QFETCH(QString, shortFormat);
    QFETCH(QString, shown);
    QCOMPARE(DatePicker::displayFormatFor(shortFormat), shown);

    // 2026 must not turn into 1926 on the way through the text.
    DatePicker picker;
    picker.setDisplayFormat(DatePicker::displayFormatFor(shortFormat));
    picker.setValue(encodeDateTime({2026, 12, 15}));
    QCOMPARE(QDate::fromString(picker.text(), picker.displayFormat()), QDate(2026, 12, 15));
}

void TestDatePicker::acceptsTheWholeRange()
{
    DatePicker picker;
    QVERIFY(picker.displayFormat().contains(QLatin1String("yyyy")));
    picker.setValue(encodeDateTime({1601, 1, 1}, 8, 30));
    QCOMPARE(picker.date(), QDate(1601, 1, 1));
    picker.setValue(encodeDateTime({9999, 12, 31}, 23, 59, 59, 999));
    QCOMPARE(picker.date(), QDate(9999, 12, 31));
}

void TestDatePicker::userChangeKeepsTimeOfDay_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("needsDayWithoutMidnight");
    QTest::newRow("designed start value") << 32257.718473125 << false;
    QTest::newRow("before 30 December 1899") << -1.25 << false; // 29 December 1899, 06:00
    QTest::newRow("first day of the range") << encodeDateTime({1601, 1, 1}, 17, 14, 36) << false;
    // In Sao Paulo's zone (set for this test) 4 November 2018 had no midnight.
    QTest::newRow("onto a day without midnight") << encodeDateTime({2018, 11, 3}, 12) << true;
}

void TestDatePicker::userChangeKeepsTimeOfDay()
{
    QFETCH(double, start);
    QFETCH(bool, needsDayWithoutMidnight);
    if (needsDayWithoutMidnight && QDate(2018, 11, 4).startOfDay().time() == QTime(0, 0))
        QSKIP("4 November 2018 had a midnight in this time zone: TZ is not America/Sao_Paulo, or the zone's "
              "data is missing (a Windows build takes its zone from the system, which the test leaves alone)");
    DatePicker picker;
    picker.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker.setValue(start);
    QSignalSpy changed(&picker, &DatePicker::changed);

    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);

    QCOMPARE(changed.count(), 1);
    const TimeStamp before = toTimeStamp(start);
    const TimeStamp after = toTimeStamp(picker.value());
    QCOMPARE(after.Date, before.Date + 1);
    QCOMPARE(after.Time, before.Time);
    QCOMPARE(picker.value(), toDateTime({before.Time, before.Date + 1}));
}

void TestDatePicker::calendarChoiceRaisesChange()
{
    DatePicker picker;
    picker.setValue(32257.718473125);
    QSignalSpy changed(&picker, &DatePicker::changed);

    picker.calendarWidget()->setSelectedDate(QDate(1990, 5, 17));

    QCOMPARE(changed.count(), 1);
    QCOMPARE(dateOf(picker.value()), (CivilDate{1990, 5, 17}));
    QCOMPARE(toTimeStamp(picker.value()).Time, toTimeStamp(32257.718473125).Time);
}

void TestDatePicker::valueFromCodeRaisesNothing()
{
    DatePicker picker;
    QSignalSpy changed(&picker, &DatePicker::changed);
    picker.setValue(38595.718658669);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker.value(), 38595.718658669);
    QCOMPARE(picker.date(), QDate(2005, 8, 31));
}

void TestDatePicker::stepPastTheEndRaisesNothing()
{
    DatePicker picker;
    picker.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    const double first = encodeDateTime({1601, 1, 1}, 12);
    picker.setValue(first);
    QSignalSpy changed(&picker, &DatePicker::changed);
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Down);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker.value(), first);
}

void TestDatePicker::notFiniteValueIsRefused()
{
    DatePicker picker;
    picker.setValue(32257.5);
    QVERIFY_THROWS_EXCEPTION(Error, picker.setValue(std::nan("")));
    QCOMPARE(picker.value(), 32257.5);
}

void TestDatePicker::wordKeysMoveBetweenFieldsAndKeepTheFocus()
{
    QWidget window;
    auto *picker = new DatePicker(&window);
    auto *next = new DatePicker(&window);
    next->move(0, 40);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setValue(32257.718473125);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    picker->setFocus(Qt::TabFocusReason);
    picker->setCurrentSection(QDateTimeEdit::DaySection);

    // Past the last field and before the first the keys stay where they are.
    const struct
    {
        Qt::Key key;
        QDateTimeEdit::Section section;
        const char *selected;
    } steps[] = {
        {Qt::Key_Right, QDateTimeEdit::MonthSection, "04"},  {Qt::Key_Right, QDateTimeEdit::YearSection, "1988"},
        {Qt::Key_Right, QDateTimeEdit::YearSection, "1988"}, {Qt::Key_Left, QDateTimeEdit::MonthSection, "04"},
        {Qt::Key_Left, QDateTimeEdit::DaySection, "24"},     {Qt::Key_Left, QDateTimeEdit::DaySection, "24"},
    };
    for (const auto &step : steps) {
        QTest::keyClick(picker, step.key, Qt::ControlModifier);
        QVERIFY(picker->hasFocus());
        QCOMPARE(picker->currentSection(), step.section);
        QCOMPARE(picker->findChild<QLineEdit *>()->selectedText(), QLatin1String(step.selected));
    }
    QCOMPARE(picker->date(), QDate(1988, 4, 24));

    // Tab still leaves the picker at once.
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
}

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
