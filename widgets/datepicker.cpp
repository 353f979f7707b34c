#include "widgets/datepicker.h"

#include "widgets/textaccessible.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalBlocker>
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

void DatePicker::installAccessible()
{
    QAccessible::installFactory(datePickerAccessible);
}

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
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
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // The date edit keeps the length of the old selection: the field is selected anew.
        if (hasFocus())
            selectField(m_field);
        announceText();
    });
    lineEdit()->installEventFilter(this);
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
    m_typing = false;
    m_typed.clear();
    m_value = value;
    m_settingFromCode = true;
    setDate(date);
    m_settingFromCode = false;
}

bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

const QList<DatePicker::Piece> &DatePicker::pieces() const
{
    const QString format = displayFormat();
    if (format == m_parsedFormat && !m_pieces.isEmpty())
        return m_pieces;
    m_parsedFormat = format;
    m_pieces.clear();
    const auto addLiteral = [this](QChar c) {
        if (m_pieces.isEmpty() || !m_pieces.last().letter.isNull())
            m_pieces.append(Piece{});
        m_pieces.last().literal += c;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') { // quoted text; '' is a quote
            qsizetype j = i + 1;
            for (; j < format.size(); ++j) {
                if (format[j] != u'\'')
                    addLiteral(format[j]);
                else if (j + 1 < format.size() && format[j + 1] == u'\'')
                    addLiteral(format[++j]);
                else
                    break;
            }
            i = j + 1;
            continue;
        }
        if (c != u'd' && c != u'M' && c != u'y') {
            addLiteral(c);
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        m_pieces.append(Piece{c, int(run), {}});
        i += run;
    }
    return m_pieces;
}

QList<int> DatePicker::fieldPieces() const
{
    QList<int> out;
    const QList<Piece> &all = pieces();
    for (int i = 0; i < all.size(); ++i) {
        if (!all[i].letter.isNull())
            out.append(i);
    }
    return out;
}

const DatePicker::Piece *DatePicker::selectedPiece()
{
    const QList<int> fields = fieldPieces();
    if (fields.isEmpty())
        return nullptr;
    m_field = std::clamp(m_field, 0, int(fields.size()) - 1); // the format may have changed
    return &pieces()[fields[m_field]];
}

QString DatePicker::composedText(QDate date, int typedField, const QString &typed, QList<int> *starts,
                                 QList<int> *lengths) const
{
    QString text;
    int field = 0;
    for (const Piece &piece : pieces()) {
        if (piece.letter.isNull()) {
            text += piece.literal;
            continue;
        }
        const QString shown = field == typedField ? typed : locale().toString(date, QString(piece.count, piece.letter));
        if (starts)
            starts->append(int(text.size()));
        if (lengths)
            lengths->append(int(shown.size()));
        text += shown;
        ++field;
    }
    return text;
}

int DatePicker::fieldAtPosition(int position) const
{
    // A place in the text between two fields belongs to the field before it.
    QList<int> starts;
    composedText(date(), m_typing ? m_field : -1, m_typed, &starts);
    int field = 0;
    for (int i = 0; i < starts.size(); ++i) {
        if (starts[i] <= position)
            field = i;
    }
    return field;
}

void DatePicker::selectField(int index)
{
    const int count = int(fieldPieces().size());
    if (count == 0)
        return;
    m_field = std::clamp(index, 0, count - 1);
    QList<int> starts;
    QList<int> lengths;
    composedText(date(), m_typing ? m_field : -1, m_typed, &starts, &lengths);
    const int start = starts[m_field];
    const int length = lengths[m_field];
    QLineEdit *edit = lineEdit();
    // Set here, not by the date edit: it reads its fields' places from whichever text it parsed
    // last, and would read half-typed text as a date.
    const QSignalBlocker blocker(edit);
    if (m_typing) {
        // The caret follows the digits of a field being typed, and the field is selected once it
        // is taken: a screen reader then hears the whole new value as the selection, where a
        // selection growing digit by digit is heard as the digits added.
        edit->setCursorPosition(start + length);
        return;
    }
    // Held at the first or the last field, a key selects nothing anew, so a screen reader stays quiet.
    const bool selected = edit->selectionStart() == start && edit->selectionLength() == length
                          && edit->cursorPosition() == start + length;
    if (!selected)
        edit->setSelection(start, length);
}

