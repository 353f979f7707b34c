#include "widgets/accessibleevents.h"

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
// Qt 6.4's AT-SPI bridge sends a description change with the object in place of the new text, and
// a screen reader speaks nothing. This one is sent as AT-SPI defines it, over the bridge's own
// connection and from the object's path there.
void sendDescriptionChange(QWidget *widget, const QString &text)
{
    QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || !iface)
        return;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    application.endStructure();
    QDBusMessage signal = QDBusMessage::createSignal(prefix + QString::number(QAccessible::uniqueId(iface)),
                                                     QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    bus.send(signal);
}
#endif

} // namespace

HeldAccessibleEvents::HeldAccessibleEvents(QObject *source, QAccessible::Event type)
{
    Q_ASSERT(!hold.active);
    hold = {source, type, QAccessible::installUpdateHandler(holdBack), true};
}

HeldAccessibleEvents::~HeldAccessibleEvents()
{
    QAccessible::installUpdateHandler(hold.before);
    hold = {};
}

void setSpokenDescription(QWidget *widget, const QString &text)
{
    if (widget->accessibleDescription() == text)
        return;
#ifdef KELVARA_ATSPI_EVENTS
    if (QAccessible::isActive()) {
        {
            const HeldAccessibleEvents held(widget, QAccessible::DescriptionChanged);
            widget->setAccessibleDescription(text);
        }
        sendDescriptionChange(widget, text);
        return;
    }
#endif
    widget->setAccessibleDescription(text);
}

} // namespace kelvara
