#include "app/tform2.h"

#include "base/error.h"
#include "periods/frequency.h"
#include "periods/mymasktoreal.h"
#include "widgets/designscale.h"
#include "widgets/errorreport.h"
#include "widgets/maskedit.h"
#include "widgets/stockglyphs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kelvara {

namespace {

QString fieldText(std::string_view latin1)
{
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}

// A rectangle of the design in this screen's logical pixels, as the main window scales its own.
QRect scaled(int left, int top, int width, int height)
{
    return QRect(designScaled(left), designScaled(top), designScaled(width), designScaled(height));
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

MaskEdit *makePeriodField(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *field = new MaskEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEditMask(QStringLiteral("00.0000;1;_"));
    field->setMaskedText(text);
    field->setGeometry(scaled(8, top, 151, 21));
    return field;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->move(designScaled(8), designScaled(top));
    label->adjustSize();
    return label;
}

} // namespace

TForm2::TForm2(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Changing values"));
    // The owner's font and colours, as a window of its own does not take them by itself.
    setAttribute(Qt::WA_WindowPropagation);
    setFixedSize(designScaled(169), designScaled(222));
    // The designed place on the screen; moving it here also keeps the dialog from being centred on
    // its owner when shown.
    move(503, 188);
}

void TForm2::setVisible(bool visible)
{
    if (visible)
        createControls();
    QDialog::setVisible(visible);
}

void TForm2::createControls()
{
    if (m_controlsCreated)
        return;
    m_controlsCreated = true;

    QPushButton *ok = BitBtn1.m_widget = makeButton(this, "BitBtn1", QStringLiteral("OK"), scaled(8, 192, 73, 25));
    ok->setIcon(checkGlyph());
    ok->setDefault(true);
    QPushButton *cancel = BitBtn2.m_widget = makeButton(this, "BitBtn2", QStringLiteral("Cancel"),
                                                        scaled(88, 192, 73, 25));
    cancel->setIcon(crossGlyph());
    MaskEdit1.m_widget = makePeriodField(this, "MaskEdit1", fieldText(DefaultPhysicalPeriodText), 24);
    MaskEdit2.m_widget = makePeriodField(this, "MaskEdit2", fieldText(DefaultEmotionalPeriodText), 72);
    MaskEdit3.m_widget = makePeriodField(this, "MaskEdit3", fieldText(DefaultIntellectualPeriodText), 120);
    QPushButton *defaults = Button1.m_widget = makeButton(this, "Button1", QStringLiteral("Use default values"),
                                                          scaled(8, 152, 153, 25));
    Label2.m_widget = makeLabel(this, "Label2", QStringLiteral("Emotional activity period"), 56);
    Label3.m_widget = makeLabel(this, "Label3", QStringLiteral("Intellectual activity period"), 104);
    Label1.m_widget = makeLabel(this, "Label1", QStringLiteral("Physical activity period"), 8);

    // Each field is named by the label above it for assistive technology.
    Label1->setBuddy(MaskEdit1);
    Label2->setBuddy(MaskEdit2);
    Label3->setBuddy(MaskEdit3);

    setTabOrder(ok, cancel);
    setTabOrder(cancel, MaskEdit1);
    setTabOrder(MaskEdit1, MaskEdit2);
    setTabOrder(MaskEdit2, MaskEdit3);
    setTabOrder(MaskEdit3, defaults);
    ok->setFocus();

    for (QPushButton *button : {ok, cancel, defaults})
        button->installEventFilter(this);

    connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
    connect(cancel, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
    connect(defaults, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

bool TForm2::execModal()
{
    return exec() == QDialog::Accepted;
}

void TForm2::Button1Click(QObject *)
{
    MaskEdit1->setMaskedText(fieldText(DefaultPhysicalPeriodText));
    MaskEdit2->setMaskedText(fieldText(DefaultEmotionalPeriodText));
    MaskEdit3->setMaskedText(fieldText(DefaultIntellectualPeriodText));
}

void TForm2::BitBtn1Click(QObject *)
{
    try {
        m_periodSet.PhysicalPeriod = mymasktoreal(MaskEdit1->maskedText().toStdString());
        m_periodSet.EmotionalPeriod = mymasktoreal(MaskEdit2->maskedText().toStdString());
        m_periodSet.IntellectualPeriod = mymasktoreal(MaskEdit3->maskedText().toStdString());
    } catch (const Error &) {
        // The periods read so far keep their new values; nobody reads them before a full OK.
        showPlainMessage(QString::fromUtf8(messages::WrongInput));
        return;
    }
    accept();
}

void TForm2::BitBtn2Click(QObject *)
{
    reject();
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Esc reaches the dialog unless an edited field took it; it presses Cancel, which runs its
    // handler, rather than rejecting directly.
    if (event->matches(QKeySequence::Cancel)) {
        BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // Enter presses a focused button only without Shift, Ctrl or Alt, as it does from the fields.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelvara
