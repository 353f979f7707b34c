/*
 * A table from class name to role, filled by setAccessibleRole and read by the factory at each
 * query, so roles may be set before or after installing.
 */
#include "widgets/accessiblerole.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace kelvara {

namespace {

QHash<QString, QAccessible::Role> &roles()
{
    static QHash<QString, QAccessible::Role> value;
    return value;
}

QAccessibleInterface *widgetInRole(const QString &className, QObject *object)
{
    const auto role = roles().constFind(className);
    // Null makes Qt try other factories, then the base class's name, which is how subclasses
    // inherit a role.
    if (role == roles().constEnd() || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), *role);
}

} // namespace

void setAccessibleRole(const QMetaObject &type, QAccessible::Role role)
{
    roles().insert(QString::fromLatin1(type.className()), role);
}

void installAccessibleRoles()
{
    QAccessible::installFactory(widgetInRole);
}

} // namespace kelvara
