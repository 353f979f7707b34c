#pragma once

#include "base/datetime.h"

#include <QDateEdit>

namespace kelvara {

// A date picker that holds a date-time value of which only the date shows. The user edits the
// day, month and year in place or picks a day from the drop-down calendar; the time of day in the
// value stays as it was. Dates from 1 January 1601 to 31 December 9999 show.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

    DateTime value() const { return m_value; }
    // Sets the value from code; raises no change event. Throws Error for a value that is not finite.
    void setValue(DateTime value);

    // The user's short date format with any year field widened to four digits, since a two-digit
    // year would move 2026 to 1926 and hide a birth date's century.
    static QString displayFormatFor(const QString &shortFormat);

    // A date-time value's date as a picker shows it, in the user's short date format.
    static QString shortDateText(DateTime value);

signals:
    // Each new date the user picks, by typing, by arrow key or from the calendar.
    void changed();

protected:
    // Tab leaves the picker as it leaves any control; the fields are reached with the arrow keys.
    bool focusNextPrevChild(bool next) override;
    // Ctrl+Left and Ctrl+Right move to the field before or after, and stay in the picker.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeDate(QDate date);

    DateTime m_value = 0;
    QString m_shownText; // what assistive technology last heard the picker show
    bool m_settingFromCode = false;
};

} // namespace kelvara
