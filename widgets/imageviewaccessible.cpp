#include "widgets/imageviewaccessible.h"

#include "widgets/imageview.h"

#include <QPointer>
#include <QWindow>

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

    QRect rect() const override
    {
        if (!m_view)
            return {};
        const qreal ratio = m_view->devicePixelRatioF();
        const QRect &r = m_part.deviceRect;
        const QPoint topLeft(int(r.left() / ratio), int(r.top() / ratio));
        const QPoint bottomRight(int((r.right() + 1) / ratio) - 1, int((r.bottom() + 1) / ratio) - 1);
        return QRect(m_view->mapToGlobal(topLeft), m_view->mapToGlobal(bottomRight));
    }

private:
    QPointer<ImageView> m_view;
    ImagePart m_part;
};

} // namespace

ImageViewAccessible::ImageViewAccessible(ImageView *view)
    : QAccessibleWidget(view, QAccessible::Graphic)
{
}

ImageViewAccessible::~ImageViewAccessible()
{
    if (m_partId)
        QAccessible::deleteAccessibleInterface(m_partId);
}

void ImageViewAccessible::install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(imageViewInterface);
    installed = true;
}

QAccessibleInterface *ImageViewAccessible::partUnderPointer() const
{
    auto *view = static_cast<ImageView *>(widget());
    const ImagePart part = view->partUnderPointer();
    auto *shown = m_partId ? static_cast<PartAccessible *>(QAccessible::accessibleInterface(m_partId)) : nullptr;
    if (shown && shown->part() == part)
        return shown;
    if (m_partId)
        QAccessible::deleteAccessibleInterface(m_partId);
    m_partId = 0;
    if (part.text.isEmpty())
        return nullptr;
    auto *created = new PartAccessible(view, part);
    m_partId = QAccessible::registerAccessibleInterface(created);
    return created;
}

int ImageViewAccessible::childCount() const
{
    return partUnderPointer() ? 1 : 0;
}

QAccessibleInterface *ImageViewAccessible::child(int index) const
{
    return index == 0 ? partUnderPointer() : nullptr;
}

int ImageViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && child == partUnderPointer() ? 0 : -1;
}

QAccessibleInterface *ImageViewAccessible::childAt(int x, int y) const
{
    QAccessibleInterface *part = partUnderPointer();
    return part && part->rect().contains(x, y) ? part : nullptr;
}

} // namespace kelvara
