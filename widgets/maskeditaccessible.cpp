#include "widgets/maskeditaccessible.h"

#include "widgets/maskedit.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <cmath>

namespace kelvara {

namespace {

// The gap Qt's line edit leaves between its contents rectangle and the text.
constexpr int TextMargin = 2;

QAccessibleInterface *maskEditInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(MaskEdit::staticMetaObject.className()))
        return new MaskEditAccessible(static_cast<MaskEdit *>(object));
    return nullptr;
}

// The positions where a piece of the given kind starts or ends: 0, n and everything between in
// increasing order. The field holds one line, so anything larger than a word is the whole text.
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

enum class Piece
{
    Before,
    At,
    After
};

QString pieceOf(const QString &text, int cursor, int offset, QAccessible::TextBoundaryType type, Piece piece,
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
    if (piece == Piece::Before)
        --index;
    else if (piece == Piece::After)
        ++index;
    if (index < 0 || index + 1 >= edges.size()) {
        *startOffset = *endOffset = index < 0 ? 0 : n;
        return {};
    }
    *startOffset = edges.at(index);
    *endOffset = edges.at(index + 1);
    return text.mid(*startOffset, *endOffset - *startOffset);
}

} // namespace

MaskEditAccessible::MaskEditAccessible(MaskEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

void MaskEditAccessible::install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(maskEditInterface);
    installed = true;
}

MaskEdit *MaskEditAccessible::edit() const
{
    return static_cast<MaskEdit *>(widget());
}

QString MaskEditAccessible::shownText() const
{
    return edit()->displayText();
}

void *MaskEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MaskEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit()->isReadOnly();
    state.readOnly = edit()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString MaskEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(type);
}

void MaskEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = *startOffset + edit()->selectionLength();
}

int MaskEditAccessible::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

void MaskEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void MaskEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void MaskEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    const int n = characterCount();
    if (selectionIndex != 0 || startOffset < 0 || endOffset < 0 || startOffset > n || endOffset > n)
        return;
    edit()->setSelection(startOffset, endOffset - startOffset);
}

int MaskEditAccessible::cursorPosition() const
{
    return edit()->cursorPosition();
}

void MaskEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString MaskEditAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    const int n = int(shown.size());
    if (endOffset < 0 || endOffset > n)
        endOffset = n;
    startOffset = qBound(0, startOffset, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
}

QString MaskEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    return pieceOf(shownText(), cursorPosition(), offset, boundaryType, Piece::Before, startOffset, endOffset);
}

QString MaskEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    return pieceOf(shownText(), cursorPosition(), offset, boundaryType, Piece::After, startOffset, endOffset);
}

QString MaskEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    return pieceOf(shownText(), cursorPosition(), offset, boundaryType, Piece::At, startOffset, endOffset);
}

int MaskEditAccessible::characterCount() const
{
    return int(shownText().size());
}

int MaskEditAccessible::xOfOffset(int offset) const
{
    QStyleOptionFrame option;
    option.initFrom(edit());
    option.lineWidth = edit()->hasFrame() ? edit()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit())
                                          : 0;
    const QRect contents = edit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit());
    return contents.x() + edit()->textMargins().left() + TextMargin
           + edit()->fontMetrics().horizontalAdvance(shownText().left(offset));
}

QRect MaskEditAccessible::characterRect(int offset) const
{
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size())
        return {};
    const int left = xOfOffset(offset);
    const int width = edit()->fontMetrics().horizontalAdvance(shown.at(offset));
    const int height = edit()->fontMetrics().height();
    const QRect local(left, (edit()->height() - height) / 2, width, height);
    return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
}

int MaskEditAccessible::offsetAtPoint(const QPoint &point) const
{
    const int x = edit()->mapFromGlobal(point).x();
    const int n = characterCount();
    for (int i = 0; i < n; ++i) {
        if (x < xOfOffset(i + 1))
            return x < xOfOffset(0) ? -1 : i;
    }
    return -1;
}

void MaskEditAccessible::scrollToSubstring(int, int)
{
    // The field always shows its whole text.
}

QString MaskEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run without attributes over the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    if (offset < 0 || offset > *endOffset)
        *startOffset = *endOffset = -1;
    return {};
}

namespace {

// The number in a field's text, with `fill` for every position that holds no digit.
double numberIn(QString text, QChar fill)
{
    for (QChar &c : text) {
        if (!c.isDigit() && c != QLatin1Char('.'))
            c = fill;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

QVariant MaskEditAccessible::currentValue() const
{
    return numberIn(shownText(), QLatin1Char('0'));
}

void MaskEditAccessible::setCurrentValue(const QVariant &)
{
    // The value is typed, digit by digit.
}

QVariant MaskEditAccessible::maximumValue() const
{
    QString all = shownText();
    for (QChar &c : all) {
        if (c.isDigit())
            c = QLatin1Char('9');
    }
    return numberIn(all, QLatin1Char('9'));
}

QVariant MaskEditAccessible::minimumValue() const
{
    return 0.0;
}

QVariant MaskEditAccessible::minimumStepSize() const
{
    const QString shown = shownText();
    const qsizetype point = shown.indexOf(QLatin1Char('.'));
    return point < 0 ? 1.0 : std::pow(10.0, -double(shown.size() - point - 1));
}

} // namespace kelvara