void DatePicker::stepBy(int steps)
{
    finishTyping();
    const Piece *piece = selectedPiece();
    if (!piece)
        return;
    const QChar letter = piece->letter;
    const QDate old = date();
    int year = old.year();
    int month = old.month();
    int day = old.day();
    // Each field stops at its ends, and a day the new month lacks becomes its last.
    if (letter == u'd')
        day = std::clamp(day + steps, 1, old.daysInMonth());
    else if (letter == u'M')
        month = std::clamp(month + steps, 1, 12);
    else
        year = std::clamp(year + steps, minimumDate().year(), maximumDate().year());
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    const QDate stepped = std::clamp(QDate(year, month, day), minimumDate(), maximumDate());
    if (stepped != old)
        setDate(stepped);
    selectField(m_field);
}

QAbstractSpinBox::StepEnabled DatePicker::stepEnabled() const
{
    // At an end the step changes nothing, and tells nothing.
    return StepUpEnabled | StepDownEnabled;
}

void DatePicker::moveToField(int index)
{
    finishTyping();
    selectField(index);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool forward = layoutDirection() != Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
            break;
        // Qt's date edit treats Ctrl+Left and Ctrl+Right as Tab between its fields, and Tab leaves
        // this picker: here they move as the plain arrows do.
        moveToField(m_field + ((event->key() == Qt::Key_Right) == forward ? 1 : -1));
        event->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
            break;
        moveToField(event->key() == Qt::Key_Home ? 0 : int(fieldPieces().size()) - 1);
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (modifiers != Qt::NoModifier)
            break;
        m_typing = true;
        m_typed.clear();
        showTyping();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
            break; // Alt+Down opens the calendar
        const int step = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown ? 10 : 1;
        stepBy(event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp ? step : -step);
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        if (!m_typing)
            break;
        cancelTyping();
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            // Ctrl+C copies the field; no other shortcut of a line edit (select all, paste, undo)
            // may change what is selected or shown.
            if (event->matches(QKeySequence::Copy))
                break;
            if (modifiers & Qt::ControlModifier && !(modifiers & Qt::AltModifier)) {
                event->accept();
                return;
            }
            break;
        }
        if (event->text().size() == 1 && event->text()[0].isPrint()) {
            typeCharacter(event->text()[0]);
            event->accept();
            return;
        }
        break;
    }
    // Alt+Down, F4, Enter, Esc: the date edit's own.
    finishTyping();
    QDateEdit::keyPressEvent(event);
}

void DatePicker::typeCharacter(QChar c)
{
    const Piece *selected = selectedPiece();
    if (!selected)
        return;
    const Piece &piece = *selected;
    if (!c.isLetterOrNumber()) {
        bool separator = false;
        for (const Piece &p : pieces())
            separator = separator || p.literal.contains(c);
        if (separator)
            moveToField(m_field + 1);
        return;
    }
    if (piece.letter == u'd' && piece.count >= 3)
        return; // a day of the week follows the date and takes nothing typed
    const bool name = piece.letter == u'M' && piece.count >= 3;
    if (c.isLetter()) {
        if (!name)
            return;
        // The names that begin with what is typed: one makes the month; several wait for more.
        const auto matching = [this, &piece](const QString &start) {
            QList<int> months;
            for (int month = 1; month <= 12; ++month) {
                const QString shown = locale().toString(QDate(2000, month, 1), QString(piece.count, u'M'));
                if (shown.startsWith(start, Qt::CaseInsensitive))
                    months.append(month);
            }
            return months;
        };
        QString typed = (m_typing && !m_typed.isEmpty() && m_typed[0].isLetter() ? m_typed : QString()) + c;
        QList<int> months = matching(typed);
        if (months.isEmpty()) {
            typed = c;
            months = matching(typed);
        }
        if (months.isEmpty())
            return;
        m_typing = true;
        m_typed = typed;
        if (months.size() == 1)
            takeTypedValue(months.first());
        else
            showTyping();
        return;
    }
    if (c.digitValue() < 0)
        return;
    const int digit = c.digitValue();
    if (!m_typing || (!m_typed.isEmpty() && !m_typed[0].isDigit())) {
        m_typing = true;
        m_typed.clear();
    }
    if (piece.letter == u'y') {
        m_typed += c;
        if (m_typed.size() == 4)
            takeTypedValue(m_typed.toInt());
        else
            showTyping();
        return;
    }
    // A day or a month: two digits, or one that can begin no two-digit value. Two that make no
    // value start the field anew with the second.
    const int largest = piece.letter == u'd' ? 31 : 12;
    if (!m_typed.isEmpty()) {
        const int value = m_typed.toInt() * 10 + digit;
        if (value >= 1 && value <= largest) {
            takeTypedValue(value);
            return;
        }
        m_typed.clear();
    }
    if (digit * 10 > largest) {
        takeTypedValue(digit);
        return;
    }
    m_typed = c;
    showTyping();
}

