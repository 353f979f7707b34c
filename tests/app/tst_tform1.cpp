/*
 * Checks the main window on an in-memory registry: its looks and start values, what makes it
 * redraw the chart, and how it closes. Before each test function or data row a new form is built
 * on an empty registry, and afterwards both are destroyed, so no settings pass from one test to
 * the next. Redraws are counted through the form's redrawn signal and close queries through the
 * registry's write counter, so the tests see effects rather than calls. Tests that send keys or
 * move the focus first make the window active. A test that closes the window leaves a posted end
 * of the event loop behind, which has to be used up before the next test runs.
 */
#include "app/tform1.h"
#include "app/tform2.h"
#include "base/error.h"
#include "memoryregistry.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/qtestmain.h"
#include "widgets/colorbox.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/statusbar.h"
#include "widgets/trackbar.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace kelvara;

class TestTForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationTitle(QString::fromLatin1(ProgramTitle)); }
    // Runs before every test function and every data row. The form takes ownership of the
    // registry, so the raw pointer has to be taken before the move.
    void init()
    {
        auto registry = std::make_unique<MemoryRegistry>();
        m_registry = registry.get();
        m_form = std::make_unique<TForm1>(std::move(registry));
    }
    void cleanup();

    void window();
    void controlsInPlace_data();
    void controlsInPlace();
    void initialValues();
    void accessibleNames();
    void tabOrder();
    void startUpDrawsTheChart();

    void whatDraws_data();
    void whatDraws();
    void enterAndEscDoNothing();
    void failingRedrawIsReportedAndTheWindowGoesOn();

    void quitAsksTheCloseQueryOnceAndEndsTheLoop();
    void closeAsksTheCloseQueryOnce();
    void sessionEndAsksTheCloseQuery();
    void maximisingMovesOnlyTheStatusBar();

private:
    // Shows the window and waits until it is active, which focus changes and access keys depend
    // on. A failed wait marks the test as failed but returns only from this helper; the calling
    // test runs on.
    void showActive();
    // How often the close query ran: each save writes "tf" first.
    int closeQueries() const { return m_registry->writes["tf"]; }

    // Owned by m_form: valid from init() until cleanup() resets the form, and dangling from then
    // until the next init().
    MemoryRegistry *m_registry = nullptr;
    std::unique_ptr<TForm1> m_form;
};

