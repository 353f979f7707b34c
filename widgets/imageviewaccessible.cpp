#include "widgets/imageviewaccessible.h"

#include "widgets/accessibleevents.h"
#include "widgets/imageview.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <cmath>

namespace kelvara {

namespace {

QAccessibleInterface *imageViewInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(ImageView::staticMetaObject.className()))
        return new ImageViewAccessible(static_cast<ImageView *>(object));
    return nullptr;
}

// One part of the picture: static text over its rectangle.
class PartAccessible : public QAccessibleInterface
{
public:
    PartAccessible(ImageView *view, ImagePart part)
        : m_view(view)
        , m_part(std::move(part))
    {
    }

    const ImagePart &part() const { return m_part; }

    bool isValid() const override { return m_view; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override { return type == QAccessible::Name ? m_part.text : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::StaticText; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !m_view || !m_view->isVisible();
        return state;
    }

    // The logical pixels whose device pixels the part covers: logical column X shows device columns
    // from floor(X ratio), where hit-testing finds it, so each edge rounds up, and the logical
    // columns of neighbouring parts neither overlap nor leave a gap at any scale.
    QRect rect() const override
    {
        if (!m_view)
            return {};
        const qreal ratio = m_view->canvasRatio();
        const QRect &r = m_part.deviceRect;
        const auto logical = [ratio](int device) { return int(std::ceil(device / ratio)); };
        const QPoint topLeft(logical(r.left()), logical(r.top()));
        const QPoint bottomRight(logical(r.right() + 1) - 1, logical(r.bottom() + 1) - 1);
        return QRect(m_view->mapToGlobal(topLeft), m_view->mapToGlobal(bottomRight));
    }

private:
    QPointer<ImageView> m_view;
    ImagePart m_part;
};

// Deletes a part once the event loop comes back: Qt's bridge may hold it until its question is
// answered.
void retireLater(QAccessible::Id id)
{
    if (!id)
        return;
    QObject *app = QCoreApplication::instance();
    if (!app) {
        QAccessible::deleteAccessibleInterface(id);
        return;
    }
    const auto release = [id] { QAccessible::deleteAccessibleInterface(id); };
    QMetaObject::invokeMethod(app, release, Qt::QueuedConnection);
}

} // namespace

ImageViewAccessible::ImageViewAccessible(ImageView *view)
    : QAccessibleWidget(view, QAccessible::Graphic)
{
    view->m_hasAccessibleInterface = true;
    updatePart(view);
}

void ImageViewAccessible::install()
{
    QAccessible::installFactory(imageViewInterface);
}

ImageView *ImageViewAccessible::view() const
{
    return static_cast<ImageView *>(widget());
}

void ImageViewAccessible::updatePart(ImageView *view)
{
    if (!view->m_hasAccessibleInterface)
        return;
    const ImagePart part = view->partUnderPointer();
    auto *shown = view->m_partId ? static_cast<PartAccessible *>(QAccessible::accessibleInterface(view->m_partId))
                                 : nullptr;
    if (shown && shown->part() == part)
        return;
    retirePart(view);
    if (!part.text.isEmpty())
        view->m_partId = QAccessible::registerAccessibleInterface(new PartAccessible(view, part));
}

void ImageViewAccessible::retirePart(ImageView *view)
{
    retireLater(view->m_partId);
    view->m_partId = 0;
}

QAccessibleInterface *ImageViewAccessible::part() const
{
    const ImageView *shown = view();
    return shown && shown->m_partId ? QAccessible::accessibleInterface(shown->m_partId) : nullptr;
}

int ImageViewAccessible::childCount() const
{
    return part() ? 1 : 0;
}

QAccessibleInterface *ImageViewAccessible::child(int index) const
{
    return index == 0 ? part() : nullptr;
}

int ImageViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && child == part() ? 0 : -1;
}

QAccessibleInterface *ImageViewAccessible::childAt(int x, int y) const
{
    // Where the view's description is announced as it follows the pointer, a screen reader's mouse
    // tracking would speak the part at the pointer a second time: it finds the view there instead.
    if (descriptionsAreAnnounced())
        return nullptr;
    QAccessibleInterface *shown = part();
    return shown && shown->rect().contains(x, y) ? shown : nullptr;
}

} // namespace kelvara
