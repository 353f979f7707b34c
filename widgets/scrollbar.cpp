/*
 * Keeps a scroll bar's thumb at one length while Qt still does the arithmetic of range and steps.
 * The constructor gives the bar its own proxy style, whose subControlRect() lays out the thumb and
 * the page areas beside it. Keys become slider actions, and a value changed by key or mouse comes
 * out as changed().
 */
#include "widgets/scrollbar.h"

#include "widgets/focusframe.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace kelvara {

namespace {

// Qt grows the thumb with the page step; this bar's thumb keeps one size. The page areas are
// reshaped to match so that a click beside the thumb pages the right way.
class FixedThumbStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        // The arrow buttons, the groove and other controls keep the base style's layout; only the
        // three parts that depend on the thumb's length are worked out here.
        if (control != CC_ScrollBar || !bar
            || (sub != SC_ScrollBarSlider && sub != SC_ScrollBarAddPage && sub != SC_ScrollBarSubPage))
            return QProxyStyle::subControlRect(control, option, sub, widget);

        const QRect groove = QProxyStyle::subControlRect(control, option, SC_ScrollBarGroove, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int grooveLength = horizontal ? groove.width() : groove.height();
        const int thumb = qMin(ScrollBar::ThumbLength, grooveLength);
        // In a groove of 217 the thumb has 217 - 17 = 200 to travel, so position 0 of -100 ... 100
        // gives offset 100: one page area covers 0 to 99, the thumb 100 to 116, the other page
        // area 117 to 216. A groove shorter than 17 is filled by the thumb and leaves both page
        // areas empty.
        const int offset = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                   grooveLength - thumb, bar->upsideDown);
        QRect rect;
        if (horizontal) {
            if (sub == SC_ScrollBarSlider)
                rect = QRect(groove.x() + offset, groove.y(), thumb, groove.height());
            else if (sub == SC_ScrollBarSubPage)
                rect = QRect(groove.x(), groove.y(), offset, groove.height());
            else
                rect = QRect(groove.x() + offset + thumb, groove.y(), grooveLength - offset - thumb, groove.height());
        } else {
            if (sub == SC_ScrollBarSlider)
                rect = QRect(groove.x(), groove.y() + offset, groove.width(), thumb);
            else if (sub == SC_ScrollBarSubPage)
                rect = QRect(groove.x(), groove.y(), groove.width(), offset);
            else
                rect = QRect(groove.x(), groove.y() + offset + thumb, groove.width(), grooveLength - offset - thumb);
        }
        return rect;
    }
};

} // namespace

ScrollBar::ScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    auto *style = new FixedThumbStyle;
    // setStyle() does not take ownership; as a child, the style is deleted with the bar.
    style->setParent(this);
    setStyle(style);
    setRange(-100, 100);
    setSingleStep(1);
    setPageStep(5);
    setValue(0);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::changed);
}

void ScrollBar::keyPressEvent(QKeyEvent *event)
{
    // triggerAction() keeps the value within the range: Page Down at 98 gives 100.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        triggerAction(SliderSingleStepSub);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        triggerAction(SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        triggerAction(SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        triggerAction(SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        triggerAction(SliderToMinimum);
        break;
    case Qt::Key_End:
        triggerAction(SliderToMaximum);
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    // Accepted even at an end of the range, where nothing moves, so that the key does not go on to
    // the parent.
    event->accept();
}

void ScrollBar::paintEvent(QPaintEvent *event)
{
    // The base class paints first, or it would cover the frame.
    QScrollBar::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this, rect().adjusted(1, 1, -1, -1));
}

} // namespace kelvara
