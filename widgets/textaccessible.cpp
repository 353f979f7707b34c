#include "widgets/textaccessible.h"

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <cmath>

namespace kelvara {

namespace {

// The gap Qt's line edit leaves between its contents rectangle and the text.
constexpr int TextMargin = 2;

// The positions where a piece of the given kind starts or ends: 0, n and everything between in
// increasing order.
QList<int> boundaries(const QString &text, QAccessible::TextBoundaryType type)
{
    const int n = int(text.size());
    QList<int> found{0};
    if (type == QAccessible::CharBoundary) {
        for (int i = 1; i <= n; ++i)
            found.append(i);
        return found;
    }
    if (type == QAccessible::WordBoundary) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        // Each step moves forward or gives -1 at the end, so this stops within n steps.
        for (qsizetype at = finder.toNextBoundary(); at > found.last() && at < n; at = finder.toNextBoundary())
            found.append(int(at));
    }
    if (n > 0)
        found.append(n);
    return found;
}

} // namespace

QString textPiece(const QString &text, int cursor, int offset, QAccessible::TextBoundaryType type, TextPiece piece,
                  int *startOffset, int *endOffset)
{
    const int n = int(text.size());
    if (offset == -2)
        offset = cursor;
    else if (offset == -1)
        offset = n;
    if (offset < 0 || offset > n) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const QList<int> edges = boundaries(text, type);
    // The piece holding offset; at the end of the text the last one, except for a character.
    qsizetype index = 0;
    while (index + 2 < edges.size() && edges.at(index + 1) <= offset)
        ++index;
    const bool pastLast = edges.size() < 2 || (type == QAccessible::CharBoundary && offset == n);
    if (pastLast)
        index = edges.size() - 1; // the empty piece at n
    if (piece == TextPiece::Before)
        --index;
    else if (piece == TextPiece::After)
        ++index;
    if (index < 0 || index + 1 >= edges.size()) {
        *startOffset = *endOffset = index < 0 ? 0 : n;
        return {};
    }
    *startOffset = edges.at(index);
    *endOffset = edges.at(index + 1);
    return text.mid(*startOffset, *endOffset - *startOffset);
}

LineTextAccessible::LineTextAccessible(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

QString LineTextAccessible::shownText() const
{
    return field()->displayText();
}

void *LineTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LineTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString LineTextAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(type);
}

void LineTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !field()->hasSelectedText())
        return;
    *startOffset = field()->selectionStart();
    *endOffset = *startOffset + field()->selectionLength();
}

int LineTextAccessible::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void LineTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LineTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        field()->deselect();
}

void LineTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    const int n = characterCount();
    if (selectionIndex != 0 || startOffset < 0 || endOffset < 0 || startOffset > n || endOffset > n)
        return;
    field()->setSelection(startOffset, endOffset - startOffset);
}

int LineTextAccessible::cursorPosition() const
{
    return field()->cursorPosition();
}

void LineTextAccessible::setCursorPosition(int position)
{
    if (position >= 0 && position <= characterCount())
        field()->setCursorPosition(position);
}

QString LineTextAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    const int n = int(shown.size());
    if (endOffset < 0 || endOffset > n)
        endOffset = n;
    startOffset = qBound(0, startOffset, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
}

QString LineTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    return textPiece(shownText(), cursorPosition(), offset, boundaryType, TextPiece::Before, startOffset, endOffset);
}

QString LineTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    return textPiece(shownText(), cursorPosition(), offset, boundaryType, TextPiece::After, startOffset, endOffset);
}

QString LineTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    return textPiece(shownText(), cursorPosition(), offset, boundaryType, TextPiece::At, startOffset, endOffset);
}

int LineTextAccessible::characterCount() const
{
    return int(shownText().size());
}

int LineTextAccessible::xOfOffset(int offset) const
{
    QLineEdit *edit = field();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins())
                               .adjusted(TextMargin, 0, -TextMargin, 0);
    const QFontMetrics metrics = edit->fontMetrics();
    const QString shown = shownText();
    // Where a text that fits starts. The program's fields always fit their text; a longer one, in a
    // field of Qt's own that the user has scrolled, is taken as shown from its start.
    const Qt::Alignment alignment = QStyle::visualAlignment(edit->layoutDirection(), edit->alignment());
    const int free = qMax(0, contents.width() - metrics.horizontalAdvance(shown));
    int left = contents.left();
    if (alignment & Qt::AlignRight)
        left += free;
    else if (alignment & Qt::AlignHCenter)
        left += free / 2;
    return left + metrics.horizontalAdvance(shown.left(offset));
}

QRect LineTextAccessible::characterRect(int offset) const
{
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size())
        return {};
    QLineEdit *edit = field();
    const QFontMetrics metrics = edit->fontMetrics();
    const QRect local(xOfOffset(offset), (edit->height() - metrics.height()) / 2,
                      metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    return QRect(edit->mapToGlobal(local.topLeft()), local.size());
}

int LineTextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = field()->mapFromGlobal(point);
    const int n = characterCount();
    if (n == 0 || !field()->rect().contains(local) || local.x() < xOfOffset(0) || local.x() >= xOfOffset(n))
        return -1;
    // The last character whose left edge is at or left of the point; the edges grow with the offset.
    int low = 0, high = n - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (xOfOffset(middle) <= local.x())
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void LineTextAccessible::scrollToSubstring(int, int)
{
    // Nothing to scroll in the program's fields, which show their whole text; a field of Qt's own
    // stays as the user scrolled it.
}

QString LineTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run without attributes over the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    if (offset < 0 || offset > *endOffset)
        *startOffset = *endOffset = -1;
    return {};
}

namespace {

// The editing Qt's own interface gives its line edits and spin boxes, done as typing does it, so the
// field's validator and the control's reaction to an edit apply. Offsets count the shown
// characters; a range outside the text, or a read-only field, changes nothing.
class FieldEditing : public QAccessibleEditableTextInterface
{
public:
    explicit FieldEditing(const LineTextAccessible *text)
        : m_text(text)
    {
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QLineEdit *edit = m_text->editedField();
        const int n = int(edit->displayText().size());
        if (edit->isReadOnly() || startOffset < 0 || startOffset > endOffset || endOffset > n)
            return;
        edit->setSelection(startOffset, endOffset - startOffset);
        if (text.isEmpty() && edit->hasSelectedText())
            edit->del();
        else
            edit->insert(text);
    }

private:
    const LineTextAccessible *m_text;
};

// A line edit of Qt's own, such as the colour dialog's field for the colour's HTML name or a spin
// box's edit field.
class LineEditAccessible : public LineTextAccessible
{
public:
    explicit LineEditAccessible(QLineEdit *edit)
        : LineTextAccessible(edit, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(&m_editing);
        return LineTextAccessible::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = LineTextAccessible::state();
        state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        return state;
    }

protected:
    QLineEdit *field() const override { return static_cast<QLineEdit *>(widget()); }

private:
    FieldEditing m_editing{this};
};

// A spin box of Qt's own, such as the colour dialog's: its field's text, and for a number its value
// within the box's range.
class SpinBoxAccessible : public LineTextAccessible, public QAccessibleValueInterface
{
public:
    explicit SpinBoxAccessible(QAbstractSpinBox *box)
        : LineTextAccessible(box, QAccessible::SpinBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return intBox() || doubleBox() ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(&m_editing);
        return LineTextAccessible::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        if (const QSpinBox *box = intBox())
            return box->value();
        if (const QDoubleSpinBox *box = doubleBox())
            return box->value();
        return {};
    }

    // A value outside the range takes its nearer end; one that is no finite number changes nothing.
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        if (!ok || !std::isfinite(wanted))
            return;
        if (QSpinBox *box = intBox())
            box->setValue(int(std::lround(qBound(double(box->minimum()), wanted, double(box->maximum())))));
        else if (QDoubleSpinBox *box = doubleBox())
            box->setValue(qBound(box->minimum(), wanted, box->maximum()));
    }

    QVariant maximumValue() const override
    {
        if (const QSpinBox *box = intBox())
            return box->maximum();
        if (const QDoubleSpinBox *box = doubleBox())
            return box->maximum();
        return {};
    }

    QVariant minimumValue() const override
    {
        if (const QSpinBox *box = intBox())
            return box->minimum();
        if (const QDoubleSpinBox *box = doubleBox())
            return box->minimum();
        return {};
    }

    QVariant minimumStepSize() const override
    {
        if (const QSpinBox *box = intBox())
            return box->singleStep();
        if (const QDoubleSpinBox *box = doubleBox())
            return box->singleStep();
        return {};
    }

protected:
    // A spin box always has its field.
    QLineEdit *field() const override
    {
        return widget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }

private:
    FieldEditing m_editing{this};

    QSpinBox *intBox() const { return qobject_cast<QSpinBox *>(widget()); }
    QDoubleSpinBox *doubleBox() const { return qobject_cast<QDoubleSpinBox *>(widget()); }
};

QAccessibleInterface *qtControlInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QLineEdit"))
        return new LineEditAccessible(static_cast<QLineEdit *>(object));
    if (className == QLatin1String("QSpinBox") || className == QLatin1String("QDoubleSpinBox")
        || className == QLatin1String("QAbstractSpinBox"))
        return new SpinBoxAccessible(static_cast<QAbstractSpinBox *>(object));
    return nullptr;
}

} // namespace

void LineTextAccessible::installForQtControls()
{
    // Qt asks the installed factories before its own.
    QAccessible::installFactory(qtControlInterface);
}

} // namespace kelvara
