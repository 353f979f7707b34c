// The day offset and the cursor read-out as the main window shows them: the scroll bar's hint and
// Label7, the three status bar panels and the chart's tooltip.
#include "app/tform1.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/statusbar.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kelvara;

namespace {

// 1 March 2000, 18:00: a centre date with a leap day just before it.
constexpr DateTime CurrentDate = 36586.75;
const DayNumber CurrentDay = dayNumber({2000, 3, 1});

void moveMouse(ImageView *image, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, buttons, {});
    QApplication::sendEvent(image, &move);
}

QStringList readout(const TForm1 &form)
{
    return {form.StatusBar1->panelText(0), form.StatusBar1->panelText(1), form.StatusBar1->panelText(2),
            form.Image1->toolTip()};
}

} // namespace

class TestReadoutWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationTitle(QString::fromLatin1(ProgramTitle)); }
    void init();
    void cleanup() { m_form.reset(); }

    void scrollBar_data();
    void scrollBar();
    void dragFollowsDayByDay();
    void cursorReadout_data();
    void cursorReadout();
    void beforeAnyDrawing();
    void keyboardScrollLeavesThePanels();
    void dateFollowsTheLocale_data();
    void dateFollowsTheLocale();

private:
    std::unique_ptr<TForm1> m_form;
};

void TestReadoutWindow::init()
{
    m_form = std::make_unique<TForm1>(std::make_unique<MemoryRegistry>());
    m_form->DateTimePicker2->setValue(CurrentDate);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestReadoutWindow::scrollBar_data()
{
    QTest::addColumn<int>("from");        // set from code before the keys
    QTest::addColumn<QList<int>>("keys"); // pressed on the scroll bar
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("redraws");

    using Keys = QList<int>;
    const QString current = QStringLiteral("Current date");
    QTest::newRow("arrow right") << 0 << Keys{Qt::Key_Right} << 1 << "1"
                                 << "1 days after current date" << 1;
    QTest::newRow("arrow left") << 0 << Keys{Qt::Key_Left} << -1 << "-1"
                                << "1 days before current date" << 1;
    QTest::newRow("page down") << 0 << Keys{Qt::Key_PageDown} << 5 << "5"
                               << "5 days after current date" << 1;
    QTest::newRow("page down, page up") << 0 << Keys{Qt::Key_PageDown, Qt::Key_PageUp} << 0 << "0" << current << 2;
    QTest::newRow("End") << 0 << Keys{Qt::Key_End} << 100 << "100"
                         << "100 days after current date" << 1;
    QTest::newRow("Home") << 0 << Keys{Qt::Key_Home} << -100 << "-100"
                          << "100 days before current date" << 1;
    QTest::newRow("from 99, past the right end")
        << 99 << Keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_PageDown} << 100 << "100"
        << "100 days after current date" << 1;
    QTest::newRow("past the right end") << 100 << Keys{Qt::Key_Right, Qt::Key_PageDown, Qt::Key_End} << 100 << "100"
                                        << "100 days after current date" << 0;
    QTest::newRow("past the left end") << -100 << Keys{Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Home} << -100 << "-100"
                                       << "100 days before current date" << 0;
}

// Every real change runs the hint, the label and one redraw at the new position; a step that
// changes nothing runs nothing.
void TestReadoutWindow::scrollBar()
{
    QFETCH(int, from);
    QFETCH(QList<int>, keys);
    QFETCH(int, position);
    QFETCH(QString, hint);
    QFETCH(QString, label);
    QFETCH(int, redraws);

    TForm1 &form = *m_form;
    form.ScrollBar1->setValue(from);
    const QImage before = form.Image1->image().copy();
    QSignalSpy redrawn(&form, &TForm1::redrawn);
    for (int key : keys)
        QTest::keyClick(form.ScrollBar1, Qt::Key(key));

    QCOMPARE(form.ScrollBar1->value(), position);
    QCOMPARE(form.ScrollBar1->toolTip(), hint);
    QCOMPARE(form.Label7->text(), label);
    QCOMPARE(form.Label7->size(), form.Label7->sizeHint());
    QCOMPARE(redrawn.count(), redraws);
    QCOMPARE(form.chartState().ShiftPixels, position * 6);
    if (redraws == 0)
        QCOMPARE(form.Image1->image(), before);
}

// Dragging the thumb moves the chart one day at a time, and the release draws nothing more.
void TestReadoutWindow::dragFollowsDayByDay()
{
    TForm1 &form = *m_form;
    QWindow *window = form.windowHandle();
    QList<int> drawnAt;
    connect(&form, &TForm1::redrawn, this, [&] {
        QCOMPARE(form.chartState().ShiftPixels, form.ScrollBar1->value() * 6);
        drawnAt.append(form.ScrollBar1->value());
    });

    const QPoint thumb = form.ScrollBar1->geometry().center(); // the thumb stands in the middle at 0
    QTest::mousePress(window, Qt::LeftButton, {}, thumb);
    for (int dx = 1; dx <= 20; ++dx)
        QTest::mouseMove(window, thumb + QPoint(dx, 0));
    const int reached = form.ScrollBar1->value();
    QTest::mouseRelease(window, Qt::LeftButton, {}, thumb + QPoint(20, 0));

    QVERIFY(reached >= 5);
    QList<int> dayByDay;
    for (int day = 1; day <= reached; ++day)
        dayByDay.append(day);
    QCOMPARE(drawnAt, dayByDay);
    QCOMPARE(form.ScrollBar1->value(), reached);
    QCOMPARE(form.ScrollBar1->toolTip(), QString::number(reached));
}

