#include "chart/renderer.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

// A first window: the chart at its design size and a Quit button.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvara by Quorvex v1.1"));
    window.setFixedSize(934, 637);

    kelvara::Canvas canvas(745, 513);
    kelvara::ChartState state;
    state.OriginX = canvas.width() / 2;
    state.OriginY = canvas.height() / 2;
    state.PhysicalOmega = 6.2832 / 23.6884;
    state.EmotionalOmega = 6.2832 / 28.4261;
    state.IntellectualOmega = 6.2832 / 33.1638;
    kelvara::ChartControls controls;
    controls.startDate = 32257.718473125;
    controls.currentDate = kelvara::nowDateTime();
    kelvara::ChartRenderer renderer;
    renderer.redraw(state, controls, canvas);

    auto *image = new QLabel(&window);
    image->setGeometry(32, 56, canvas.width(), canvas.height());
    image->setPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(canvas.bits()), canvas.width(),
                                               canvas.height(), QImage::Format_RGB32)));
    auto *quit = new QPushButton(QStringLiteral("Quit"), &window);
    quit->setObjectName(QStringLiteral("BitBtn1"));
    quit->setGeometry(784, 376, 145, 25);
    QObject::connect(quit, &QPushButton::clicked, &app, &QApplication::quit);

    window.show();
    return app.exec();
}