void TestTForm1::cleanup()
{
    // A window that closed has posted the end of the event loop; let it land in a loop of its
    // own so that the next test's message boxes still run.
    if (m_form->terminating()) {
        // The timer ends the loop even when a test has already used up the window's own posted
        // end, as the Quit test does by running exec() itself. Without it exec() could wait for
        // ever.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
    m_form.reset();
}

void TestTForm1::showActive()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestTForm1::window()
{
    TForm1 &form = *m_form;
    // The global pointer has to name the window that init() has just made.
    QCOMPARE(Form1, &form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Kelvara by Quorvex v") + QLatin1String(ProgramVersion));
    QCOMPARE(form.size(), QSize(934, 637));
    // Minimum and maximum equal to the size make the border fixed;
    // maximisingMovesOnlyTheStatusBar() shows when these limits are lifted.
    QCOMPARE(form.minimumSize(), QSize(934, 637));
    QCOMPARE(form.maximumSize(), QSize(934, 637));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    // QFontInfo reports the font really in use, not the one asked for, so a silent substitute for
    // a font that did not load fails here.
    const QFontInfo font(form.font());
    QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(QFontInfo(form.Button2->font()).family(), QStringLiteral("Liberation Sans"));
    // The status bar keeps the application's font instead of taking the form's.
    QCOMPARE(form.StatusBar1->font(), QApplication::font());

    // The pictures compiled into the program are those of the icon files, pixel for pixel.
    const QIcon icon = form.windowIcon();
    for (int size : {16, 32, 48}) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage picture(QStringLiteral(KELVARA_ICON_DIR "/kelvara-%1.png").arg(size));
        QVERIFY(!picture.isNull());
        // The file's picture takes the same trip through QPixmap as the icon, so both images end
        // in the same format and only a difference in pixels can fail the comparison.
        QCOMPARE(icon.pixmap(size).toImage(), QPixmap::fromImage(picture).toImage());
    }
}

void TestTForm1::controlsInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The name serves twice: as the row's label and as the object name by which controlsInPlace()
    // finds the widget. The numbers are left, top, width and height inside the form.
    const auto row = [](const char *name, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h);
    };
    row("DateTimePicker1", 0, 24, 81, 21);
    row("DateTimePicker2", 88, 24, 81, 21);
    row("ScrollBar1", 176, 24, 457, 25);
    row("Image1", 32, 56, 745, 513);
    row("TrackBar1", 0, 232, 33, 161);
    row("TrackBar2", 328, 576, 161, 33);
    row("Button1", 784, 16, 145, 25);
    row("ColorBox4", 784, 80, 145, 22);
    row("ColorBox1", 784, 136, 145, 22);
    row("ColorBox2", 784, 192, 145, 22);
    row("ColorBox3", 784, 248, 145, 22);
    row("ColorBox5", 784, 304, 145, 22);
    row("Button2", 784, 344, 145, 25);
    row("BitBtn1", 784, 376, 145, 25);
    // The bar lies on the lower edge over the full width: 618 + 19 = 637, the form's height.
    row("StatusBar1", 0, 618, 934, 19);
    // Labels sit at their place, sized to their text.
    row("Label4", 8, 8, 0, 0);
    // The zero sizes of the label rows are never compared; only the position is used.
    row("Label5", 88, 8, 0, 0);
    row("Label7", 640, 32, 0, 0);
    row("Label6", 784, 56, 0, 0);
    row("Label1", 784, 112, 0, 0);
    row("Label2", 784, 168, 0, 0);
    row("Label3", 784, 224, 0, 0);
    row("Label8", 784, 280, 0, 0);
}

void TestTForm1::controlsInPlace()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    m_form->show(); // the status bar takes its place at the first layout
    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    // findChild() also searches nested widgets. The parent check makes sure that the geometry is
    // measured from the form's own corner.
    QCOMPARE(widget->parentWidget(), m_form.get());
    if (qobject_cast<QLabel *>(widget)) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        // A label's size depends on the font's metrics, so it is held against its own size hint
        // and not against fixed numbers.
        QCOMPARE(widget->size(), widget->sizeHint());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

void TestTForm1::initialValues()
{
    TForm1 &form = *m_form;
    QCOMPARE(form.Label4->text(), QStringLiteral("Start date"));
    QCOMPARE(form.Label5->text(), QStringLiteral("Current date"));
    QCOMPARE(form.Label7->text(), QStringLiteral("Current date"));
    QCOMPARE(form.Label6->text(), QStringLiteral("Background color"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Physical biorythm color"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Emotional biorythm color"));
    QCOMPARE(form.Label3->text(), QStringLiteral("Intellectual biorythm color"));
    QCOMPARE(form.Label8->text(), QStringLiteral("Summary biorythm color"));
    QCOMPARE(form.Button1->text(), QStringLiteral("Change period values"));
    QCOMPARE(form.Button2->text(), QStringLiteral("&Apply and redraw"));
    QCOMPARE(form.BitBtn1->text(), QStringLiteral("Quit"));
    QVERIFY(!form.BitBtn1->icon().isNull());

    QCOMPARE(form.ColorBox1->currentText(), QStringLiteral("Yellow"));
    QCOMPARE(form.ColorBox2->currentText(), QStringLiteral("Red"));
    QCOMPARE(form.ColorBox3->currentText(), QStringLiteral("Lime"));
    QCOMPARE(form.ColorBox4->currentText(), QStringLiteral("Black"));
    QCOMPARE(form.ColorBox5->currentText(), QStringLiteral("White"));
    for (ColorBox *box : {form.ColorBox1, form.ColorBox2, form.ColorBox3, form.ColorBox4})
        QCOMPARE(box->style(), ColorBox::Style::StandardColors);
    QCOMPARE(form.ColorBox5->style(), ColorBox::Style::WithCustomColor);
    QCOMPARE(form.ColorBox5->customColor(), colors::Black);

    QCOMPARE(form.TrackBar1->orientation(), Qt::Vertical);
    QCOMPARE(form.TrackBar1->value(), 22);
    QCOMPARE(form.TrackBar2->orientation(), Qt::Horizontal);
    QCOMPARE(form.TrackBar2->value(), 2);
    QCOMPARE(form.ScrollBar1->value(), 0);
    QCOMPARE(form.ScrollBar1->minimum(), -100);
    QCOMPARE(form.ScrollBar1->maximum(), 100);
    QVERIFY(form.ScrollBar1->toolTip().isEmpty());
    QVERIFY(form.Image1->toolTip().isEmpty());

    QCOMPARE(form.StatusBar1->panelText(0), QString());
    QCOMPARE(form.StatusBar1->panelText(1), QString());
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at"));

    QCOMPARE(form.Redraw->text(), QStringLiteral("Redraw"));
    // The action belongs to the list but has no shortcut and is attached to no widget, so it runs
    // only when code triggers it, as the "Redraw action" row of whatDraws() does.
    QCOMPARE(form.Redraw->parent(), form.ActionList1);
    QVERIFY(form.Redraw->shortcut().isEmpty());
    QVERIFY(form.Redraw->associatedObjects().isEmpty());
    // No button may answer Enter in place of the focused control; enterAndEscDoNothing() tries
    // this with real key presses.
    for (QPushButton *button : {form.Button1, form.Button2, form.BitBtn1})
        QVERIFY(!button->isDefault() && !button->autoDefault());
}