void TestReadoutWindow::cursorReadout_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("at"); // in the image; the centre column is x 372
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<QString>("distance"); // panel 1 and the tooltip
    QTest::addColumn<int>("days");         // the date's distance from the current date

    // DayStep 6 with the day width slider at its start.
    const auto row = [](const char *name, int dx, const char *distance, int days) {
        QTest::newRow(name) << 0 << QPoint(372 + dx, 100) << Qt::MouseButtons() << distance << days;
    };
    row("centre column", 0, "0 days before", 0);
    row("dx 5", 5, "0 days after", 0);
    row("dx 6", 6, "1 days after", 1);
    row("dx -1", -1, "0 days before", -1);
    row("dx -6", -6, "1 days before", -2);
    row("dx -11", -11, "1 days before", -2);
    row("dx -12", -12, "2 days before", -3);
    QTest::newRow("scroll 10, dx 12") << 10 << QPoint(384, 100) << Qt::MouseButtons() << "2 days after" << 12;
    QTest::newRow("scroll -100, dx -12") << -100 << QPoint(360, 100) << Qt::MouseButtons() << "2 days before" << -103;
    QTest::newRow("top-left pixel") << 0 << QPoint(0, 0) << Qt::MouseButtons() << "62 days before" << -63;
    QTest::newRow("bottom-right pixel") << 0 << QPoint(744, 512) << Qt::MouseButtons() << "62 days after" << 62;
    QTest::newRow("dragged off to the left")
        << 0 << QPoint(-30, -4) << Qt::MouseButtons(Qt::LeftButton) << "67 days before" << -68;
}

// The panels are written from the move alone; the date is printed as a date picker prints it.
void TestReadoutWindow::cursorReadout()
{
    QFETCH(int, scroll);
    QFETCH(QPoint, at);
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(QString, distance);
    QFETCH(int, days);

    TForm1 &form = *m_form;
    form.ScrollBar1->setValue(scroll);
    QCOMPARE(int(form.chartState().DayStep), 6);
    moveMouse(form.Image1, at, buttons);

    DatePicker expectedDate;
    expectedDate.setValue(toDateTime(TimeStamp{0, CurrentDay + days}));
    QCOMPARE(readout(form), (QStringList{QStringLiteral("%1,%2").arg(at.x()).arg(at.y()), distance,
                                         QStringLiteral("Mouse cursor at ") + expectedDate.text(), distance}));
}

// No drawing has set the day width yet: the position shows, the rest waits for a drawing.
void TestReadoutWindow::beforeAnyDrawing()
{
    TForm1 &form = *m_form;
    form.chartState().DayStep = 0;
    moveMouse(form.Image1, QPoint(10, 20));
    QCOMPARE(readout(form),
             (QStringList{QStringLiteral("10,20"), QString(), QStringLiteral("Mouse cursor at"), QString()}));
}

void TestReadoutWindow::keyboardScrollLeavesThePanels()
{
    TForm1 &form = *m_form;
    moveMouse(form.Image1, QPoint(384, 100));
    const QStringList shown = readout(form);
    QSignalSpy redrawn(&form, &TForm1::redrawn);
    form.ScrollBar1->setFocus();
    QTest::keyClick(form.ScrollBar1, Qt::Key_Right);
    QTest::keyClick(form.ScrollBar1, Qt::Key_PageDown);
    QCOMPARE(redrawn.count(), 2);
    QCOMPARE(form.Label7->text(), QStringLiteral("6 days after current date"));
    QCOMPARE(readout(form), shown);

    // The next move reads the new position.
    moveMouse(form.Image1, QPoint(384, 100));
    DatePicker expectedDate;
    expectedDate.setValue(toDateTime(TimeStamp{0, CurrentDay + 8}));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at ") + expectedDate.text());
}

void TestReadoutWindow::dateFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("centre");   // the current date, under the centre column
    QTest::addColumn<QString>("leftOfIt"); // one pixel to its left: the day before
    QTest::newRow("de_DE") << "de_DE"
                           << "01.03.2000"
                           << "29.02.2000";
    QTest::newRow("en_US") << "en_US"
                           << "3/1/2000"
                           << "2/29/2000";
    QTest::newRow("en_GB") << "en_GB"
                           << "01/03/2000"
                           << "29/02/2000";
}

// The user's short date format, with the year in four digits as the date pickers show it.
void TestReadoutWindow::dateFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, centre);
    QFETCH(QString, leftOfIt);

    struct RestoreLocale
    {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    QLocale::setDefault(QLocale(locale));
    TForm1 form(std::make_unique<MemoryRegistry>());
    form.DateTimePicker2->setValue(CurrentDate);

    moveMouse(form.Image1, QPoint(372, 100));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at ") + centre);
    QCOMPARE(form.DateTimePicker2->text(), centre);
    moveMouse(form.Image1, QPoint(371, 100));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at ") + leftOfIt);
}

KELVARA_QTEST_MAIN(TestReadoutWindow)
#include "tst_readoutwindow.moc"
