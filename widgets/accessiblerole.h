#pragma once

#include <QAccessible>

struct QMetaObject;

namespace kelvara {

// Makes assistive technology see every widget of exactly this class in the given role, with the
// widget's own name, description and children. For a plain QWidget subclass whose kind the
// toolkit cannot know (a status bar, a picture, a window); call it before the first widget of
// the class is shown. Calling it again for the same class changes nothing.
void setAccessibleRole(const QMetaObject &type, QAccessible::Role role);

} // namespace kelvara
