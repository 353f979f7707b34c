#include "widgets/maskedit.h"

#include "base/messages.h"
#include "widgets/accessibleevents.h"
#include "widgets/errorreport.h"
#include "widgets/maskeditaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace kelvara {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Moving to another control of the window; not the window losing or regaining activation.
bool movesBetweenControls(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

// Qt's own mask lets any Unicode digit in; this keeps each digit position to 0 ... 9 or empty,
// whether the text comes from a key or from the clipboard.
class DigitPositionsValidator : public QValidator
{
public:
    DigitPositionsValidator(const QList<bool> &digitPositions, QChar blank, QObject *parent)
        : QValidator(parent)
        , m_digitPositions(digitPositions)
        , m_blank(blank)
    {
    }

    State validate(QString &input, int &) const override
    {
        const qsizetype n = std::min(input.size(), m_digitPositions.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (m_digitPositions.at(i) && !isAsciiDigit(input.at(i)) && input.at(i) != m_blank)
                return Invalid;
        }
        return Acceptable;
    }

private:
    QList<bool> m_digitPositions;
    QChar m_blank;
};

} // namespace

MaskEdit::MaskEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    // A screen reader speaks the whole field again when its value changes.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!QAccessible::isActive())
            return;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this);
        if (QAccessibleValueInterface *value = iface ? iface->valueInterface() : nullptr) {
            QAccessibleValueChangeEvent event(this, value->currentValue());
            QAccessible::updateAccessibility(&event);
        }
    });
}

void MaskEdit::setEditMask(const QString &mask)
{
    m_editMask = mask;
    const QStringList sections = mask.split(QLatin1Char(';'));
    m_blank = sections.size() >= 3 && !sections.at(2).isEmpty() ? sections.at(2).at(0) : QLatin1Char('_');

    // In Qt's masks "0" is a digit that may be missing, which is what every position here is while
    // the user types; the check on leaving is ours. Everything else becomes an escaped literal.
    m_digitPositions.clear();
    QString qtMask;
    const QString &format = sections.at(0);
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format.at(i);
        if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            c = format.at(++i);
        } else if (c == QLatin1Char('0')) {
            m_digitPositions.append(true);
            qtMask += c;
            continue;
        }
        m_digitPositions.append(false);
        qtMask += QLatin1Char('\\');
        qtMask += c;
    }
    setInputMask(qtMask + QLatin1Char(';') + m_blank);
    delete validator();
    setValidator(new DigitPositionsValidator(m_digitPositions, m_blank, this));
}

QString MaskEdit::maskedText() const
{
    QString text = displayText();
    text.replace(m_blank, QLatin1Char(' '));
    return text;
}

void MaskEdit::setMaskedText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char(' '), m_blank);
    setText(shown);
    m_edited = false;
}

int MaskEdit::firstEmptyPosition() const
{
    const QString shown = displayText();
    for (qsizetype i = 0; i < m_digitPositions.size(); ++i) {
        if (m_digitPositions.at(i) && (i >= shown.size() || !isAsciiDigit(shown.at(i))))
            return int(i);
    }
    return -1;
}

void MaskEdit::focusInEvent(QFocusEvent *event)
{
    {
        // The line edit moves its caret as it takes the focus, before Qt reports the focus; a
        // screen reader handling that caret move first takes the field as known and announces
        // nothing. The focus report says where the caret is.
        const HeldAccessibleEvents held(this, QAccessible::TextCaretMoved);
        QLineEdit::focusInEvent(event);
    }
    // Taking the focus back after a failed check is not a new entry: Esc must still restore the
    // text from before the edit. Neither is the window being activated again.
    if (!m_takingFocusBack && hasFocus() && (m_textOnEntry.isNull() || movesBetweenControls(event->reason())))
        m_textOnEntry = displayText();
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!movesBetweenControls(event->reason()) || m_takingFocusBack)
        return;
    QWidget *next = QApplication::focusWidget();
    if (!next || next == this || next->window() != window() || !window()->isVisible())
        return;
    if (acceptsLeaving())
        return;

    m_takingFocusBack = true;
    setFocus(Qt::OtherFocusReason);
    m_takingFocusBack = false;
    setCursorPosition(firstEmptyPosition());

    // A press that moved the focus away must not go on to act on the control it was aimed at: that
    // press is delivered right after this focus change, within the same event.
    if (event->reason() == Qt::MouseFocusReason) {
        m_swallowPressOf = next;
        next->installEventFilter(this);
        QTimer::singleShot(0, this, [this, watched = QPointer<QWidget>(next)] {
            if (watched)
                watched->removeEventFilter(this);
            if (m_swallowPressOf == watched)
                m_swallowPressOf = nullptr;
        });
    }
    // Not from inside the focus change: the report runs its own event loop.
    QTimer::singleShot(0, this, &MaskEdit::reportInvalidInput);
}

bool MaskEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_swallowPressOf
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        m_swallowPressOf->removeEventFilter(this);
        m_swallowPressOf = nullptr;
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

bool MaskEdit::focusNextPrevChild(bool next)
{
    if (!acceptsLeaving()) {
        reportInvalidInput();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel) && m_edited) {
        setMaskedText(m_textOnEntry);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool plainCharacter = !typed.isEmpty() && typed.at(0).isPrint()
                                && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plainCharacter && !std::all_of(typed.begin(), typed.end(), isAsciiDigit)) {
        event->accept(); // only digits go in; the blank character would empty a position
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool MaskEdit::acceptsLeaving()
{
    const int empty = firstEmptyPosition();
    if (!m_edited || empty < 0)
        return true;
    QApplication::beep();
    setCursorPosition(empty);
    return false;
}

void MaskEdit::reportInvalidInput()
{
    showErrorReport(QString::fromLatin1(messages::InvalidMaskInput));
}

} // namespace kelvara
