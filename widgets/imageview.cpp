#include "widgets/imageview.h"

#include "widgets/imageviewaccessible.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kelvara {

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ImageView::~ImageView()
{
    ImageViewAccessible::retirePart(this);
}

QSize ImageView::deviceSize() const
{
    if (m_canvas)
        return {m_canvas->width(), m_canvas->height()};
    const qreal ratio = devicePixelRatioF();
    return {qRound(width() * ratio), qRound(height() * ratio)};
}

Canvas &ImageView::canvas()
{
    if (!m_canvas) {
        const QSize size = deviceSize();
        m_canvasRatio = devicePixelRatioF();
        m_canvas = std::make_unique<Canvas>(size.width(), size.height());
        // From now on the picture covers the view, so nothing behind it is painted first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return *m_canvas;
}

qreal ImageView::canvasRatio() const
{
    return m_canvas ? m_canvasRatio : devicePixelRatioF();
}

bool ImageView::followRatio()
{
    if (!m_canvas || devicePixelRatioF() == m_canvasRatio)
        return false;
    m_canvas.reset();
    canvas();
    emit canvasRemade();
    update();
    return true;
}

bool ImageView::event(QEvent *event)
{
    // Qt tells a widget of a new ratio in more than one way, and not always before its next paint
    // (a Wayland surface's first buffer may come at scale 2, before its fractional scale); the
    // paint and the mouse check again.
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        followRatio();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

QImage ImageView::image() const
{
    if (!m_canvas)
        return {};
    QImage image(reinterpret_cast<const uchar *>(m_canvas->bits()), m_canvas->width(), m_canvas->height(),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(m_canvasRatio);
    return image;
}

void ImageView::paintEvent(QPaintEvent *)
{
    followRatio();
    if (!m_canvas)
        return;
    QPainter painter(this);
    const QImage picture = image();
    // Rounded to device pixels the picture may fall a fraction of a pixel short of the view; an
    // opaque view paints that sliver itself.
    if (!QRectF(QPointF(0, 0), picture.deviceIndependentSize()).contains(QRectF(rect())))
        painter.fillRect(rect(), palette().window());
    painter.drawImage(QPointF(0, 0), picture);
    // A new picture may hold another part under a pointer that stays put.
    ImageViewAccessible::updatePart(this);
}

ImagePart ImageView::partUnderPointer() const
{
    // The pointer where it is now, not where the last mouse event left it: a screen reader asks
    // right after the pointer moves, maybe before that event has been handled.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!m_partAt || !rect().contains(at))
        return {};
    // In the ratio of the picture the part is read from.
    const qreal ratio = canvasRatio();
    return m_partAt(QPoint(int(std::floor(at.x() * ratio)), int(std::floor(at.y() * ratio))));
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    // The position in the pixels of the picture the user sees, drawn anew first if the ratio moved.
    followRatio();
    const qreal ratio = canvasRatio();
    const QPointF at = event->position() * ratio;
    emit mouseMoved(event->buttons(), event->modifiers(), int(std::floor(at.x())), int(std::floor(at.y())));
    ImageViewAccessible::updatePart(this);
    QWidget::mouseMoveEvent(event);
}

void ImageView::enterEvent(QEnterEvent *event)
{
    ImageViewAccessible::updatePart(this);
    QWidget::enterEvent(event);
}

void ImageView::leaveEvent(QEvent *event)
{
    ImageViewAccessible::updatePart(this);
    QWidget::leaveEvent(event);
}

} // namespace kelvara
