/*
 * Turns key presses, drags and value changes from code into one changed() signal on top of
 * QSlider. Key presses and drags report their steps through valueChanged, and the release handlers
 * add a closing signal even when the value did not move.
 */
#include "widgets/trackbar.h"

#include "widgets/focusframe.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kelvara {

TrackBar::TrackBar(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    setRange(2, 22);
    setSingleStep(1);
    setPageStep(2);
    setTickInterval(1);
    setTickPosition(QSlider::TicksBelow); // right of a vertical bar
    setFocusPolicy(Qt::StrongFocus);
    if (orientation == Qt::Vertical) {
        // Minimum at the top, and Up moves the slider up, towards the minimum.
        setInvertedAppearance(true);
        setInvertedControls(true);
    }
    // Connected last, so the move of the initial value 0 into the range, to 2, emits nothing.
    connect(this, &QSlider::valueChanged, this, &TrackBar::changed);
}

bool TrackBar::isMovementKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

void TrackBar::keyPressEvent(QKeyEvent *event)
{
    // Steps ignore the inverted controls, so Up lowers the value in both orientations. setValue
    // clamps to the range: Page Up at 3 asks for 1 and gets 2.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setValue(value() - singleStep());
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setValue(value() + singleStep());
        break;
    case Qt::Key_PageUp:
        setValue(value() - pageStep());
        break;
    case Qt::Key_PageDown:
        setValue(value() + pageStep());
        break;
    case Qt::Key_Home:
        setValue(minimum());
        break;
    case Qt::Key_End:
        setValue(maximum());
        break;
    default:
        QSlider::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TrackBar::keyReleaseEvent(QKeyEvent *event)
{
    if (!isMovementKey(event->key())) {
        QSlider::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A held key sends auto-repeat releases too; only the real one ends the press.
    if (!event->isAutoRepeat())
        emit changed();
}

void TrackBar::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    // Read after the base handler, which decides whether the press is accepted; only an accepted
    // left press arms the closing signal.
    m_tracking = event->button() == Qt::LeftButton && event->isAccepted();
}

void TrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so listeners to changed() find the drag already ended.
    QSlider::mouseReleaseEvent(event);
    if (m_tracking && event->button() == Qt::LeftButton) {
        m_tracking = false;
        emit changed();
    }
}

void TrackBar::paintEvent(QPaintEvent *event)
{
    // The slider is painted first, or it would cover the frame.
    QSlider::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this, rect().adjusted(1, 1, -1, -1));
}

} // namespace kelvara
