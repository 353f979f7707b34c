#pragma once

#include "periods/periodset.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvara {

class MaskEdit;

class TForm2;

// A control of the period dialog by its designer name. The dialog builds all its controls together
// the first time one of them is reached or the dialog is shown, so that a dialog never opened costs
// nothing at start-up.
template <class Widget> class DialogControl
{
public:
    explicit DialogControl(TForm2 *dialog)
        : m_dialog(dialog)
    {
    }
    DialogControl(const DialogControl &) = delete;
    DialogControl &operator=(const DialogControl &) = delete;

    Widget *get() const;
    Widget *operator->() const { return get(); }
    operator Widget *() const { return get(); }

private:
    friend class TForm2;
    TForm2 *m_dialog;
    Widget *m_widget = nullptr;
};

// The period dialog "Changing values": edits the three cycle periods as
// "WW.FFFF" texts. It is created once, owned by the main window and only hidden between openings,
// so its place, its field texts and its focus carry over from one opening to the next.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *owner = nullptr);

    // Shows the dialog modally; true when it closed with OK, after which periodSet() holds the
    // three periods read from the fields.
    bool execModal();
    const PeriodSet &periodSet() const { return m_periodSet; }

    DialogControl<QPushButton> BitBtn1{this}; // OK, the default button
    DialogControl<QPushButton> BitBtn2{this}; // Cancel, pressed by Esc
    DialogControl<MaskEdit> MaskEdit1{this};  // physical period
    DialogControl<MaskEdit> MaskEdit2{this};  // emotional period
    DialogControl<MaskEdit> MaskEdit3{this};  // intellectual period
    DialogControl<QPushButton> Button1{this}; // "Use default values"
    DialogControl<QLabel> Label2{this};
    DialogControl<QLabel> Label3{this};
    DialogControl<QLabel> Label1{this};

    void Button1Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);
    void BitBtn2Click(QObject *Sender);

    // Shown for the first time, the dialog builds its controls.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class Widget> friend class DialogControl;

    // Builds the controls once; later calls do nothing.
    void createControls();

    PeriodSet m_periodSet;
    bool m_controlsCreated = false;
};

template <class Widget> Widget *DialogControl<Widget>::get() const
{
    m_dialog->createControls();
    return m_widget;
}

} // namespace kelvara
