/*
 * Checks a DatePicker whose value is a double: whole days counted from 30 December 1899, with the
 * time of day as the fraction. The first tests cover the year format, the range and that a change
 * of date by the user keeps the time, while a value set from code raises nothing. The later ones
 * type into single fields through typeKeys and PickerWindow, leave with Tab, and compare the dates
 * reported on the way with the final one. The last part records accessibility events through a
 * global handler, as these are heard only while assistive technology listens.
 */
#include "base/error.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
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
    void typedDates_data();
    void typedDates();
    void heldKeyAtTheLastFieldSelectsNothingAnew();
    void clickSelectsTheFieldUnderThePointer();
    void tabSelectsTheFieldSelectedLast();
    void screenReaderHearsEachTypedField();
};

// A two-digit year in the short format becomes a four-digit one wherever it stands; a format that
// has four digits already comes through unchanged.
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
    // The text is read back with the picker's own format. With "yy" the century would be lost
    // there and QDate would take the 1900s.
    picker.setDisplayFormat(DatePicker::displayFormatFor(shortFormat));
    picker.setValue(encodeDateTime({2026, 12, 15}));
    QCOMPARE(QDate::fromString(picker.text(), picker.displayFormat()), QDate(2026, 12, 15));
}

void TestDatePicker::acceptsTheWholeRange()
{
    DatePicker picker;
    QVERIFY(picker.displayFormat().contains(QLatin1String("yyyy")));
    // The two ends of the range, each with a time of day. The last millisecond of 9999 must not
    // round up into a day past the end.
    picker.setValue(encodeDateTime({1601, 1, 1}, 8, 30));
    QCOMPARE(picker.date(), QDate(1601, 1, 1));
    picker.setValue(encodeDateTime({9999, 12, 31}, 23, 59, 59, 999));
    QCOMPARE(picker.date(), QDate(9999, 12, 31));
}

void TestDatePicker::userChangeKeepsTimeOfDay_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("needsDayWithoutMidnight");
    // 32257 is 24 April 1988, and 0.718473125 of a day is about 17:14:36. Below zero the fraction
    // still counts forward from midnight: -1.25 is 06:00, and -1.5 would be 12:00 on the same day.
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
    // In the zone wanted here that day starts at 01:00, so a start at 00:00 shows that the row
    // would prove nothing. The skip ends this row only.
    if (needsDayWithoutMidnight && QDate(2018, 11, 4).startOfDay().time() == QTime(0, 0))
        QSKIP("4 November 2018 had a midnight in this time zone: TZ is not America/Sao_Paulo, or the zone's "
              "data is missing (a Windows build takes its zone from the system, which the test leaves alone)");
    DatePicker picker;
    picker.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker.setValue(start);
    QSignalSpy changed(&picker, &DatePicker::changed);

    // Up steps the current section, so the day has to be chosen first for the date to move by
    // exactly one.
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);

    QCOMPARE(changed.count(), 1);
    // Day and time are compared apart, because QCOMPARE on doubles is fuzzy: near 32257 it lets a
    // few milliseconds pass.
    const TimeStamp before = toTimeStamp(start);
    const TimeStamp after = toTimeStamp(picker.value());
    QCOMPARE(after.Date, before.Date + 1);
    QCOMPARE(after.Time, before.Time);
    // The time comes first in the braces, then the day.
    QCOMPARE(picker.value(), toDateTime({before.Time, before.Date + 1}));
}

void TestDatePicker::calendarChoiceRaisesChange()
{
    DatePicker picker;
    picker.setValue(32257.718473125);
    QSignalSpy changed(&picker, &DatePicker::changed);

    // Sets the date on the calendar itself, not on the picker, so the picker has to treat it as
    // the user's choice: one change, with the old time of day kept.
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
    // Noon on the first day. Down has no earlier day to go to, and the value must not fall back to
    // that day's midnight either.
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
    // The refusal is an exception, and the value held before must survive it.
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
    // Key focus needs an active window; without this wait the focus checks below could fail by
    // chance.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    picker->setFocus(Qt::TabFocusReason);
    picker->setCurrentSection(QDateTimeEdit::DaySection);

    // Past the last field and before the first the keys stay where they are.
    const struct
    {
        Qt::Key key;
        const char *selected;
    } steps[] = {
        {Qt::Key_Right, "04"}, {Qt::Key_Right, "1988"}, {Qt::Key_Right, "1988"},
        {Qt::Key_Left, "04"},  {Qt::Key_Left, "24"},    {Qt::Key_Left, "24"},
    };
    for (const auto &step : steps) {
        QTest::keyClick(picker, step.key, Qt::ControlModifier);
        QVERIFY(picker->hasFocus());
        QCOMPARE(picker->findChild<QLineEdit *>()->selectedText(), QLatin1String(step.selected));
    }
    // Moving between the fields has changed no date.
    QCOMPARE(picker->date(), QDate(1988, 4, 24));

    // Tab still leaves the picker at once.
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
}