void DatePicker::takeTypedValue(int value)
{
    const QChar letter = selectedPiece()->letter;
    m_typing = false;
    m_typed.clear();
    const QDate old = date();
    int year = old.year();
    int month = old.month();
    int day = old.day();
    if (letter == u'd')
        day = value;
    else if (letter == u'M')
        month = value;
    else
        year = std::clamp(value, minimumDate().year(), maximumDate().year());
    // A day the month lacks becomes its last day, never a day of the next month.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    const QDate taken = std::clamp(QDate(year, month, day), minimumDate(), maximumDate());
    if (taken != old) {
        setDate(taken);
    } else {
        // The date is unchanged: only the text, typed over, goes back to the date's.
        const QSignalBlocker blocker(lineEdit());
        lineEdit()->setText(composedText(old, -1, {}));
        announceText();
    }
    selectField(m_field);
}

void DatePicker::finishTyping()
{
    if (!m_typing)
        return;
    const Piece &piece = *selectedPiece();
    const QString typed = m_typed;
    bool ok = false;
    int value = typed.toInt(&ok);
    if (piece.letter == u'y' && ok && typed.size() < 4) {
        // Fewer than four digits replace as many of the year's last digits.
        int scale = 1;
        for (qsizetype i = 0; i < typed.size(); ++i)
            scale *= 10;
        value += date().year() / scale * scale;
    } else if (!ok && !typed.isEmpty()) {
        // Letters that begin several month names: the first of them.
        for (int month = 1; month <= 12 && !ok; ++month) {
            const QString shown = locale().toString(QDate(2000, month, 1), QString(piece.count, u'M'));
            if (shown.startsWith(typed, Qt::CaseInsensitive)) {
                value = month;
                ok = true;
            }
        }
    }
    if (!ok || (piece.letter != u'y' && value < 1)) {
        // An emptied field, or a day or month of 0, keeps its value.
        cancelTyping();
        return;
    }
    takeTypedValue(value);
}

void DatePicker::cancelTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    m_typed.clear();
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(composedText(date(), -1, {}));
    announceText();
    selectField(m_field);
}

void DatePicker::showTyping()
{
    {
        const QSignalBlocker blocker(lineEdit());
        lineEdit()->setText(composedText(date(), m_field, m_typed));
    }
    announceText();
    selectField(m_field);
}

void DatePicker::announceText()
{
    // A screen reader on the picker hears each new text as its text changing.
    const QString shown = lineEdit()->text();
    if (QAccessible::isActive() && shown != m_shownText) {
        QAccessibleTextUpdateEvent event(this, 0, m_shownText, shown);
        QAccessible::updateAccessibility(&event);
    }
    m_shownText = shown;
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // By Tab, Shift+Tab or a window coming back: the field selected last. A click selects its own.
    if (event->reason() != Qt::MouseFocusReason)
        selectField(m_field);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateEdit::focusOutEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    // The calendar's button: what was typed counts first.
    finishTyping();
    QDateEdit::mousePressEvent(event);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit())
        return QDateEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        const int at = fieldAtPosition(lineEdit()->cursorPositionAt(mouse->position().toPoint()));
        if (at != m_field)
            finishTyping();
        selectField(at);
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return QDateEdit::eventFilter(watched, event);
    }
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
