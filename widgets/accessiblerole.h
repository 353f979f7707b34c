#pragma once

#include <QAccessible>

struct QMetaObject;

namespace kelvara {

// Makes assistive technology see the widgets of this class in the given role, with the widget's own
// name, description and children; a subclass takes the role too unless it has an accessible
// interface of its own. For a plain QWidget subclass whose kind the toolkit cannot know (a status
// bar, a picture, a window). Qt keeps a widget's interface once made, so call it before the first
// widget of the class is shown; calling it again replaces the role for widgets shown later.
void setAccessibleRole(const QMetaObject &type, QAccessible::Role role);

// Makes the roles of setAccessibleRole count (installAccessibility calls it).
void installAccessibleRoles();

} // namespace kelvara