namespace {

// Types `keys` into the picker: characters as typed, and <Name> for Left, Right, Home, End, Up,
// Down, Backspace (BS), Esc and Ctrl+A.
void typeKeys(QWidget *target, const QString &keys)
{
    // Backspace and Esc go by their short names here, BS and Esc. A name outside this table fails
    // the test that uses it.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {QStringLiteral("Left"), {Qt::Key_Left, {}}},
        {QStringLiteral("Right"), {Qt::Key_Right, {}}},
        {QStringLiteral("Home"), {Qt::Key_Home, {}}},
        {QStringLiteral("End"), {Qt::Key_End, {}}},
        {QStringLiteral("Up"), {Qt::Key_Up, {}}},
        {QStringLiteral("Down"), {Qt::Key_Down, {}}},
        {QStringLiteral("BS"), {Qt::Key_Backspace, {}}},
        {QStringLiteral("Esc"), {Qt::Key_Escape, {}}},
        {QStringLiteral("Ctrl+A"), {Qt::Key_A, Qt::ControlModifier}},
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] != u'<') {
            QTest::keyClick(target, keys[i].toLatin1());
            continue;
        }
        // In "7<Right>15" the '<' is at 1 and the '>' at 7, so the name is the 5 characters from
        // 2. Setting i to the '>' makes the loop go on with the '1'.
        const qsizetype end = keys.indexOf(u'>', i);
        const auto key = named.value(keys.mid(i + 1, end - i - 1), {Qt::Key_unknown, {}});
        // A failure here returns from this helper only; the test is marked as failed, but its
        // caller runs on.
        QVERIFY2(key.first != Qt::Key_unknown, qPrintable(keys));
        QTest::keyClick(target, key.first, key.second);
        i = end;
    }
}

// A window with two pickers, the second there to take the focus when Tab leaves the first.
// Creation order gives the tab order, and the window, declared first, owns both. The constructor
// only asks for activation: a test has to wait for the active window before it relies on focus.
struct PickerWindow
{
    QWidget window;
    DatePicker *picker = new DatePicker(&window);
    DatePicker *next = new DatePicker(&window);

    explicit PickerWindow(const QString &format)
    {
        picker->setLocale(QLocale::c()); // English month names wherever the test runs
        picker->setDisplayFormat(format);
        next->move(0, 40);
        window.show();
        window.activateWindow();
    }
};

} // namespace

