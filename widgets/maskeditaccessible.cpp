/*
 * Presents a MaskEdit to assistive technology as an editable line of text that also has a number.
 * Qt reaches it through the installed factory, and interface_cast() hands out the value side.
 * Number, maximum and step are worked out from shownText() at each call, so none can fall behind
 * the field.
 */
#include "widgets/maskeditaccessible.h"

#include "widgets/maskedit.h"

#include <cmath>

namespace kelvara {

namespace {

QAccessibleInterface *maskEditInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(MaskEdit::staticMetaObject.className()))
        return new MaskEditAccessible(static_cast<MaskEdit *>(object));
    return nullptr;
}

} // namespace

MaskEditAccessible::MaskEditAccessible(MaskEdit *edit)
    : LineTextAccessible(edit, QAccessible::EditableText)
{
}

void MaskEditAccessible::install()
{
    QAccessible::installFactory(maskEditInterface);
}

QLineEdit *MaskEditAccessible::field() const
{
    return static_cast<MaskEdit *>(widget());
}

void *MaskEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast picks the address of the second base class; "this" passed straight through void *
    // would point at the wrong part of the object.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return LineTextAccessible::interface_cast(type);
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
    // Digits and blanks alike become 9: "1_.5___" gives 99.9999, where currentValue() reads 10.5.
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
    // In "12.3___" the point is at index 2 of 7 characters, so the step is 10^-(7 - 2 - 1) =
    // 0.0001.
    const QString shown = shownText();
    const qsizetype point = shown.indexOf(QLatin1Char('.'));
    return point < 0 ? 1.0 : std::pow(10.0, -double(shown.size() - point - 1));
}

} // namespace kelvara
