#pragma once

#include "widgets/textaccessible.h"

namespace kelvara {

class MaskEdit;

// What assistive technology reads of a MaskEdit: an editable text that is the field's text as shown,
// one character per position with the blank character for an empty one, so the caret offsets the
// field reports match the text (Qt's own interface reads the text without its blanks, against
// offsets that count them), and a number.
class MaskEditAccessible : public LineTextAccessible, public QAccessibleValueInterface
{
public:
    explicit MaskEditAccessible(MaskEdit *edit);

    // Makes every MaskEdit use this interface (installAccessibility calls it).
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface: the number shown, a blank read as 0; the range the mask allows.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

protected:
    QLineEdit *field() const override;
};

} // namespace kelvara
