// Every window the program opens carries, as the window system shows it, exactly the title the
// program gives it: Qt must add nothing (Qt for Windows appends the application's display name to
// any title that differs from it).
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/colorbox.h"
#include "widgets/errorreport.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kelvara;

namespace {

// The title the window system holds for a shown window: the window text on Windows, the
// _NET_WM_NAME property on X11 (read by xprop, which shares nothing with Qt).
QString shownTitle(QWidget *window)
{
#ifdef _WIN32
    wchar_t text[256] = {};
    GetWindowTextW(reinterpret_cast<HWND>(window->winId()), text, 256);
    return QString::fromWCharArray(text);
#else
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype quote = out.indexOf(QLatin1Char('"'));
    return quote < 0 ? out : out.mid(quote + 1).chopped(1);
#endif
}

// Runs `open`, which shows a modal window, and reads that window's title once it is up.
QString titleOfModal(const std::function<void()> &open)
{
    QString title = QStringLiteral("(no modal window)");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !QTest::qWaitForWindowExposed(modal))
            return;
        poll.stop();
        title = shownTitle(modal);
        modal->close();
    });
    poll.start(20);
    open();
    return title;
}

} // namespace

class TestWindowTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWindowShowsItsOwnTitle();
};

void TestWindowTitles::initTestCase()
{
    // As the program starts: the title is the application's, for the message boxes.
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
}

void TestWindowTitles::everyWindowShowsItsOwnTitle()
{
    const QString title = QString::fromLatin1(ProgramTitle);
    TForm1 form(std::make_unique<MemoryRegistry>());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(shownTitle(&form), title);

    QCOMPARE(titleOfModal([&] { form.Button1->click(); }), QStringLiteral("Changing values"));
    QCOMPARE(titleOfModal([] { showErrorReport(QStringLiteral("Division by zero")); }), title);
    QCOMPARE(titleOfModal([] { showPlainMessage(QStringLiteral("Wrong input. Please check numbers")); }), title);

    // "Custom..." in the summary colour box opens the colour dialog on Enter.
    form.ColorBox5->setFocus();
    form.ColorBox5->setCurrentIndex(0);
    QCOMPARE(titleOfModal([&] { QTest::keyClick(form.ColorBox5, Qt::Key_Return); }), QStringLiteral("Select Color"));
}

KELVARA_QTEST_MAIN(TestWindowTitles)
#include "tst_windowtitles.moc"