// Each row types keys into a picker that starts at its first field, and a final Tab takes whatever
// is still being typed. A field is taken, and its date reported, as soon as no further digit could
// fit; until then it waits. So a digit that can still grow, such as month 1, leaves no date of its
// own in the list.
void TestDatePicker::typedDates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("taken");
    // Each date the picker reports, in order.
    QTest::addColumn<QStringList>("reported");

    const QDate start(1988, 4, 24);
    const QString us = QStringLiteral("M/d/yyyy");
    const QString de = QStringLiteral("d.M.yyyy");
    const QString named = QStringLiteral("d MMM yyyy");
    // Skipping empty parts makes "" an empty list, not a list of one empty string; rows that
    // expect no report need that.
    const auto dates = [](const char *list) { return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts); };

    // 7 is taken at once, as no month starts with 7 and goes on. The 1 of 15 waits for its second
    // digit, and the year for its fourth.
    QTest::newRow("en_US, separators") << us << start << "7/15/1990" << QDate(1990, 7, 15)
                                       << dates("1988-07-24 1988-07-15 1990-07-15");
    QTest::newRow("en_US, Right between fields")
        << us << start << "7<Right>15<Right>1990" << QDate(1990, 7, 15) << dates("1988-07-24 1988-07-15 1990-07-15");
    QTest::newRow("en_US, Home then digits")
        << us << start << "<End><Home>7" << QDate(1988, 7, 24) << dates("1988-07-24");
    QTest::newRow("month 1 then 2") << us << start << "12" << QDate(1988, 12, 24) << dates("1988-12-24");
    // The 1 is dropped unreported: only May appears in the list.
    QTest::newRow("month 1 then 5: no month 15, so 5")
        << us << start << "15" << QDate(1988, 5, 24) << dates("1988-05-24");
    QTest::newRow("month 1, left with Tab") << us << start << "1" << QDate(1988, 1, 24) << dates("1988-01-24");
    QTest::newRow("month 1, left with Right") << us << start << "1<Right>" << QDate(1988, 1, 24) << dates("1988-01-24");
    // There is no month 0, so leaving the field gives the old month back. In the next row the same
    // 0 serves as a leading zero.
    QTest::newRow("month 0, left: unchanged") << us << start << "0" << start << dates("");
    QTest::newRow("month 0 then 9") << us << start << "09" << QDate(1988, 9, 24) << dates("1988-09-24");
    // 12 fills the field and is reported; the 3 then replaces it instead of being added to it.
    QTest::newRow("a complete field starts anew")
        << us << start << "123" << QDate(1988, 3, 24) << dates("1988-12-24 1988-03-24");
    // 31 is accepted as a day even where the month is shorter, and is then cut to the month's last
    // day: 28 in 1989, 29 in 1988. 35 fits no month, so there the 5 alone counts.
    QTest::newRow("day 3 then 1 in February")
        << us << QDate(1989, 2, 10) << "<Right>31" << QDate(1989, 2, 28) << dates("1989-02-28");
    QTest::newRow("day 3 then 1 in a leap February")
        << us << QDate(1988, 2, 10) << "<Right>31" << QDate(1988, 2, 29) << dates("1988-02-29");
    QTest::newRow("day 3 then 5: no day 35, so 5")
        << us << start << "<Right>35" << QDate(1988, 4, 5) << dates("1988-04-05");
    QTest::newRow("day 3, left") << us << start << "<Right>3" << QDate(1988, 4, 3) << dates("1988-04-03");
    QTest::newRow("day 4 alone") << us << start << "<Right>4" << QDate(1988, 4, 4) << dates("1988-04-04");
    // 29 February holds while the year is still 1988. Taking 1990 then cuts the day to 28, so the
    // order of the fields decides which dates are reported.
    QTest::newRow("leap day into a common year")
        << us << start << "2/29/1990" << QDate(1990, 2, 28) << dates("1988-02-24 1988-02-29 1990-02-28");
    QTest::newRow("31 into a 30-day month")
        << us << QDate(1988, 3, 31) << "4" << QDate(1988, 4, 30) << dates("1988-04-30");
    QTest::newRow("year, four digits") << us << start << "<End>1990" << QDate(1990, 4, 24) << dates("1990-04-24");
    QTest::newRow("year, a fifth digit starts anew")
        << us << start << "<End>19905" << QDate(1995, 4, 24) << dates("1990-04-24 1995-04-24");
    // A short year replaces the last digits of the year shown: 5 turns 1988 into 1985, and 990
    // turns 2026 into 2990. The 5 after 1990 in the row above works the same way and gives 1995.
    QTest::newRow("year, one digit") << us << start << "<End>5" << QDate(1985, 4, 24) << dates("1985-04-24");
    QTest::newRow("year, two digits") << us << start << "<End>90" << QDate(1990, 4, 24) << dates("1990-04-24");
    QTest::newRow("year, three digits") << us << QDate(2026, 12, 15) << "<End>990" << QDate(2990, 12, 15)
                                        << dates("2990-12-15");
    // 1500 lies before the range, so the year becomes 1601; month and day stay.
    QTest::newRow("year, before the first") << us << start << "<End>1500" << QDate(1601, 4, 24) << dates("1601-04-24");
    QTest::newRow("typed as it was: nothing reported") << us << start << "4/24/1988" << start << dates("");
    QTest::newRow("Backspace, then a digit")
        << us << start << "<Right>1<BS>7" << QDate(1988, 4, 7) << dates("1988-04-07");
    QTest::newRow("Backspace, left empty") << us << start << "<Right>1<BS>" << start << dates("");
    QTest::newRow("Esc gives the value back") << us << start << "<Right>1<Esc>" << start << dates("");
    // Esc leaves the day selected, so the 5 goes into the day and not into the first field.
    QTest::newRow("Esc, then a digit") << us << start << "<Right>1<Esc>5" << QDate(1988, 4, 5) << dates("1988-04-05");
    // Two reports: the waiting 1 is taken first, then Up steps from it to 2.
    QTest::newRow("Up takes the typed digit, then steps")
        << us << start << "<Right>1<Up>" << QDate(1988, 4, 2) << dates("1988-04-01 1988-04-02");
    QTest::newRow("Left stays at the first field")
        << us << start << "<Left><Left>7" << QDate(1988, 7, 24) << dates("1988-07-24");
    // The 7 still lands in the year and replaces its last digit when Tab leaves: 1988 becomes
    // 1987.
    QTest::newRow("Right stays at the last field")
        << us << start << "<End><Right>7" << QDate(1987, 4, 24) << dates("1987-04-24");
    QTest::newRow("select all changes nothing")
        << us << start << "<Ctrl+A>7" << QDate(1988, 7, 24) << dates("1988-07-24");
    // Neither x nor - moves on to the day: the 7 is still taken as the month.
    QTest::newRow("other characters are ignored") << us << start << "x-7" << QDate(1988, 7, 24) << dates("1988-07-24");

    QTest::newRow("German, separators") << de << start << "15.7.1990" << QDate(1990, 7, 15)
                                        << dates("1988-04-15 1988-07-15 1990-07-15");
    QTest::newRow("German, leap day into a common year")
        << de << start << "29.2.1990" << QDate(1990, 2, 28) << dates("1988-04-29 1988-02-29 1990-02-28");
    // The day comes before the month here, so 31 is cut to 30 in April at once. The 4 names the
    // month already shown and adds no report.
    QTest::newRow("German, 31 into April") << de << start << "31.4" << QDate(1988, 4, 30) << dates("1988-04-30");

    QTest::newRow("month name, digits") << named << start << "15 7 1990" << QDate(1990, 7, 15)
                                        << dates("1988-04-15 1988-07-15 1990-07-15");
    // The letters report nothing until one month is left: j fits three names, ju two, and jul only
    // July.
    QTest::newRow("month name, letters") << named << start << "15<Right>jul<Right>1990" << QDate(1990, 7, 15)
                                         << dates("1988-04-15 1988-07-15 1990-07-15");
    // j could be January, June or July; leaving the field takes the first of them. In the same way
    // ma gives March before May.
    QTest::newRow("month name, one letter of several")
        << named << start << "<Right>j" << QDate(1988, 1, 24) << dates("1988-01-24");
    QTest::newRow("month name, two letters of several")
        << named << start << "<Right>ma" << QDate(1988, 3, 24) << dates("1988-03-24");
    QTest::newRow("month name, one letter of one")
        << named << start << "<Right>s" << QDate(1988, 9, 24) << dates("1988-09-24");
    // The x is ignored and the j before it stays, so January is taken on leaving.
    QTest::newRow("month name, a letter that begins none")
        << named << start << "<Right>jx" << QDate(1988, 1, 24) << dates("1988-01-24");
    QTest::newRow("month name, two digits")
        << named << start << "<Right>12" << QDate(1988, 12, 24) << dates("1988-12-24");
}

