#include "widgets/accessibleevents.h"

#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWidget>

#ifdef KELVARA_ATSPI_EVENTS
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

namespace kelvara {

namespace {

struct Hold
{
    QObject *source = nullptr;
    QAccessible::Event type = QAccessible::InvalidEvent;
    QAccessible::UpdateHandler before = nullptr;
    bool active = false;
} hold;

void holdBack(QAccessibleEvent *event)
{
    if (event->object() == hold.source && event->type() == hold.type)
        return;
    if (hold.before) {
        hold.before(event);
        return;
    }
    // Without a handler of ours the event goes its usual way, to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdBack);
}

#ifdef KELVARA_ATSPI_EVENTS
// Says once per run why a description change goes out without its text: a screen reader will not
// speak it.
void sayDescriptionUnspoken(const char *reason)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    qWarning("Kelvara: Qt %s sends a changed accessible description to screen readers without its text, and the "
             "program cannot send the text itself: %s. Screen readers will not speak changed descriptions.",
             qVersion(), reason);
}

// The change as AT-SPI defines it, over the bridge's own connection and from the object's path
// there, with the application's reference that Qt 6.4's bridge puts after every event.
QDBusMessage descriptionChange(const QDBusConnection &bus, QAccessible::Id id, const QString &text)
{
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    application.endStructure();
    QDBusMessage signal = QDBusMessage::createSignal(
        prefix + QString::number(id), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    return signal;
}

// Sets the description with Qt's event held back and sends the change itself; false, with nothing
// done, where it cannot, and the reason in `why`.
bool setDescriptionMended(QWidget *widget, const QString &text, const char *&why)
{
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        why = "the accessibility bus connection (\"a11y\") is not connected";
        return false;
    }
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) {
        why = "the control has no accessible interface";
        return false;
    }
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (!id) {
        why = "the control's accessible interface has no id";
        return false;
    }
    const QDBusMessage signal = descriptionChange(bus, id, text);
    {
        const HeldAccessibleEvents held(widget, QAccessible::DescriptionChanged);
        widget->setAccessibleDescription(text);
    }
    if (!bus.send(signal)) {
        // Qt's own event after all, as it would have gone.
        QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        sayDescriptionUnspoken("the accessibility bus refused the program's description change");
    }
    return true;
}
#endif

} // namespace

HeldAccessibleEvents::HeldAccessibleEvents(QObject *source, QAccessible::Event type)
{
    // A second hold would take the first's handler as the one before it, and every event would
    // then go round holdBack until the stack ran out.
    if (hold.active) {
        qWarning("Kelvara: accessibility events were to be held back while others are; this hold holds nothing.");
        return;
    }
    m_holding = true;
    hold = {source, type, QAccessible::installUpdateHandler(holdBack), true};
}

HeldAccessibleEvents::~HeldAccessibleEvents()
{
    if (!m_holding)
        return;
    QAccessible::installUpdateHandler(hold.before);
    hold = {};
}

bool qtSendsDescriptionText()
{
    // Qt 6.4.2's bridge (AtSpiAdaptor::notify in src/gui/accessible/linux/atspiadaptor.cpp) sends a
    // DescriptionChanged event as a PropertyChange whose value is a reference to the object itself;
    // Qt 6.8.2's sends iface->text(QAccessible::Description) there, as AT-SPI defines it. Which
    // release in between changed it is not known here, so every Qt before 6.8.2 counts as sending
    // no text: where one of them was already right, the program's own change replaces an equal one.
    static const bool sends = QLibraryInfo::version() >= QVersionNumber(6, 8, 2);
    return sends;
}

void setSpokenDescription(QWidget *widget, const QString &text)
{
    if (widget->accessibleDescription() == text)
        return;
#ifdef KELVARA_ATSPI_EVENTS
    // A change is not better told as an announcement on Qt 6.8 either: a screen reader speaks an
    // announcement whatever has the focus, and a description change only from the focused control,
    // which is what a description that follows the control's value needs.
    if (QAccessible::isActive() && !qtSendsDescriptionText()) {
        const char *why = nullptr;
        if (setDescriptionMended(widget, text, why))
            return;
        sayDescriptionUnspoken(why);
    }
#endif
    widget->setAccessibleDescription(text);
}

} // namespace kelvara
