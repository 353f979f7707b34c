#pragma once

#include "base/datetime.h"

#include <QDateEdit>

namespace kelvara {

// A date picker that holds a date-time value of which only the date shows. The user edits the
// day, month and year in place or picks a day from the drop-down calendar; the time of day in the
// value stays as it was. Dates from 1 January 1601 to 31 December 9999 show.
//
// One field is selected while the picker has the focus. Left and Right (also with Ctrl), Home, End
// and the format's separators move between the fields; Up and Down step the selected one. Digits
// replace the selected field as typed: a day or month takes two digits, or one that can begin no
// two-digit value; a year takes four. A field left with fewer digits takes what was typed (one to
// three year digits replace the year's last digits, so 1988 and "90" give 1990), and a day that
// the month lacks becomes the month's last day. A month shown as a name also takes its first
// letters. Backspace empties the field being typed and Esc gives it back its value.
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

    // Makes every DatePicker read as its text (installAccessibility calls it).
    static void installAccessible();

signals:
    // Each new date the user picks, by typing, by arrow key or from the calendar.
    void changed();

protected:
    // Tab leaves the picker as it leaves any control; the fields are reached with the arrow keys.
    bool focusNextPrevChild(bool next) override;
    // Every key but Tab and Shift+Tab keeps the focus in the picker.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Up, Down and the mouse wheel step the selected field.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    // A click on the text selects the field under the pointer; no drag selects across fields.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One piece of the display format: a field (d, M or y, `count` letters) or literal text.
    struct Piece
    {
        QChar letter;
        int count = 0;
        QString literal;
    };

    void takeDate(QDate date);
    // The display format in pieces, read again whenever the format has changed.
    const QList<Piece> &pieces() const;
    QList<int> fieldPieces() const;
    // The selected field's piece; null for a format without fields.
    const Piece *selectedPiece();
    // The text the picker shows for `date`, with field `typedField` showing `typed` instead of its
    // value (-1 for none); `starts` and `lengths` receive where each field begins and its length.
    QString composedText(QDate date, int typedField, const QString &typed, QList<int> *starts = nullptr,
                         QList<int> *lengths = nullptr) const;
    int fieldAtPosition(int position) const;
    void selectField(int index);
    void moveToField(int index);
    void typeCharacter(QChar c);
    void takeTypedValue(int value);
    // What was typed into the selected field becomes its value.
    void finishTyping();
    void cancelTyping();
    void showTyping();
    void announceText();

    DateTime m_value = 0;
    QString m_shownText; // what assistive technology last heard the picker show
    bool m_settingFromCode = false;
    mutable QString m_parsedFormat;
    mutable QList<Piece> m_pieces;
    int m_field = 0;       // the selected field, kept while the focus is elsewhere
    bool m_typing = false; // the selected field is being typed and shows m_typed
    QString m_typed;
};

} // namespace kelvara