void TestDatePicker::typedDates()
{
    QFETCH(QString, format);
    QFETCH(QDate, start);
    QFETCH(QString, keys);
    QFETCH(QDate, taken);
    QFETCH(QStringList, reported);

    PickerWindow w(format);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    const double timeOfDay = 0.718473125;
    // Adding the fraction works because each start date lies after 1899, where the number is
    // positive.
    w.picker->setValue(encodeDateTime({start.year(), start.month(), start.day()}) + timeOfDay);
    QStringList dates;
    connect(w.picker, &DatePicker::changed, w.picker, [&] {
        const CivilDate d = dateOf(w.picker->value());
        dates.append(QDate(d.year, d.month, d.day).toString(Qt::ISODate));
    });
    // On the first focus the first field is selected, so the keys of a row start there.
    w.picker->setFocus(Qt::TabFocusReason);

    typeKeys(w.picker, keys);
    QTest::keyClick(w.picker, Qt::Key_Tab); // leaves the field being typed
    QVERIFY(w.next->hasFocus());

    // The list is compared whole, so a report too many, one too few or one out of order fails.
    QCOMPARE(dates, reported);
    QCOMPARE(w.picker->date(), taken);
    QCOMPARE(w.picker->text(), QLocale::c().toString(taken, format));
    const CivilDate value = dateOf(w.picker->value());
    QCOMPARE(QDate(value.year, value.month, value.day), taken);
    // The time must come through the typing unchanged, whatever the date; the 1988 day only
    // carries the same fraction.
    QCOMPARE(toTimeStamp(w.picker->value()).Time, toTimeStamp(encodeDateTime({1988, 4, 24}) + timeOfDay).Time);
}

