// Linked into a program beside its own main(): when the widget named "Image1" has received its
// first paint and the event loop is back, prints "painted <microseconds since the epoch>" to
// stderr and ends the program. The start-up script compares that with the moment it started the
// program. Nothing here reaches the shipped program: the probe hooks in when the application object
// is constructed, so the program's own main() runs unchanged.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

long long realtimeMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && watched->objectName() == QLatin1String("Image1")) {
            m_seen = true;
            // The paint is under way; the zero timer fires once it has been flushed to the screen.
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "painted %lld\n", realtimeMicroseconds());
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installFirstPaintProbe()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintProbe(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintProbe)
