#pragma once

#include "base/messages.h"

#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace kelvara {

// The application's title: the caption of its message boxes.
void setApplicationTitle(const QString &title);
QString applicationTitle();

// The application's error report: a modal box with the message (a "." added when its last
// character's code is higher than that of "."), the application title as caption, an error icon and
// one OK button.
void showErrorReport(const QString &message);

// A plain message: no icon, the application title as caption, one OK button, centred on the screen.
void showPlainMessage(const QString &text);

// Runs one event handler; an error that escapes it becomes the error report, so nothing unwinds
// through Qt's event loop and the next event is handled as usual. Returns false when it failed.
template <class Handler> bool guarded(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception &e) {
        showErrorReport(QString::fromStdString(e.what()));
    } catch (...) {
        showErrorReport(QString::fromUtf8(messages::UnknownError));
    }
    return false;
}

} // namespace kelvara