namespace {
// A copy of what the checks need, as the event itself is gone once the handler returns. source is
// there to be compared with a widget, not to be used.
struct HeardEvent
{
    QObject *source;
    QAccessible::Event type;
    QString text; // a text update's new text
};
// Global because Qt takes a plain function as the handler, which can carry no state of its own.
QList<HeardEvent> heard;
void hear(QAccessibleEvent *event)
{
    HeardEvent e{event->object(), event->type(), {}};
    if (event->type() == QAccessible::TextUpdated)
        e.text = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
    heard.append(e);
}

// What assistive technology is told while it lives: Qt's events from every object. Qt tells only
// while assistive technology listens: this test runs a second time on an accessibility bus.
struct Listening
{
    // Installed before the constructor's body clears the list, so the list starts empty. The
    // handler that was there comes back at the end; until then the events go to hear and not to
    // it.
    QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(hear);
    Listening() { heard.clear(); }
    ~Listening()
    {
        QAccessible::installUpdateHandler(before);
        heard.clear();
    }
};

// With the variable set, the bus may need time to connect, so this waits up to 15 seconds.
// Elsewhere the present state is the answer.
bool accessibilityListens()
{
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        return QTest::qWaitFor([] { return QAccessible::isActive(); }, 15000);
    return QAccessible::isActive();
}

// Asks the picker's own text interface and not the line edit inside it, since that is where a
// screen reader reads the selection.
QString selectedThroughTextInterface(QWidget *picker)
{
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(picker)->textInterface();
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    return text->text(start, end);
}
} // namespace

void TestDatePicker::heldKeyAtTheLastFieldSelectsNothingAnew()
{
    PickerWindow w(QStringLiteral("M/d/yyyy"));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.picker->setValue(32257.718473125);
    w.picker->setFocus(Qt::TabFocusReason);
    if (!accessibilityListens())
        QSKIP("no assistive technology listens here: checked on the accessibility bus (a11y_datepicker_events)");
    const Listening listening;
    // Plain arrows and Ctrl with arrows must behave alike at both ends.
    for (const auto modifier : {Qt::NoModifier, Qt::ControlModifier}) {
        QTest::keyClick(w.picker, Qt::Key_End);
        QCOMPARE(selectedThroughTextInterface(w.picker), QStringLiteral("1988"));
        // Drops the events of the first End, which may rightly announce the year. After that, no
        // event of any kind may come from keys that move nothing.
        heard.clear();
        // A held key repeats: a screen reader hears the field once, not once a repeat.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w.picker, Qt::Key_Right, modifier);
            QTest::keyClick(w.picker, Qt::Key_End);
        }
        QCOMPARE(heard.size(), 0);
        QCOMPARE(selectedThroughTextInterface(w.picker), QStringLiteral("1988"));
        QTest::keyClick(w.picker, Qt::Key_Home);
        heard.clear();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.picker, Qt::Key_Left, modifier);
        QCOMPARE(heard.size(), 0);
        QCOMPARE(selectedThroughTextInterface(w.picker), QStringLiteral("4"));
    }
}

void TestDatePicker::clickSelectsTheFieldUnderThePointer()
{
    PickerWindow w(QStringLiteral("d MMM yyyy"));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.picker->setValue(32257.718473125); // 24 Apr 1988
    // Moves the focus away, so that the first click has to bring it to the picker as well as
    // select the field.
    w.next->setFocus();
    QLineEdit *edit = w.picker->findChild<QLineEdit *>();
    // A point over the middle of a field's characters.
    const auto middleOf = [edit](const QString &field) {
        // For "Apr" in "24 Apr 1988" this is 3 + 2 = 5, the cursor position before the r. The loop
        // then looks for the first x that gives this position. It reads the text anew at each
        // call, as typing shifts the fields.
        const int inside = int(edit->text().indexOf(field)) + int(field.size() + 1) / 2;
        int x = 0;
        while (x < edit->width() && edit->cursorPositionAt(QPoint(x, edit->height() / 2)) != inside)
            ++x;
        return QPoint(x, edit->height() / 2);
    };
    // The day comes last on purpose: the 7 typed after the loop has to go into it.
    for (const QString &field : {QStringLiteral("Apr"), QStringLiteral("1988"), QStringLiteral("24")}) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, middleOf(field));
        QVERIFY(w.picker->hasFocus());
        QCOMPARE(edit->selectedText(), field);
    }
    // Digits typed now go to the clicked field; a drag selects no more than it.
    typeKeys(w.picker, QStringLiteral("7"));
    QCOMPARE(w.picker->date(), QDate(1988, 4, 7));
    // The text is now "7 Apr 1988". Pressing on the day and releasing on the year must leave the
    // day alone selected.
    QTest::mousePress(edit, Qt::LeftButton, {}, middleOf(QStringLiteral("7")));
    QTest::mouseMove(edit, middleOf(QStringLiteral("1988")));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, middleOf(QStringLiteral("1988")));
    QCOMPARE(edit->selectedText(), QStringLiteral("7"));
}

