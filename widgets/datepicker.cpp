#include "widgets/datepicker.h"

#include "widgets/textaccessible.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QTimeZone>

#include <algorithm>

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
// To assistive technology a picker is a spin button whose value is the date it shows, as text.
// The toolkit's own reading offers a number instead, which a date edit leaves at 0 from 0 to 0,
// and hides its edit field; here the text is read from that field and no number is offered.
class DatePickerAccessible : public LineTextAccessible
{
public:
    explicit DatePickerAccessible(QWidget *picker)
        : LineTextAccessible(picker, QAccessible::SpinBox)
    {
    }

protected:
    // A date edit always has its field.
    QLineEdit *field() const override
    {
        return widget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }
};

QAccessibleInterface *datePickerAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(DatePicker::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new DatePickerAccessible(static_cast<QWidget *>(object));
}

} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    static const bool accessibleInstalled = [] {
        LineTextAccessible::installForQtControls();
        QAccessible::installFactory(datePickerAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    // A date without a time zone: UTC has no daylight saving gap that could swallow a midnight.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    setTimeZone(QTimeZone::UTC);
#else
    setTimeSpec(Qt::UTC); // Qt 6.7 replaced it with setTimeZone
#endif
    auto *style = new NarrowButtonStyle;
    style->setParent(this);
    setStyle(style);
    setDisplayFormat(userDisplayFormat());
    setDateRange(QDate(FirstPickerDate.year, FirstPickerDate.month, FirstPickerDate.day),
                 QDate(LastPickerDate.year, LastPickerDate.month, LastPickerDate.day));
    setCalendarPopup(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setValue(0);
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::takeDate);
    // A screen reader on the picker hears each new date as its text changing.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        const QString shown = text();
        if (QAccessible::isActive() && shown != m_shownText) {
            QAccessibleTextUpdateEvent event(this, 0, m_shownText, shown);
            QAccessible::updateAccessibility(&event);
        }
        m_shownText = shown;
    });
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

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    // Qt's date edit treats Ctrl+Left and Ctrl+Right as Tab between its fields, and Tab leaves this
    // picker: the word keys would throw the focus onto another control.
    const bool wordKey = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (!wordKey || !(event->modifiers() & Qt::ControlModifier)) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const bool forward = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
    const int index = std::clamp(currentSectionIndex() + (forward ? 1 : -1), 0, sectionCount() - 1);
    // Held at the first or the last field, the key selects nothing anew, so a screen reader stays quiet.
    const bool selected = index == currentSectionIndex() && lineEdit()->selectedText() == sectionText(sectionAt(index));
    if (!selected)
        setSelectedSection(sectionAt(index));
    event->accept();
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
