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
    const HeldAccessibleEvents *by;
    QObject *source;
    QAccessible::Event type;
};

// The holds that live, and the update handler that was in force before the first.
struct Holds
{
    QList<Hold> held;
    QAccessible::UpdateHandler before = nullptr;
} holds;

void holdBack(QAccessibleEvent *event)
{
    for (const Hold &h : std::as_const(holds.held)) {
        if (event->object() == h.source && event->type() == h.type)
            return;
    }
    if (holds.before) {
        holds.before(event);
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
        if (!held.isHolding()) {
            why = "Qt's own event of the change could not be held back";
            return false;
        }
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
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(holdBack);
    if (holds.held.isEmpty()) {
        holds.before = current;
    } else if (current != holdBack) {
        // Someone else's handler came in after our first hold: ours would take it over, and ending
        // the holds would put back one that is gone.
        QAccessible::installUpdateHandler(current);
        qWarning("Kelvara: accessibility events were to be held back while another update handler is in force; "
                 "this hold holds nothing.");
        return;
    }
    m_holding = true;
    holds.held.append({this, source, type});
}

HeldAccessibleEvents::~HeldAccessibleEvents()
{
    if (!m_holding)
        return;
    holds.held.removeIf([this](const Hold &h) { return h.by == this; });
    if (holds.held.isEmpty())
        QAccessible::installUpdateHandler(std::exchange(holds.before, nullptr));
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

bool descriptionsAreAnnounced()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

void announce(QObject *source, const QString &text)
{
    if (!source)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    QAccessible::updateAccessibility(&event);
#else
    // Orca 43, the screen reader of the systems with such a Qt, knows no announcement.
    if (source->isWidgetType())
        setSpokenDescription(static_cast<QWidget *>(source), text);
#endif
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
    // Told as a Linux screen reader tells a description change: from a control that can take the
    // focus only while it has it, from one that cannot (the chart under the mouse) whenever.
    const bool heard = widget->hasFocus() || widget->focusPolicy() == Qt::NoFocus;
    if (descriptionsAreAnnounced() && QAccessible::isActive() && heard) {
        const QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || iface->text(QAccessible::Value) != text)
            announce(widget, text);
    }
}

} // namespace kelvara