void TestDatePicker::tabSelectsTheFieldSelectedLast()
{
    PickerWindow w(QStringLiteral("M/d/yyyy"));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.picker->setValue(32257.718473125);
    QLineEdit *edit = w.picker->findChild<QLineEdit *>();
    w.picker->setFocus(Qt::TabFocusReason);
    QCOMPARE(edit->selectedText(), QStringLiteral("4")); // the first at start
    typeKeys(w.picker, QStringLiteral("<Right>1"));      // the day, being typed when the focus goes
    // Tab takes the half-typed 1, so coming back finds the day selected with its new text.
    QTest::keyClick(w.picker, Qt::Key_Tab);
    QCOMPARE(w.picker->date(), QDate(1988, 4, 1));
    QTest::keyClick(w.next, Qt::Key_Backtab);
    QVERIFY(w.picker->hasFocus());
    QCOMPARE(edit->selectedText(), QStringLiteral("1"));
    typeKeys(w.picker, QStringLiteral("<End>"));
    // The focus also goes and comes back by code here, and the year chosen with End must still be
    // the field selected.
    w.next->setFocus(Qt::TabFocusReason);
    w.picker->setFocus(Qt::TabFocusReason);
    QCOMPARE(edit->selectedText(), QStringLiteral("1988"));
}

void TestDatePicker::screenReaderHearsEachTypedField()
{
    PickerWindow w(QStringLiteral("M/d/yyyy"));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.picker->setValue(32257.718473125);
    w.picker->setFocus(Qt::TabFocusReason);
    // Text and selection are checked in either case; only the events need a listener.
    const bool listens = accessibilityListens();
    const Listening listening;
    // Each key: the picker's new text, and the field it selects, as the text interface reports it:
    // a field being typed is selected once it is taken.
    const struct
    {
        const char *keys;
        const char *text;
        const char *selected;
    } steps[] = {
        {"1", "1/24/1988", ""},         {"2", "12/24/1988", "12"}, {"/", "12/24/1988", "24"},
        {"3", "12/3/1988", ""},         {"1", "12/31/1988", "31"}, {"<Right>", "12/31/1988", "1988"},
        {"19", "12/31/19", ""},         {"<BS>", "12/31/", ""},    {"<Esc>", "12/31/1988", "1988"},
        {"2026", "12/31/2026", "2026"},
    };
    QString shown = w.picker->text();
    for (const auto &step : steps) {
        heard.clear();
        // A step may hold several keys, as "19" does; the count below looks only for the text the
        // step ends with.
        typeKeys(w.picker, QLatin1String(step.keys));
        QCOMPARE(w.picker->text(), QLatin1String(step.text));
        QCOMPARE(selectedThroughTextInterface(w.picker), QLatin1String(step.selected));
        if (!listens)
            continue;
        // A new text is told as the picker's (Qt 6.4's line edit tells it too); an unchanged one is not.
        const auto told = std::count_if(heard.cbegin(), heard.cend(), [&](const HeardEvent &e) {
            return e.source == w.picker && e.type == QAccessible::TextUpdated && e.text == QLatin1String(step.text);
        });
        // The "/" step only moves the selection from 12 to 24, so no update with its text may be
        // heard. More than one for a changed text is allowed.
        QVERIFY2((told > 0) == (shown != QLatin1String(step.text)), step.keys);
        shown = QLatin1String(step.text);
    }
    if (!listens)
        qInfo("no assistive technology listens here: the events are checked on the accessibility bus");
}

KELVARA_QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