void TestTForm1::accessibleNames()
{
    TForm1 &form = *m_form;
    QCOMPARE(form.DateTimePicker1->accessibleName(), QStringLiteral("Start date"));
    QCOMPARE(form.DateTimePicker2->accessibleName(), QStringLiteral("Current date"));
    QCOMPARE(form.ColorBox4->accessibleName(), QStringLiteral("Background color"));
    QCOMPARE(form.ColorBox1->accessibleName(), QStringLiteral("Physical biorythm color"));
    QCOMPARE(form.ColorBox2->accessibleName(), QStringLiteral("Emotional biorythm color"));
    QCOMPARE(form.ColorBox3->accessibleName(), QStringLiteral("Intellectual biorythm color"));
    QCOMPARE(form.ColorBox5->accessibleName(), QStringLiteral("Summary biorythm color"));
    for (QWidget *input : std::initializer_list<QWidget *>{form.TrackBar1, form.TrackBar2, form.ScrollBar1,
                                                           form.Button1, form.Button2, form.BitBtn1})
        QVERIFY2(!input->accessibleName().isEmpty(), qPrintable(input->objectName()));
    // Labels and panels read out what they show: no fixed name over their text.
    for (QLabel *label : {form.Label7, form.StatusBar1->panel(2)})
        QVERIFY(label->accessibleName().isEmpty());
}

void TestTForm1::tabOrder()
{
    showActive();
    TForm1 &form = *m_form;
    // The first picker stands at the end again to prove that the order is a ring: 13 controls, 13
    // presses of Tab, and the focus is back where it began.
    const QList<QWidget *> expected = {form.DateTimePicker1, form.DateTimePicker2, form.ColorBox1,  form.ColorBox2,
                                       form.ColorBox3,       form.Button2,         form.ColorBox4,  form.BitBtn1,
                                       form.TrackBar1,       form.TrackBar2,       form.ScrollBar1, form.ColorBox5,
                                       form.Button1,         form.DateTimePicker1};
    // The focus may sit in a control's inner editor; name the control.
    const auto focusedControl = [&form] {
        QWidget *w = QApplication::focusWidget();
        // Climbs to the form's direct child. The result is null when nothing has the focus, when
        // the form itself has it, or when it lies in another window.
        while (w && w->parentWidget() != &form)
            w = w->parentWidget();
        return w;
    };
    form.DateTimePicker1->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusedControl(), expected.first());
    for (qsizetype i = 1; i < expected.size(); ++i) {
        // The key goes to whichever widget holds the focus, inner editors included, so an editor
        // that swallowed Tab would be noticed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), expected.at(i));
    }
    for (QWidget *still : std::initializer_list<QWidget *>{form.Image1, form.StatusBar1, form.Label4})
        QVERIFY(!(still->focusPolicy() & Qt::TabFocus));
}

