#pragma once

#include <QAccessible>

class QString;
class QWidget;

namespace kelvara {

// Sets the widget's accessible description and tells assistive technology the new text. A screen
// reader speaks a description that changes while the widget has the focus. Where the running Qt's
// AT-SPI bridge would send the change without its text, Qt's event is held back and the change is
// sent as AT-SPI defines it; where that cannot be done, Qt's event goes out as it is, and the
// program says why on its debug output, once.
void setSpokenDescription(QWidget *widget, const QString &text);

// Whether the running Qt's AT-SPI bridge sends a description change with the new text (Qt 6.4's
// sends the object in its place). The one place that decides it.
bool qtSendsDescriptionText();

// While it lives, Qt's accessibility events of one type from one object do not reach assistive
// technology, nor an update handler installed before; every other event passes on as usual. One
// at a time: a hold asked for while another lives holds nothing, and says so on the debug output.
class HeldAccessibleEvents
{
public:
    HeldAccessibleEvents(QObject *source, QAccessible::Event type);
    ~HeldAccessibleEvents();

    HeldAccessibleEvents(const HeldAccessibleEvents &) = delete;
    HeldAccessibleEvents &operator=(const HeldAccessibleEvents &) = delete;

    // False for a hold that was refused.
    bool isHolding() const { return m_holding; }

private:
    bool m_holding = false;
};

} // namespace kelvara
