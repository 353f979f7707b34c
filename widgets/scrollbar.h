#pragma once

#include <QScrollBar>

namespace kelvara {

// A horizontal scroll bar over -100 ... 100 with a thumb of fixed size. The arrows move 1, a click
// beside the thumb and Page Up or Page Down move 5 (Page Up and the left arrow towards the
// minimum), Home and End go to the ends.
class ScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ScrollBar(QWidget *parent = nullptr);

    // The thumb's length along the bar, whatever the page step.
    static constexpr int ThumbLength = 17;

signals:
    // Only when the position really changes.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The style shows no focus on a scroll bar; a dotted frame just inside its edge shows it.
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvara
