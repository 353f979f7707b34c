// What a screen reader is told when a control's description changes, seen on both sides of Qt's
// AT-SPI bridge: the accessibility events that reach the bridge, and the PropertyChange signals on
// the accessibility bus, which this test reads as a screen reader does, having asked the registry
// for them. What the running Qt's bridge sends by itself is seen first, from a plain
// QWidget::setAccessibleDescription, and must be what qtSendsDescriptionText() says. Then every
// change reaches the bus once, from the control's path, with the new text: through Qt's own event
// where Qt sends the text, through the program's in its place where Qt does not. Where the program
// cannot send its own, Qt's event goes out as it is and the program says why, once. Run by
// run_with_a11y_bus.sh.
#include "widgets/accessibleevents.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>
#include <QWidget>

using namespace kelvara;

namespace {

// The events that reach the bridge's side of Qt, each passed on to the bridge.
QList<std::pair<const QObject *, QAccessible::Event>> passed;

void recordAndPassOn(QAccessibleEvent *event)
{
    passed.append({event->object(), event->type()});
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

bool passedOn(const QWidget &widget)
{
    return passed.contains(std::pair<const QObject *, QAccessible::Event>(&widget, QAccessible::DescriptionChanged));
}

QStringList warnings; // what the program says about descriptions
QtMessageHandler testsHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtDebugMsg) && message.contains(QLatin1String("description")))
        warnings.append(message);
    testsHandler(type, context, message);
}

QString pathOf(QWidget *widget)
{
    return QStringLiteral("/org/a11y/atspi/accessible/")
           + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

} // namespace

class TestDescriptionChange : public QObject
{
    Q_OBJECT

public slots:
    void propertyChange(const QDBusMessage &message);

private slots:
    void initTestCase();
    void cleanup();
    void qtSendsWhatTheRuleSays();
    void oneChangeWithTheText();
    void oneChangeInsideAnotherHold();
    void qtsEventWhereTheProgramCannotSendItsOwn(); // last: it takes the program's way to the bus

private:
    // The description changes from a path that have reached the bus in this test function: the
    // text, or what came in its place.
    QStringList changesFrom(const QString &path) const;
    // Sends a change from another control and waits for it: the bus delivers one connection's
    // signals in order, so every change sent before has arrived by then.
    void sendMarker();

    QDBusConnection m_listener{QString()};
    QList<std::pair<QString, QString>> m_changes;
};

void TestDescriptionChange::initTestCase()
{
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's accessibility did not turn on", 15000);
    const QDBusConnection bridge(QStringLiteral("a11y"));
    QVERIFY(bridge.isConnected());
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    QVERIFY2(address.isValid(), qPrintable(address.error().message()));
    m_listener = QDBusConnection::connectToBus(address.value(), QStringLiteral("listener"));
    QVERIFY(m_listener.isConnected());
    QVERIFY(m_listener.connect(bridge.baseService(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                               QStringLiteral("PropertyChange"), this, SLOT(propertyChange(QDBusMessage))));
    // The bridge sends only the events some listener has asked the registry for.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    request << QStringLiteral("object:property-change:accessible-description");
    const QDBusMessage reply = m_listener.call(request);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestDescriptionChange::cleanup()
{
    QAccessible::installUpdateHandler(nullptr);
    if (testsHandler)
        qInstallMessageHandler(std::exchange(testsHandler, nullptr));
    passed.clear();
    warnings.clear();
    m_changes.clear();
}

void TestDescriptionChange::propertyChange(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 4 || arguments.at(0).toString() != QLatin1String("accessible-description"))
        return;
    const QVariant value = arguments.at(3).value<QDBusVariant>().variant();
    m_changes.append({message.path(),
                      value.typeId() == QMetaType::QString
                          ? value.toString()
                          : QStringLiteral("(no text but %1)")
                                .arg(value.canConvert<QDBusArgument>() ? value.value<QDBusArgument>().currentSignature()
                                                                       : QString::fromLatin1(value.typeName()))});
}

QStringList TestDescriptionChange::changesFrom(const QString &path) const
{
    QStringList texts;
    for (const auto &[from, text] : std::as_const(m_changes)) {
        if (from == path)
            texts.append(text);
    }
    return texts;
}

void TestDescriptionChange::sendMarker()
{
    QWidget marker;
    const QString path = pathOf(&marker);
    marker.setAccessibleDescription(QStringLiteral("marker"));
    QTRY_VERIFY2(!changesFrom(path).isEmpty(), "the marker's change never came");
}

// The running Qt's bridge, told of a change by Qt's own event: the bridge starts sending once it has
// read the registry's new listener.
void TestDescriptionChange::qtSendsWhatTheRuleSays()
{
    QWidget widget;
    const QString path = pathOf(&widget);
    for (int i = 0; i < 100 && changesFrom(path).isEmpty(); ++i) {
        widget.setAccessibleDescription(QStringLiteral("probe %1").arg(i));
        QTest::qWait(50);
    }
    const QStringList sent = changesFrom(path);
    QVERIFY2(!sent.isEmpty(), "Qt's bridge sent no description change");
    const bool text = sent.constLast().startsWith(QLatin1String("probe "));
    QVERIFY2(text == qtSendsDescriptionText(),
             qPrintable(QStringLiteral("Qt %1's bridge sent %2").arg(QLatin1String(qVersion()), sent.join(", "))));
}

void TestDescriptionChange::oneChangeWithTheText()
{
    QWidget widget;
    const QString path = pathOf(&widget);
    QAccessible::installUpdateHandler(recordAndPassOn);
    setSpokenDescription(&widget, QStringLiteral("Blue"));
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(widget.accessibleDescription(), QStringLiteral("Blue"));
    sendMarker();
    QCOMPARE(changesFrom(path), QStringList{QStringLiteral("Blue")});
    // Qt's own event reaches the bridge exactly where it carries the text.
    QCOMPARE(passedOn(widget), qtSendsDescriptionText());
}

// A masked edit holds its caret moves back while it takes the focus; a description changed then
// still reaches the bus once, with its text.
void TestDescriptionChange::oneChangeInsideAnotherHold()
{
    QWidget widget;
    const QString path = pathOf(&widget);
    testsHandler = qInstallMessageHandler(recordWarnings);
    {
        const HeldAccessibleEvents caret(&widget, QAccessible::TextCaretMoved);
        QVERIFY(caret.isHolding());
        setSpokenDescription(&widget, QStringLiteral("Lime"));
    }
    qInstallMessageHandler(std::exchange(testsHandler, nullptr));
    sendMarker();
    QCOMPARE(changesFrom(path), QStringList{QStringLiteral("Lime")});
    QCOMPARE(warnings, QStringList());
}

void TestDescriptionChange::qtsEventWhereTheProgramCannotSendItsOwn()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y")); // the bridge keeps its own copy
    QVERIFY(!QDBusConnection(QStringLiteral("a11y")).isConnected());
    QWidget first, second;
    const QString firstPath = pathOf(&first);
    testsHandler = qInstallMessageHandler(recordWarnings);
    QAccessible::installUpdateHandler(recordAndPassOn);
    setSpokenDescription(&first, QStringLiteral("Red"));
    setSpokenDescription(&second, QStringLiteral("Lime"));
    QAccessible::installUpdateHandler(nullptr);
    qInstallMessageHandler(std::exchange(testsHandler, nullptr));
    QCOMPARE(first.accessibleDescription(), QStringLiteral("Red"));
    QVERIFY(passedOn(first));
    QVERIFY(passedOn(second));
    // Qt's own, as it is: with the text exactly where the rule says Qt sends it.
    sendMarker();
    const QStringList sent = changesFrom(firstPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.constFirst() == QLatin1String("Red"), qtSendsDescriptionText());
    if (qtSendsDescriptionText()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.constFirst().contains(QLatin1String("\"a11y\") is not connected")),
                 qPrintable(warnings.constFirst()));
    }
}

QTEST_MAIN(TestDescriptionChange)
#include "tst_descriptionchange.moc"
