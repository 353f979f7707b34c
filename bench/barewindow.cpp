// The floor for start-up and memory: a window of the program's size holding one image of the
// chart's size and place, painted the way the chart is painted, and nothing else. Built with BARE_WINDOW_TEXT it also
// shows one line of text, which brings in what any window with text pays for: the font system.

#include "app/programinfo.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

class ImageWidget : public QWidget
{
public:
    explicit ImageWidget(QWidget *parent)
        : QWidget(parent)
        , m_image(kelvara::DesignChartRect.width, kelvara::DesignChartRect.height, QImage::Format_RGB32)
    {
        m_image.fill(Qt::black);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    using namespace kelvara;
    window.resize(DesignClientWidth, DesignClientHeight);
    auto *image = new ImageWidget(&window);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(DesignChartRect.left, DesignChartRect.top, DesignChartRect.width, DesignChartRect.height);
#ifdef BARE_WINDOW_TEXT
    (new QLabel(QStringLiteral("Start date"), &window))->move(8, 8);
#endif
    window.show();
    return app.exec();
}
