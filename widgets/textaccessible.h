#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace kelvara {

enum class TextPiece
{
    Before,
    At,
    After
};

// The piece of one line of text before, at or after an offset, for a boundary of any type: its text
// and its offsets [*startOffset, *endOffset). Offset -2 is the caret, -1 the end of the text, and
// 0 <= offset <= length the text itself; any other offset gives no text over [-1, -1). Anything
// larger than a word is the whole line. Answered in time proportional to the text's length: Qt's own
// search never ends for a word asked at the end of a text, and a screen reader asking for the word
// at the caret would hang the program.
QString textPiece(const QString &text, int cursor, int offset, QAccessible::TextBoundaryType type, TextPiece piece,
                  int *startOffset, int *endOffset);

// What assistive technology reads of a control whose text is one line edit's: the text as the field
// shows it, one character per caret position, its caret, selection and character places, and the
// boundary queries of textPiece. Every query takes any offset. The masked period fields, the date
// pickers and Qt's own line edits and spin boxes (the colour dialog's) all read through it.
class LineTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    LineTextAccessible(QWidget *widget, QAccessible::Role role);

    // Makes Qt's own line edits and spin boxes use this text interface, with the editing Qt's own
    // gives them beside it (installAccessibility calls it).
    static void installForQtControls();

    // The line edit that holds the text.
    QLineEdit *editedField() const { return field(); }

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    // QAccessibleTextInterface; offsets count the shown characters, 0 <= offset <= characterCount().
    // A caret or selection out of that range changes nothing.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

protected:
    // The line edit that holds the text: the control itself, or its edit field.
    virtual QLineEdit *field() const = 0;
    // The text as the field shows it, one character per caret position.
    virtual QString shownText() const;

private:
    // The left edge of the character at offset, in the field's coordinates.
    int xOfOffset(int offset) const;
};

} // namespace kelvara
