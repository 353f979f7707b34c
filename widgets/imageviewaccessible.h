#pragma once

#include <QAccessibleWidget>

namespace kelvara {

class ImageView;

// What assistive technology reads of an ImageView: a graphic whose one child, while the mouse
// pointer is over a part of the picture, is that part, read as its text. Each new part is a new
// object, so a screen reader's mouse review speaks it as the pointer moves from part to part.
class ImageViewAccessible : public QAccessibleWidget
{
public:
    explicit ImageViewAccessible(ImageView *view);
    ~ImageViewAccessible() override;

    // Makes every ImageView use this interface; calling it again changes nothing.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    // The interface of the part under the pointer, made anew when the part changes; null for none.
    QAccessibleInterface *partUnderPointer() const;

    mutable QAccessible::Id m_partId = 0;
};

} // namespace kelvara
