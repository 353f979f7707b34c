#pragma once

#include <QAccessibleWidget>

namespace kelvara {

class MaskEdit;

// What assistive technology reads of a MaskEdit: an editable text that is the field's text as shown,
// one character per position with the blank character for an empty one, so the caret offsets the
// field reports match the text. Qt's own interface reads the text without its blanks, against
// offsets that count them, and its word search never ends for an offset at the end of the text; a
// screen reader asking for the word at the caret hangs the program. Every query here is answered in
// time proportional to the text's length, for any offset.
class MaskEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleValueInterface
{
public:
    explicit MaskEditAccessible(MaskEdit *edit);

    // Makes every MaskEdit use this interface; calling it again changes nothing.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    // QAccessibleTextInterface; offsets count the shown characters, 0 <= offset <= characterCount().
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

    // QAccessibleValueInterface: the number shown, a blank read as 0; the range the mask allows.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    MaskEdit *edit() const;
    QString shownText() const;
    // The left edge of the character at offset, in the field's coordinates.
    int xOfOffset(int offset) const;
};

} // namespace kelvara
