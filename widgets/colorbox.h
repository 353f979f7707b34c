#pragma once

#include "base/color.h"

#include <QComboBox>

namespace kelvara {

// A drop-down list of colours: each entry a swatch and the colour's name. The sixteen standard
// colours, optionally preceded by "Custom...", an entry holding a colour of its own (black at
// first) that the user sets in the colour dialog.
class ColorBox : public QComboBox
{
    Q_OBJECT

public:
    enum class Style
    {
        StandardColors,
        WithCustomColor
    };

    explicit ColorBox(Style style = Style::StandardColors, QWidget *parent = nullptr);

    Style style() const { return m_style; }

    // The colour of the current entry.
    Color color() const;
    Color colorAt(int index) const;
    // Selects the entry of that colour from code, raising no change event; a colour that is not in
    // the list goes into "Custom..." where the box has it and is ignored otherwise.
    void setColor(Color color);

    // The colour "Custom..." holds; meaningful only with Style::WithCustomColor.
    Color customColor() const;

    // Builds the drop-down list at its first opening, then opens it.
    void showPopup() override;

protected:
    void initStyleOption(QStyleOptionComboBox *option) const override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Each change of the current entry by the user, by mouse or by key, and a colour stored from
    // the colour dialog.
    void changed();

private:
    void setCustomColor(Color color);
    void pickCustomColor();
    void preparePopup();
    // Puts the current colour into the accessible description.
    void describeColor();
    int customIndex() const { return m_style == Style::WithCustomColor ? 0 : -1; }

    Style m_style;
    bool m_quiet = false;
    bool m_popupPrepared = false;
};

} // namespace kelvara
