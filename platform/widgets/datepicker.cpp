#include "platform/widgets/datepicker.h"

#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionComplex>

namespace kelvara {

namespace {
QDate toQDate(CivilDate d)
{
    return QDate(d.year, d.month, d.day);
}

QString userDisplayFormat()
{
    return DatePicker::displayFormatFor(QLocale().dateFormat(QLocale::ShortFormat));
}

// A narrower drop-down button than the style's, so that a date with a four-digit year fits a
// picker of the classic width.
class NarrowButtonStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control != CC_ComboBox || (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, sub, widget);
        constexpr int frame = 2;
        constexpr int button = 14;
        const QRect r = option->rect;
        const QRect rect = sub == SC_ComboBoxArrow ? QRect(r.right() - button + 1, r.top(), button, r.height())
                                                   : QRect(r.left() + frame, r.top() + frame,
                                                           r.width() - button - frame, r.height() - 2 * frame);
        return visualRect(option->direction, r, rect);
    }
};
} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    // A date without a time zone: UTC has no daylight saving gap that could swallow a midnight.
    setTimeSpec(Qt::UTC);
    auto *style = new NarrowButtonStyle;
    style->setParent(this);
    setStyle(style);
    setDisplayFormat(userDisplayFormat());
    setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    setCalendarPopup(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setValue(0);
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::takeDate);
}

QString DatePicker::displayFormatFor(const QString &shortFormat)
{
    // Every run of year letters becomes a four-digit year. A plain scan: a regular expression here
    // would load the pattern engine at start-up for this alone.
    QString format;
    format.reserve(shortFormat.size() + 2);
    for (qsizetype i = 0; i < shortFormat.size();) {
        if (shortFormat[i] != QLatin1Char('y')) {
            format += shortFormat[i++];
            continue;
        }
        while (i < shortFormat.size() && shortFormat[i] == QLatin1Char('y'))
            ++i;
        format += QLatin1String("yyyy");
    }
    return format;
}

QString DatePicker::shortDateText(DateTime value)
{
    return QLocale().toString(toQDate(dateOf(value)), userDisplayFormat());
}

void DatePicker::setValue(DateTime value)
{
    const QDate date = toQDate(dateOf(value)); // throws before anything changes
    m_value = value;
    m_settingFromCode = true;
    setDate(date);
    m_settingFromCode = false;
}

bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

void DatePicker::takeDate(QDate date)
{
    if (m_settingFromCode || !date.isValid())
        return;
    // Build the value from the calendar fields and the old time of day, never from a difference
    // of epoch seconds, so that no change of daylight saving time can move it to another day.
    TimeStamp stamp = toTimeStamp(m_value);
    stamp.Date = dayNumber({date.year(), date.month(), date.day()});
    m_value = toDateTime(stamp);
    emit changed();
}

} // namespace kelvara
