#pragma once

#include <QAccessibleWidget>

namespace kelvara {

class ImageView;

// What assistive technology reads of an ImageView: a graphic whose one child, while the mouse
// pointer is over a part of the picture, is that part, read as its text. Each new part is a new
// object, so a screen reader's mouse review speaks it as the pointer moves from part to part; where
// the view's changed description is announced (descriptionsAreAnnounced()), that tells the part, and
// the part is a child but not what is found at a point.
//
// The child changes only on the view's own events (updatePart), never while Qt asks: the getters
// answer alike until the event loop runs again, and a part handed out is deleted only once the
// event loop has come back, since Qt's bridge may still hold it until then.
class ImageViewAccessible : public QAccessibleWidget
{
public:
    explicit ImageViewAccessible(ImageView *view);

    // Makes every ImageView use this interface (installAccessibility calls it).
    static void install();

    // Makes the part under the pointer the view's child, a new object when the part is another;
    // the one before is retired. Does nothing while the view has no interface.
    static void updatePart(ImageView *view);
    // Retires the view's child, if it has one.
    static void retirePart(ImageView *view);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    ImageView *view() const;
    // The child, or null for none.
    QAccessibleInterface *part() const;
};

} // namespace kelvara
