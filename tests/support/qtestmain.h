#pragma once

#include "widgets/accessibility.h"

#include <QTest>

namespace kelvara {

// Installs the program's accessible interfaces when it is made.
struct AccessibilityInstaller
{
    AccessibilityInstaller() { installAccessibility(); }
};

} // namespace kelvara

// QTEST_MAIN for the tests that build the program's widgets: once the application object exists,
// and before the first test function, the program's accessible interfaces are installed, as the
// program's main installs them. The test class's constructor runs first and must ask no widget for
// its interface.
#define KELVARA_QTEST_MAIN(TestObject)                                                                                 \
    namespace {                                                                                                        \
    struct TestObject##WithAccessibility : TestObject, kelvara::AccessibilityInstaller                                 \
    {};                                                                                                                \
    }                                                                                                                  \
    QTEST_MAIN(TestObject##WithAccessibility)
