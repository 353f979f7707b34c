#pragma once

#include "base/canvas.h"

#include <QAccessible>
#include <QWidget>

#include <functional>
#include <memory>

namespace kelvara {

// A part of the picture that assistive technology reads as a child of the view: its rectangle in
// device pixels and its text. A part without text is no part.
struct ImagePart
{
    QRect deviceRect;
    QString text;

    bool operator==(const ImagePart &) const = default;
};

// Shows a Canvas unscaled, one bitmap pixel per device pixel, so the picture stays crisp at any
// scale factor. Empty until the canvas is first requested. The canvas belongs to one device pixel
// ratio: when the view's ratio changes (a new scale, another screen, a Wayland surface's first real
// scale) the view makes it anew, white, and says so, for its owner to draw it again.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    // The picture's bitmap, created white at the view's size in device pixels on first request.
    // Its size changes only with the device pixel ratio (canvasRemade), never with the view's size.
    Canvas &canvas();
    bool hasCanvas() const { return m_canvas != nullptr; }
    // The device pixel ratio the canvas was made for: the one in which the picture's points, the
    // mouse positions and the parts' rectangles are given.
    qreal canvasRatio() const;

    // The view's size in device pixels at the canvas's ratio: the canvas's size once there is one.
    QSize deviceSize() const;

    // The picture as an image that shares the canvas's pixels; null before the first request.
    QImage image() const;

    // What the picture holds at a point given in device pixels from the view's top-left corner.
    using PartAt = std::function<ImagePart(QPoint)>;
    void setPartAt(PartAt partAt) { m_partAt = std::move(partAt); }
    // The part under the mouse pointer, where the pointer is now; none when it is off the view.
    ImagePart partUnderPointer() const;

signals:
    // The mouse moved over the view, or anywhere while a button pressed over it is held: x and y
    // are device pixels from its top-left corner, negative to the left of it and above it.
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // The device pixel ratio changed and the canvas was made anew at it, white: the picture must be
    // drawn again, with every device size worked out anew.
    void canvasRemade();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class ImageViewAccessible;

    // Makes the canvas anew when the view's ratio is no longer the canvas's; true when it did.
    bool followRatio();

    std::unique_ptr<Canvas> m_canvas;
    qreal m_canvasRatio = 1; // the device pixel ratio the canvas was made for
    PartAt m_partAt;
    // True once the view's accessible interface has been made, which any query of it does (a screen
    // reader's or any other client's); from then on the view's events keep the part under the
    // pointer that the interface shows up to date (ImageViewAccessible).
    bool m_hasAccessibleInterface = false;
    QAccessible::Id m_partId = 0;
};

} // namespace kelvara
