#include "widgets/statusbar.h"

#include "widgets/accessiblerole.h"

#include <QLabel>

namespace kelvara {

StatusBar::StatusBar(int firstWidth, int secondWidth, QWidget *parent)
    : QWidget(parent)
    , m_widths{firstWidth, secondWidth}
{
    // A screen reader's "read the status bar" looks for the role, then reads the panels, the
    // bar's children, left to right.
    setAccessibleRole(staticMetaObject, QAccessible::StatusBar);
    for (int i = 0; i < PanelCount; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        m_panels[i] = label;
    }
    layoutPanels();
}

QString StatusBar::panelText(int index) const
{
    return m_panels[index]->text();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    m_panels[index]->setText(text);
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void StatusBar::layoutPanels()
{
    // Each panel keeps a 2-pixel gap to the next; the last one runs to the right end.
    int left = 0;
    for (int i = 0; i < PanelCount; ++i) {
        const int right = i < PanelCount - 1 ? left + m_widths[i] : width();
        const int gap = i < PanelCount - 1 ? 2 : 0;
        m_panels[i]->setGeometry(left, 2, qMax(0, right - left - gap), qMax(0, height() - 2));
        left = right;
    }
}

} // namespace kelvara
