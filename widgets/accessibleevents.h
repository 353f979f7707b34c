#pragma once

#include <QAccessible>

class QString;
class QWidget;

namespace kelvara {

// Sets the widget's accessible description and tells assistive technology the new text. A screen
// reader speaks a description that changes while the widget has the focus.
void setSpokenDescription(QWidget *widget, const QString &text);

// While it lives, Qt's accessibility events of one type from one object do not reach assistive
// technology, nor an update handler installed before; every other event passes on as usual. One
// at a time.
class HeldAccessibleEvents
{
public:
    HeldAccessibleEvents(QObject *source, QAccessible::Event type);
    ~HeldAccessibleEvents();

    HeldAccessibleEvents(const HeldAccessibleEvents &) = delete;
    HeldAccessibleEvents &operator=(const HeldAccessibleEvents &) = delete;
};

} // namespace kelvara
