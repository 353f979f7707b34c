#pragma once

#include <QAccessible>

class QString;
class QWidget;

namespace kelvara {

// Sets the widget's accessible description and tells assistive technology the new text, by the
// event the platform's screen readers speak. Linux: a description change, which a screen reader
// speaks while the widget has the focus; where the running Qt's AT-SPI bridge would send it without
// its text, Qt's event is held back and the change is sent as AT-SPI defines it, and where that
// cannot be done, Qt's event goes out as it is, and the program says why on its debug output, once.
// Windows: Qt's UI Automation bridge drops description changes, so the text is also announced
// (announce()) where a Linux screen reader would speak the change (from the focused control, or
// from one that never takes the focus), unless the widget's accessible value already reads it: Qt
// tells value changes.
void setSpokenDescription(QWidget *widget, const QString &text);

// Whether setSpokenDescription announces the text as well: on Windows, where Qt's UI Automation
// bridge drops description changes. The one place that decides it.
bool descriptionsAreAnnounced();

// Speaks text about source, once, whatever has the focus. Qt 6.8 and later: an announcement,
// which is a UI Automation notification on Windows and AT-SPI's Announcement on Linux (Orca 48
// speaks it); before 6.8 (Linux only), source's description becomes text, which Orca 43 speaks
// while source has the focus.
void announce(QObject *source, const QString &text);

// Whether the running Qt's AT-SPI bridge sends a description change with the new text (Qt 6.4's
// sends the object in its place). The one place that decides it.
bool qtSendsDescriptionText();

// While it lives, Qt's accessibility events of one type from one object do not reach assistive
// technology, nor an update handler installed before; every other event passes on as usual. Holds
// nest: each holds its own until it ends. A hold asked for while an update handler other than the
// holds' own has replaced theirs holds nothing, and says so on the debug output.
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
