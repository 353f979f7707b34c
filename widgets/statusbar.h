#pragma once

#include <QWidget>

class QLabel;

namespace kelvara {

// A status bar of three panels side by side: the first two of fixed widths, the last reaching the
// right end whatever its own width.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    // firstWidth and secondWidth in logical pixels.
    StatusBar(int firstWidth, int secondWidth, QWidget *parent = nullptr);

    static constexpr int PanelCount = 3;

    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QLabel *panel(int index) const { return m_panels[index]; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanels();

    QLabel *m_panels[PanelCount];
    int m_widths[PanelCount - 1];
};

} // namespace kelvara