void TestTForm1::startUpDrawsTheChart()
{
    // The constructor reads the clock for the current date; the two times taken around it enclose
    // the value without assuming how long it ran.
    const DateTime before = nowDateTime();
    TForm1 form(std::make_unique<MemoryRegistry>()); // a first run: no settings yet
    const DateTime after = nowDateTime();

    const ChartState &state = form.chartState();
    QCOMPARE(state.PhysicalOmega, 0.2652437479947991);
    const unsigned char storedTf[] = {0xcc, 0xca, 0xc6, 0xe9, 0xc0, 0xf9, 0xd0, 0x3f};
    // QCOMPARE accepts doubles that are nearly equal; memcmp demands every bit.
    QCOMPARE(std::memcmp(&state.PhysicalOmega, storedTf, 8), 0);
    QCOMPARE(state.EmotionalOmega, SettingsStore::defaultEmotionalOmega());
    QCOMPARE(state.IntellectualOmega, SettingsStore::defaultIntellectualOmega());
    // A frequency is 6.2832 divided by the period in days: 6.2832 / 28.4261 is about 0.22104 and
    // 6.2832 / 33.1638 about 0.18946.
    QVERIFY(std::fabs(state.EmotionalOmega - 6.2832 / 28.4261) < 1e-15);
    QVERIFY(std::fabs(state.IntellectualOmega - 6.2832 / 33.1638) < 1e-15);

    QCOMPARE(form.DateTimePicker1->value(), 32257.718473125);
    QVERIFY(form.DateTimePicker2->value() >= before && form.DateTimePicker2->value() <= after);
    // The origin is the middle of the 745 x 513 chart in whole pixels: 745 / 2 = 372 and 513 / 2 =
    // 256.
    QCOMPARE(state.OriginX, 372);
    QCOMPARE(state.OriginY, 256);
    QCOMPARE(int(state.DayStep), 6);
    QCOMPARE(int(state.UnitHeight), 66);

    // Drawn before the window is first shown, and shown as drawn.
    QVERIFY(form.Image1->hasCanvas());
    const Canvas &canvas = form.Image1->canvas();
    // Canvas and widget sizes agree only at a device pixel ratio of 1; at 1.5 the same widget has
    // a canvas of 1118 x 770.
    QCOMPARE(QSize(canvas.width(), canvas.height()), QSize(745, 513));
    QCOMPARE(canvas.pixel(371, 100), colors::White); // the vertical axis beside the grey centre line
    // Grabbing renders the widget as on the screen. The conversion to RGB32 puts both images in
    // one format, so that scaling or an offset in the painting shows up as a difference.
    const QImage shown = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, form.Image1->image());
}

