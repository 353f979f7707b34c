#include "widgets/colorbox.h"

#include "widgets/accessibleevents.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

namespace kelvara {

namespace {

struct NamedColor
{
    const char *name;
    Color color;
};

constexpr NamedColor standardColors[] = {
    {"Black", rgb(0, 0, 0)},       {"Maroon", rgb(128, 0, 0)},    {"Green", rgb(0, 128, 0)},
    {"Olive", rgb(128, 128, 0)},   {"Navy", rgb(0, 0, 128)},      {"Purple", rgb(128, 0, 128)},
    {"Teal", rgb(0, 128, 128)},    {"Gray", rgb(128, 128, 128)},  {"Silver", rgb(192, 192, 192)},
    {"Red", rgb(255, 0, 0)},       {"Lime", rgb(0, 255, 0)},      {"Yellow", rgb(255, 255, 0)},
    {"Blue", rgb(0, 0, 255)},      {"Fuchsia", rgb(255, 0, 255)}, {"Aqua", rgb(0, 255, 255)},
    {"White", rgb(255, 255, 255)},
};

constexpr int ColorRole = Qt::UserRole;
constexpr int EntryHeight = 16;
constexpr QSize SwatchSize(24, 12);

QColor toQColor(Color c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QIcon drawSwatch(Color c)
{
    QPixmap pixmap(SwatchSize);
    pixmap.fill(toQColor(c));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

// The swatches of the standard colours, drawn once and shared by every box; they end with the
// application, before the pixmaps' graphics system does.
class SharedSwatches : public QObject
{
public:
    using QObject::QObject;

    QIcon icons[std::size(standardColors)];
};

QIcon swatch(Color c)
{
    static QPointer<SharedSwatches> shared;
    QCoreApplication *app = QCoreApplication::instance();
    if (!shared && app) {
        shared = new SharedSwatches(app);
        for (std::size_t i = 0; i < std::size(standardColors); ++i)
            shared->icons[i] = drawSwatch(standardColors[i].color);
    }
    if (shared) {
        for (std::size_t i = 0; i < std::size(standardColors); ++i) {
            if (standardColors[i].color == c)
                return shared->icons[i];
        }
    }
    return drawSwatch(c);
}

// Draws every entry of the open list 16 pixels high.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), EntryHeight};
    }
};

} // namespace

ColorBox::ColorBox(Style style, QWidget *parent)
    : QComboBox(parent)
    , m_style(style)
{
    // The drop-down list is set up at its first opening (preparePopup): building it for every box
    // at start-up costs time and memory for lists that may never open.
    setEditable(false);
    if (m_style == Style::WithCustomColor)
        addItem(swatch(colors::Black), QStringLiteral("Custom..."), QVariant::fromValue<uint>(colors::Black));
    for (const NamedColor &entry : standardColors)
        addItem(swatch(entry.color), QString::fromLatin1(entry.name), QVariant::fromValue<uint>(entry.color));

    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        // On Linux a screen reader names the box by its label and reads no value from it; the
        // description, which it speaks on focus, in "where am I" and when it changes, says the colour.
        describeColor();
        if (!m_quiet)
            emit changed();
    });
    describeColor();
}

void ColorBox::describeColor()
{
    QString text = currentText();
    if (currentIndex() >= 0 && currentIndex() == customIndex()) {
        const Color c = customColor();
        text = QStringLiteral("Custom, red %1, green %2, blue %3").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c));
    }
    setSpokenDescription(this, text);
}

void ColorBox::preparePopup()
{
    if (m_popupPrepared)
        return;
    m_popupPrepared = true;
    setIconSize(SwatchSize);
    setItemDelegate(new EntryDelegate(this));
    // The popup list reports a choice on mouse release or Enter; it is caught here first so that
    // choosing "Custom..." can open the dialog instead.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

void ColorBox::showPopup()
{
    preparePopup();
    QComboBox::showPopup();
}

void ColorBox::initStyleOption(QStyleOptionComboBox *option) const
{
    // The closed box shows the swatch at its own size also while the list is not yet built.
    QComboBox::initStyleOption(option);
    option->iconSize = SwatchSize;
}

Color ColorBox::colorAt(int index) const
{
    return itemData(index, ColorRole).value<uint>();
}

Color ColorBox::color() const
{
    return currentIndex() < 0 ? colors::Black : colorAt(currentIndex());
}

Color ColorBox::customColor() const
{
    return customIndex() < 0 ? colors::Black : colorAt(customIndex());
}

void ColorBox::setColor(Color color)
{
    int index = -1;
    for (int i = customIndex() + 1; i < count(); ++i) {
        if (colorAt(i) == color) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (customIndex() < 0)
            return;
        setCustomColor(color);
        index = customIndex();
    }
    m_quiet = true;
    setCurrentIndex(index);
    m_quiet = false;
}

void ColorBox::setCustomColor(Color color)
{
    setItemData(customIndex(), QVariant::fromValue<uint>(color), ColorRole);
    setItemIcon(customIndex(), swatch(color));
}

void ColorBox::pickCustomColor()
{
    if (currentIndex() != customIndex()) {
        m_quiet = true;
        setCurrentIndex(customIndex());
        m_quiet = false;
    }
    const QColor preset = toQColor(customColor());
    QColorDialog::setCustomColor(0, preset);
    QColorDialog dialog(preset, this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    setCustomColor(rgb(chosen.red(), chosen.green(), chosen.blue()));
    describeColor();
    update();
    emit changed();
}

void ColorBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && customIndex() >= 0
        && currentIndex() == customIndex()) {
        pickCustomColor();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool ColorBox::eventFilter(QObject *watched, QEvent *event)
{
    if (customIndex() < 0 || !m_popupPrepared || !view()->isVisible())
        return QComboBox::eventFilter(watched, event);

    bool chooses = false;
    QModelIndex chosen;
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        chosen = view()->indexAt(mouse->position().toPoint());
        chooses = mouse->button() == Qt::LeftButton;
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        chosen = view()->currentIndex();
        chooses = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (chooses && chosen.isValid() && chosen.row() == customIndex()) {
        hidePopup();
        pickCustomColor();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace kelvara
