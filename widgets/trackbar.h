#pragma once

#include <QSlider>

namespace kelvara {

// A slider over the whole numbers 2 ... 22 with a tick at every value, below a horizontal bar and
// right of a vertical one. A vertical bar has its minimum at the top. Keys work as on a track bar:
// Left and Up step 1 towards the minimum, Right and Down towards the maximum, Page Up and Page Down
// move 2, Home and End go to the ends.
class TrackBar : public QSlider
{
    Q_OBJECT

public:
    explicit TrackBar(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    // Each movement: every step of a drag or a key, once more when the drag or the key press ends
    // (even when the value stayed), and each different value set from code.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The style marks the focus only by a tint of the handle; a dotted frame just inside the edge
    // shows it plainly.
    void paintEvent(QPaintEvent *event) override;

private:
    static bool isMovementKey(int key);

    bool m_tracking = false;
};

} // namespace kelvara