// Each row holds an action and the number of redrawn signals it must cause, so both a missing
// redraw and a superfluous one fail.
void TestTForm1::whatDraws_data()
{
    using Action = std::function<void(TForm1 &)>;
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("redraws");

    // Rows are built before init() has made a form, so a control is named by a pointer to member
    // and looked up in the form only when the action runs.
    const auto key = [](auto control, Qt::Key k) {
        return Action([control, k](TForm1 &form) { QTest::keyClick(form.*control, k); });
    };
    QTest::newRow("start date, a day later") << key(&TForm1::DateTimePicker1, Qt::Key_Up) << 1;
    QTest::newRow("current date, a day earlier") << key(&TForm1::DateTimePicker2, Qt::Key_Down) << 1;
    QTest::newRow("physical colour") << key(&TForm1::ColorBox1, Qt::Key_Down) << 1;
    QTest::newRow("emotional colour") << key(&TForm1::ColorBox2, Qt::Key_Down) << 1;
    QTest::newRow("intellectual colour") << key(&TForm1::ColorBox3, Qt::Key_Down) << 1;
    QTest::newRow("background colour") << key(&TForm1::ColorBox4, Qt::Key_Down) << 1;
    // Choosing the summary colour does not redraw, unlike the other four colours.
    QTest::newRow("summary colour") << key(&TForm1::ColorBox5, Qt::Key_Up) << 0;
    // A key on a track bar draws once for the changed value and once for the end of the movement.
    // At the end of the range the value stays and only the second remains; a value set from code
    // gives only the first.
    QTest::newRow("unit height key: step and end") << key(&TForm1::TrackBar1, Qt::Key_Up) << 2;
    QTest::newRow("day width key at its end: end only") << key(&TForm1::TrackBar2, Qt::Key_Left) << 1;
    QTest::newRow("day width from code") << Action([](TForm1 &form) { form.TrackBar2->setValue(5); }) << 1;
    QTest::newRow("day offset step") << key(&TForm1::ScrollBar1, Qt::Key_Right) << 1;
    // The move to 100 is the one redraw that whatDraws() counts. The inner spy starts after it and
    // shows that End and Right at the maximum add nothing.
    QTest::newRow("day offset past its end") << Action([](TForm1 &form) {
        form.ScrollBar1->setValue(100);
        QSignalSpy spy(&form, &TForm1::redrawn);
        QTest::keyClick(form.ScrollBar1, Qt::Key_End);
        QTest::keyClick(form.ScrollBar1, Qt::Key_Right);
        QCOMPARE(spy.count(), 0);
    }) << 1;
    QTest::newRow("apply and redraw") << Action([](TForm1 &form) { form.Button2->click(); }) << 1;
    QTest::newRow("Alt+A") << Action([](TForm1 &form) {
        // Sent to the native window rather than to a widget, so that the key passes through Qt's
        // shortcut handling.
        QTest::keyClick(form.windowHandle(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(form.Button2->isDown()); // an access key presses the button and clicks it shortly after
        // The click comes with the release; returning earlier would let the redraws be counted
        // before it happened.
        QTRY_VERIFY(!form.Button2->isDown());
    }) << 1;
    QTest::newRow("Redraw action") << Action([](TForm1 &form) { form.Redraw->trigger(); }) << 1;
    QTest::newRow("period dialog's OK") << Action([](TForm1 &form) {
        // Queued beforehand because the click on Button1 returns only once the dialog is closed;
        // the timer fires in the dialog's own loop. The untouched period text, 23.6884, gives the
        // default frequency again, and accepting it draws nothing by itself.
        QTimer::singleShot(0, form.Form2->BitBtn1, &QPushButton::click);
        form.Button1->click();
        QCOMPARE(form.chartState().PhysicalOmega, 0.2652437479947991);
    }) << 0;
    QTest::newRow("mouse moves over the chart") << Action([](TForm1 &form) {
        // The last point lies outside the chart with the left button held, as when a drag leaves
        // the widget.
        for (QPointF at : {QPointF(0, 0), QPointF(372, 256), QPointF(-5, 600)}) {
            QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton,
                             at.x() < 0 ? Qt::LeftButton : Qt::NoButton, {});
            QApplication::sendEvent(form.Image1, &move);
        }
    }) << 0;
}

void TestTForm1::whatDraws()
{
    QFETCH(std::function<void(TForm1 &)>, action);
    QFETCH(int, redraws);
    showActive();
    // Connected after the window is shown, so the drawing at start-up is not counted.
    QSignalSpy redrawn(m_form.get(), &TForm1::redrawn);
    action(*m_form);
    QCOMPARE(redrawn.count(), redraws);
}

void TestTForm1::enterAndEscDoNothing()
{
    showActive();
    QSignalSpy redrawn(m_form.get(), &TForm1::redrawn);
    // The form itself, a colour box and a track bar stand for different key handling: none may
    // pass these keys on to something that redraws or closes.
    for (QWidget *target : std::initializer_list<QWidget *>{m_form.get(), m_form->ColorBox4, m_form->TrackBar1}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    QCOMPARE(redrawn.count(), 0);
    QCOMPARE(closeQueries(), 0);
    QVERIFY(m_form->isVisible());
}

void TestTForm1::failingRedrawIsReportedAndTheWindowGoesOn()
{
    showActive();
    // NaN makes the drawing of the emotional curve fail. Writing it straight into the chart state
    // goes round the period dialog.
    m_form->chartState().EmotionalOmega = std::nan("");
    BoxWatcher watcher;
    m_form->Button2->click();
    QCOMPARE(watcher.texts(), QStringList{QStringLiteral("Invalid floating point operation.")});

    // With the value restored, the same button draws again and the number of boxes stays at one:
    // the failure has left nothing behind.
    m_form->chartState().EmotionalOmega = SettingsStore::defaultEmotionalOmega();
    QSignalSpy redrawn(m_form.get(), &TForm1::redrawn);
    m_form->Button2->click();
    QCOMPARE(redrawn.count(), 1);
    QCOMPARE(watcher.texts().size(), 1);
}

void TestTForm1::quitAsksTheCloseQueryOnceAndEndsTheLoop()
{
    showActive();
    // Queued so that the click happens inside exec(). The exit code tells who ended the loop: 0 is
    // Quit, 1 the timer.
    QTimer::singleShot(0, m_form->BitBtn1, &QPushButton::click);
    QTimer safetyNet; // ends a loop that Quit failed to end; not a wait
    safetyNet.callOnTimeout([] { QCoreApplication::exit(1); });
    safetyNet.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(closeQueries(), 1);
    QVERIFY(m_form->terminating());
    // Closing the window on the way out asks nothing more.
    QVERIFY(m_form->close());
    // Still one: once the window is terminating, a further close succeeds without saving again.
    QCOMPARE(closeQueries(), 1);
}

void TestTForm1::closeAsksTheCloseQueryOnce()
{
    showActive();
    // No loop runs here, so the posted end stays pending until cleanup() uses it up.
    QVERIFY(m_form->close());
    QCOMPARE(closeQueries(), 1);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_form->terminating());
}

void TestTForm1::sessionEndAsksTheCloseQuery()
{
    QVERIFY(m_form->sessionEnding());
    QCOMPARE(closeQueries(), 1);

    BoxWatcher watcher;
    // "start" is the last of the four values to be written, so the query fails although the three
    // before it were stored. One failed write is enough to refuse the end of the session.
    m_registry->failingSets = {"start"};
    QVERIFY(!m_form->sessionEnding());
    QCOMPARE(watcher.texts(), QStringList{QStringLiteral("Failed to set data for 'start'")});
}

void TestTForm1::maximisingMovesOnlyTheStatusBar()
{
    m_form->show();
    QList<QPair<QWidget *, QRect>> before;
    // Direct children only, as their geometry is relative to the form. The status bar is left out
    // because it is the one that has to move.
    for (QWidget *child : m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != m_form->StatusBar1)
            before.append({child, child->geometry()});

    m_form->setWindowState(Qt::WindowMaximized);
    // Maximising lifts the fixed size; until then the resize below would be held at 934 x 637.
    QTRY_COMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    m_form->resize(1100, 900); // whatever size the desktop gives
    QCOMPARE(m_form->size(), QSize(1100, 900));
    for (const auto &[child, geometry] : before)
        QCOMPARE(child->geometry(), geometry);
    // The bar follows the new lower edge, with its top at 900 - 19 = 881, and takes the full width
    // while its height stays 19.
    QCOMPARE(m_form->StatusBar1->geometry(), QRect(0, 900 - 19, 1100, 19));

    // Back to normal, the border fixes the size again.
    m_form->setWindowState(Qt::WindowMaximized);
    m_form->setWindowState(Qt::WindowNoState);
    // The limits may return only after the state change has been processed, hence the wait.
    QTRY_COMPARE(m_form->maximumSize(), QSize(934, 637));
    QCOMPARE(m_form->minimumSize(), QSize(934, 637));
}

KELVARA_QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
