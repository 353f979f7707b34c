#pragma once

#include "periods/periodset.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvara {

class MaskEdit;

// The period dialog "Changing values" (module Additional): edits the three cycle periods as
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

    QPushButton *BitBtn1; // OK, the default button
    QPushButton *BitBtn2; // Cancel, pressed by Esc
    MaskEdit *MaskEdit1;  // physical period
    MaskEdit *MaskEdit2;  // emotional period
    MaskEdit *MaskEdit3;  // intellectual period
    QPushButton *Button1; // "Use default values"
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label1;

    void Button1Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);
    void BitBtn2Click(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PeriodSet m_periodSet;
};

} // namespace kelvara
