#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>

namespace kelvara {

// A fixed-format field for digits, written with a mask such as "00.0000;1;_":
//   - the first section: "0" is a digit position, "\" makes the next character a literal, and any
//     other character is a literal that the user cannot change;
//   - then, optionally, ";1" (ignored: the text always keeps its literals) and ";c", the character
//     that shows an empty position (default "_").
// Only the ASCII digits 0 to 9 can be typed or pasted into a digit position, and every position may
// be empty while the user types. Once the user has changed the text (the field is "edited"), the
// field checks itself when the focus is about to move to another control of its window: with an
// empty position it beeps, keeps the focus with the cursor on the first empty position and reports
// "Invalid input value.  Use escape key to abandon changes" through the error report. Esc in an
// edited field puts back the text the field had when it last took the focus and ends the edited
// state; otherwise Esc goes on to the window.
class MaskEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MaskEdit(QWidget *parent = nullptr);

    void setEditMask(const QString &mask);
    QString editMask() const { return m_editMask; }

    // The whole text, one character per position: a blank (space) for each empty position.
    QString maskedText() const;
    // Sets the text in the same form (a blank or the blank character for an empty position) and
    // ends the edited state.
    void setMaskedText(const QString &text);

    bool isEdited() const { return m_edited; }

    // The index of the first empty digit position, or -1 when every position holds a digit.
    int firstEmptyPosition() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the check on leaving; false (after beeping and restoring the cursor) when it fails.
    bool acceptsLeaving();
    void reportInvalidInput();

    QString m_editMask;
    QList<bool> m_digitPositions; // true where a digit goes, false for a literal
    QChar m_blank = QLatin1Char('_');
    QString m_textOnEntry;
    bool m_edited = false;
    bool m_takingFocusBack = false;
    QPointer<QWidget> m_swallowPressOf;
};

} // namespace kelvara
