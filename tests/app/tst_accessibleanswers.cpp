// Every accessible object of the program's windows (the main window, the period dialog, the message
// boxes and the colour dialog), asked every question a screen reader or another client can ask, with
// offsets, points and values inside and outside their ranges. A client asks from outside, and the
// program answers in its one event loop thread: an answer that never comes (Qt's own word search at
// the end of a text loops for ever) leaves the window dead. A watchdog thread ends the test, naming
// the object and the question, when any one answer takes far longer than this build takes to answer
// every question of the main window itself, measured as the test starts: an unoptimised build, a
// sanitizer or Wine slows both alike.
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "tests/support/textpiece.h"
#include "widgets/colorbox.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/maskedit.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

using namespace kelvara;

namespace {

// Ends the program with a failure when a question started with ask() has had no answer within the
// limit. The question's own thread may be stuck for good, so this one reports and exits.
class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;

    // The thread starts here and runs watch() at once, so the mutex, the condition variable and
    // the flags must already exist; they do because m_thread is declared after them.
    Watchdog()
        : m_thread([this] { watch(); })
    {
    }
    // Sets the flag under the mutex, so that watch() cannot test it, miss the notification and
    // then sleep without end. The join must come before the members go, since the thread still
    // uses them until it returns.
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Notes what is asked and when, arms the watcher, then runs the answer on the caller's own
    // thread and hands back its result, which may be void. Questions must not nest: an inner one
    // would replace the text and start time of the outer one, and its end would disarm both.
    template <class Question> auto ask(const QString &object, const QString &question, Question &&answer)
    {
        {
            const std::lock_guard lock(m_mutex);
            // The whole message is made before the question is put, because a stuck thread could
            // not make it later. It is kept as bytes in a member, so the watcher can pass its
            // constData() straight on.
            m_question = QStringLiteral("no answer within %1 ms from %2 to %3")
                             .arg(std::chrono::duration_cast<std::chrono::milliseconds>(m_limit).count())
                             .arg(object, question)
                             .toLocal8Bit();
            m_since = Clock::now();
            m_asking = true;
        }
        // With no question open the watcher sleeps without a deadline, so it has to be woken to
        // begin timing this one.
        m_wake.notify_all();
        ++m_asked;
        // Disarms the watcher when ask() is left, after the answer's result has been made, and
        // also if the answer throws. It does not wake the watcher, which finds m_asking false at
        // its next wake-up and goes back to sleep.
        struct Done
        {
            Watchdog *watchdog;
            ~Done()
            {
                const std::lock_guard lock(watchdog->m_mutex);
                watchdog->m_asking = false;
            }
        } done{this};
        return answer();
    }

    long asked() const { return m_asked; }

    // Wakes nobody: a new limit counts from the next time watch() works out a deadline, so it is
    // set between questions.
    void setLimit(Clock::duration limit)
    {
        const std::lock_guard lock(m_mutex);
        m_limit = limit;
    }

private:
    // Holds the mutex except while it waits, so flags, start time, limit and message are read as
    // one consistent set. Each wake-up, whether by a notification, a timeout or for no reason,
    // goes back to the top and checks everything afresh.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!m_asking) {
                m_wake.wait(lock);
                continue;
            }
            // Worked out anew in each round, because the question may have changed during the
            // sleep. With a limit of 1000 ms, a question begun at 0 ms and a next one begun at 900
            // ms, a wake-up at 1000 ms gives a new deadline of 1900 ms and no failure.
            const Clock::time_point deadline = m_since + m_limit;
            if (Clock::now() >= deadline) {
                // Through Qt Test's own log, which is a file under Wine; the test's thread is busy
                // for good and writes nothing more.
                QTest::qFail(m_question.constData(), __FILE__, __LINE__);
                // _Exit() flushes no stdio buffers, so the failure just logged could be lost
                // without this. A normal exit would run static destructors while the stuck thread
                // still uses the program's objects.
                std::fflush(nullptr);
                std::_Exit(EXIT_FAILURE);
            }
            // Gives up the mutex while it sleeps; otherwise the asking thread could not take it to
            // mark its question as answered.
            m_wake.wait_until(lock, deadline);
        }
    }

    // Guards the stop and asking flags, the start time, the limit and the message. m_asked is left
    // out because the watcher does not touch it.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_asking = false;
    Clock::time_point m_since;
    // Until the build is measured, only what surely is a hang.
    Clock::duration m_limit = std::chrono::seconds(60);
    QByteArray m_question;
    long m_asked = 0;
    // Must stay the last member: members are initialised in the order of their declaration, and
    // the thread reads the others as soon as it starts.
    std::thread m_thread;
};

const QAccessible::TextBoundaryType boundaryTypes[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
};

const QAccessible::Text textKinds[] = {
    QAccessible::Name,        QAccessible::Description,      QAccessible::Value,    QAccessible::Help,
    QAccessible::Accelerator, QAccessible::DebugDescription, QAccessible::UserText,
};

// Points of a rectangle's inside and around it, and far away.
QList<QPoint> pointsInAndAround(const QRect &rect)
{
    // QRect's bottomRight() is the last pixel inside, so one step further is just outside: a 10 by
    // 10 rectangle at (0, 0) gives (9, 9) and then (10, 10). The last point joins the largest int
    // as x with the smallest as y, the extremes for any arithmetic on coordinates.
    return {rect.center(),
            rect.topLeft(),
            rect.bottomRight(),
            rect.topLeft() - QPoint(1, 1),
            rect.bottomRight() + QPoint(1, 1),
            QPoint(-100000, -100000),
            QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min())};
}

} // namespace

// Qt Test runs initTestCase() first, cleanup() after each test function and cleanupTestCase() at
// the end. The test functions share one main window, so each closes what it opened before the next
// begins. The answers themselves are mostly thrown away: that they come in time is the main check,
// with further checks where an answer can be compared with another.
class TestAccessibleAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void mainWindow();
    void calendarPopup();
    void periodDialogAndItsMessage();
    void errorReport();
    void colorDialog();
    void cleanupTestCase();

private:
    // Asks the object and everything below it every question.
    void askAll(QAccessibleInterface *iface, const QString &path);
    void askObject(QAccessibleInterface *iface, const QString &name);
    void askText(QAccessibleInterface *iface, QAccessibleTextInterface *text, const QString &name);
    void askValue(QAccessibleValueInterface *value, const QString &name);
    // Opens a modal window with open() and runs inside() on it while it is up; inside() closes it.
    void whileModal(const std::function<void()> &open, const std::function<void(QWidget *)> &inside);
    template <class Question> auto ask(const QString &object, const QString &question, Question &&answer)
    {
        return m_watchdog->ask(object, question, std::forward<Question>(answer));
    }

    // Limits one walk and not the whole run, since cleanup() empties m_seen after each test
    // function.
    static constexpr int MaxObjects = 2000;

    std::unique_ptr<Watchdog> m_watchdog;
    std::unique_ptr<TForm1> m_form;
    // The objects met in the present walk, compared by address. It stops a second visit to the
    // same object and tells askObject() which parents have been visited.
    QSet<QAccessibleInterface *> m_seen;
    int m_objects = 0;
};

// Shows the one main window that the tests share and sets the limit for an answer from this
// build's own speed. Until setLimit() is called, the measuring itself runs under the watchdog's
// starting limit.
void TestAccessibleAnswers::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    m_watchdog = std::make_unique<Watchdog>();
    m_form = std::make_unique<TForm1>(std::make_unique<MemoryRegistry>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    // The fastest of a few rounds of every question of the main window's own object; one answer may
    // take 250 times that, and never less than a second. The least keeps scheduling from counting.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_form.get());
    QVERIFY(iface);
    // Starts at the largest duration, so the first round measured replaces it.
    Watchdog::Clock::duration round = Watchdog::Clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        const Watchdog::Clock::time_point start = Watchdog::Clock::now();
        // m_seen is still empty here, so the check against the parent is left out, and nothing
        // below the window's object is walked.
        askObject(iface, QStringLiteral("Form1 (measuring)"));
        round = std::min(round, Watchdog::Clock::now() - start);
    }
    // A failed QVERIFY in askObject() returns from that method alone, so the failure has to be
    // looked for here before a limit is drawn from a broken measurement.
    QVERIFY(!QTest::currentTestFailed());
    // A round of 2 ms gives 500 ms, which is raised to 1 s; a round of 20 ms gives 5 s. The type
    // is named for std::max because the two durations have different units.
    const Watchdog::Clock::duration limit = std::max<Watchdog::Clock::duration>(250 * round, std::chrono::seconds(1));
    m_watchdog->setLimit(limit);
    qInfo("every question of the main window's object: %.1f ms; the limit of one answer: %lld ms",
          std::chrono::duration<double, std::milli>(round).count(),
          qlonglong(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
}

void TestAccessibleAnswers::cleanup()
{
    // The next test function opens other windows, and a new object may get the address of one
    // already destroyed; left in the set, that address would make askAll() skip the new object.
    m_seen.clear();
}

void TestAccessibleAnswers::cleanupTestCase()
{
    qInfo("%ld questions asked of %d objects", m_watchdog->asked(), m_objects);
    // The form goes while the watchdog still exists; the watchdog's destructor then ends and joins
    // its thread.
    m_form.reset();
    m_watchdog.reset();
}

// Goes depth first: the object itself, then its children by index. The path grows by one index per
// level, so "Form1/0/2" in a failure is child 2 of child 0 of the main window. A null child, or
// one met before, ends that branch.
void TestAccessibleAnswers::askAll(QAccessibleInterface *iface, const QString &path)
{
    if (!iface || m_seen.contains(iface))
        return;
    // A walk that found this many has met objects that make new children as they are asked.
    QVERIFY2(m_seen.size() < MaxObjects,
             qPrintable(QStringLiteral("more than %1 objects under one window, at %2").arg(MaxObjects).arg(path)));
    // Entered before the children are visited, so that each child finds its parent in m_seen and
    // askObject() checks its place there.
    m_seen.insert(iface);
    ++m_objects;
    const QString name =
        QStringLiteral("%1 '%2' (role %3)").arg(path, iface->text(QAccessible::Name)).arg(int(iface->role()));
    askObject(iface, name);
    // The QVERIFY macros leave just the method they stand in. Each level of the recursion
    // therefore looks for a failure itself, or the walk would go on after it.
    if (QTest::currentTestFailed())
        return;
    const int count = ask(name, QStringLiteral("childCount()"), [&] { return iface->childCount(); });
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = ask(name, QStringLiteral("child(%1)").arg(i), [&] { return iface->child(i); });
        askAll(child, path + QLatin1Char('/') + QString::number(i));
        if (QTest::currentTestFailed())
            return;
    }
}

// Asks one object about itself, its direct children, its parent and the interfaces it offers,
// without going further down. The caret and the values it changes through askText() and askValue()
// are put back by those methods.
void TestAccessibleAnswers::askObject(QAccessibleInterface *iface, const QString &name)
{
    ask(name, QStringLiteral("isValid()"), [&] { return iface->isValid(); });
    ask(name, QStringLiteral("role()"), [&] { return iface->role(); });
    ask(name, QStringLiteral("state()"), [&] { return iface->state(); });
    ask(name, QStringLiteral("object()"), [&] { return iface->object(); });
    ask(name, QStringLiteral("window()"), [&] { return iface->window(); });
    ask(name, QStringLiteral("focusChild()"), [&] { return iface->focusChild(); });
    ask(name, QStringLiteral("relations()"), [&] { return iface->relations(); });
    for (QAccessible::Text kind : textKinds)
        ask(name, QStringLiteral("text(%1)").arg(int(kind)), [&] { return iface->text(kind); });
    const QRect rect = ask(name, QStringLiteral("rect()"), [&] { return iface->rect(); });

    // Children out of range: Qt's own objects answer some (its tool button with a menu counts no
    // child and answers the menu at 0, its table answers a corner at -1), so what is answered must
    // only be alive. Each child counted is found where it is.
    const int count = ask(name, QStringLiteral("childCount()"), [&] { return iface->childCount(); });
    // For an object without children this asks for -1, 0, 1 and the largest int.
    for (int index : {-1, count, count + 1, std::numeric_limits<int>::max()}) {
        const QString question = QStringLiteral("child(%1)").arg(index);
        if (QAccessibleInterface *other = ask(name, question, [&] { return iface->child(index); }))
            ask(name, question + QStringLiteral("->role()"), [&] { return other->role(); });
    }
    for (const QPoint &point : pointsInAndAround(rect)) {
        ask(name, QStringLiteral("childAt(%1, %2)").arg(point.x()).arg(point.y()),
            [&] { return iface->childAt(point.x(), point.y()); });
    }
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = ask(name, QStringLiteral("child(%1)").arg(i), [&] { return iface->child(i); });
        if (!child)
            continue;
        // A round trip: the child given at i must be found at i again, so an object that answers
        // the same child at two indexes fails as well. Null children have no index to compare and
        // were skipped above.
        const int index = ask(name, QStringLiteral("indexOfChild(child(%1))").arg(i),
                              [&] { return iface->indexOfChild(child); });
        QVERIFY2(index == i, qPrintable(QStringLiteral("%1 finds its child %2 at %3").arg(name).arg(i).arg(index)));
    }

    // Its place in its parent.
    QAccessibleInterface *parent = ask(name, QStringLiteral("parent()"), [&] { return iface->parent(); });
    // Checks just parents already visited in this walk. The object a walk starts from has its
    // parent outside the walk, so its place there is not checked.
    if (parent && m_seen.contains(parent)) {
        const int index = ask(name, QStringLiteral("parent()->indexOfChild()"),
                              [&] { return parent->indexOfChild(iface); });
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 is not found in its parent").arg(name)));
        QVERIFY2(parent->child(index) == iface,
                 qPrintable(QStringLiteral("%1 is not its parent's child %2").arg(name).arg(index)));
    }

    if (QAccessibleActionInterface *actions = ask(name, QStringLiteral("actionInterface()"),
                                                  [&] { return iface->actionInterface(); })) {
        const QStringList names = ask(name, QStringLiteral("actionNames()"), [&] { return actions->actionNames(); });
        // A name the object does not offer is added to its own. The actions are described but not
        // performed, since performing one could close the window or open another in the middle of
        // the walk.
        for (const QString &action : names + QStringList{QStringLiteral("no such action")}) {
            ask(name, QStringLiteral("localizedActionName(%1)").arg(action),
                [&] { return actions->localizedActionName(action); });
            ask(name, QStringLiteral("localizedActionDescription(%1)").arg(action),
                [&] { return actions->localizedActionDescription(action); });
            ask(name, QStringLiteral("keyBindingsForAction(%1)").arg(action),
                [&] { return actions->keyBindingsForAction(action); });
        }
    }
    if (QAccessibleTextInterface *text = ask(name, QStringLiteral("textInterface()"),
                                             [&] { return iface->textInterface(); })) {
        askText(iface, text, name);
    }
    if (QAccessibleValueInterface *value = ask(name, QStringLiteral("valueInterface()"),
                                               [&] { return iface->valueInterface(); })) {
        askValue(value, name);
    }
}

// Takes the full text first as the measure for every later piece, then moves caret and selection
// about, and at the end puts the caret back and compares the text with the first reading. None of
// the questions may change the text.
void TestAccessibleAnswers::askText(QAccessibleInterface *iface, QAccessibleTextInterface *text, const QString &name)
{
    const int n = ask(name, QStringLiteral("characterCount()"), [&] { return text->characterCount(); });
    QVERIFY2(n >= 0, qPrintable(name));
    const QString whole = ask(name, QStringLiteral("text(0, %1)").arg(n), [&] { return text->text(0, n); });
    // The offsets used below run up to n, so the count and the text's length must agree before
    // pieces can be compared by offset.
    QCOMPARE(whole.size(), n);
    // With 5 characters these are (-3, 8), (8, -3), (2, 1) and (5, 5): too wide, too wide and
    // reversed, reversed inside the text, and empty at its end.
    for (const auto &[start, end] : {std::pair{-3, n + 3}, std::pair{n + 3, -3}, std::pair{2, 1}, std::pair{n, n}}) {
        ask(name, QStringLiteral("text(%1, %2)").arg(start).arg(end), [&] { return text->text(start, end); });
    }

    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    // Calls through these member pointers still reach the object's own overrides, because the
    // functions are virtual.
    const std::pair<const char *, Query> queries[] = {
        {"textAtOffset", &QAccessibleTextInterface::textAtOffset},
        {"textBeforeOffset", &QAccessibleTextInterface::textBeforeOffset},
        {"textAfterOffset", &QAccessibleTextInterface::textAfterOffset},
    };
    for (const auto &[queryName, query] : queries) {
        for (QAccessible::TextBoundaryType type : boundaryTypes) {
            // Three offsets beyond each end are asked too. A text of 10 characters has 17 offsets,
            // which with 6 boundaries and 3 queries makes 306 questions.
            for (int offset = -3; offset <= n + 3; ++offset) {
                // -5 is neither an offset asked here nor the -1 of an empty answer, so a query
                // that leaves them unset can be told from the failure message.
                int start = -5, end = -5;
                const QString question =
                    QStringLiteral("%1(%2, boundary %3)").arg(QLatin1String(queryName)).arg(offset).arg(int(type));
                const QString piece = ask(name, question, [&] { return (text->*query)(offset, type, &start, &end); });
                // No piece over [-1, -1), or a piece of the text over its own offsets.
                const QString where =
                    QStringLiteral("%1 %2 gave [%3, %4) '%5'").arg(name, question).arg(start).arg(end).arg(piece);
                QVERIFY2(pieceLiesOnItsOffsets(piece, start, end, whole), qPrintable(where));
            }
        }
    }

    for (int offset = -3; offset <= n + 3; ++offset) {
        const QRect character = ask(name, QStringLiteral("characterRect(%1)").arg(offset),
                                    [&] { return text->characterRect(offset); });
        // An empty rectangle has no centre to look up, and offset n lies after the last character.
        // For the others, the middle of a character's rectangle must lead back to that same
        // character.
        if (!character.isEmpty() && offset < n) {
            const int found = ask(name, QStringLiteral("offsetAtPoint(characterRect(%1).center())").arg(offset),
                                  [&] { return text->offsetAtPoint(character.center()); });
            QVERIFY2(found == offset,
                     qPrintable(QStringLiteral("%1: character %2 found at %3").arg(name).arg(offset).arg(found)));
        }
        int start = -5, end = -5;
        ask(name, QStringLiteral("attributes(%1)").arg(offset), [&] { return text->attributes(offset, &start, &end); });
        // Rejects a reversed range; the attributes themselves are not judged, as their content
        // depends on the object.
        QVERIFY2(
            start <= end,
            qPrintable(QStringLiteral("%1: attributes(%2) over [%3, %4)").arg(name).arg(offset).arg(start).arg(end)));
    }
    for (const QPoint &point : pointsInAndAround(iface->rect())) {
        const int found = ask(name, QStringLiteral("offsetAtPoint(%1, %2)").arg(point.x()).arg(point.y()),
                              [&] { return text->offsetAtPoint(point); });
        // -1 stands for no character at the point, and n for the place after the last one; both
        // are allowed.
        QVERIFY2(found >= -1 && found <= n, qPrintable(name));
    }

    // The caret and the selection, moved inside and outside the text, and back.
    const int caret = ask(name, QStringLiteral("cursorPosition()"), [&] { return text->cursorPosition(); });
    for (int position = -3; position <= n + 3; ++position) {
        ask(name, QStringLiteral("setCursorPosition(%1)").arg(position), [&] { text->setCursorPosition(position); });
        const int now = ask(name, QStringLiteral("cursorPosition()"), [&] { return text->cursorPosition(); });
        // Whether an offset outside the text is ignored or moved to the nearest end is left open;
        // the caret must merely stay within 0 to n.
        QVERIFY2(0 <= now && now <= n, qPrintable(QStringLiteral("%1: caret at %2").arg(name).arg(now)));
    }
    // Each row is a selection index, a start and an end: the whole text, ranges reaching over
    // either end, a reversed one, the indexes 1 and -1, and a range that is both reversed and too
    // wide.
    const int selections[][3] = {{0, 0, n}, {0, -1, 2}, {0, 0, n + 3}, {0, n, 0},
                                 {1, 0, 1}, {-1, 0, 1}, {0, n + 3, -3}};
    for (const auto &[index, start, end] : selections) {
        ask(name, QStringLiteral("setSelection(%1, %2, %3)").arg(index).arg(start).arg(end),
            [&] { text->setSelection(index, start, end); });
        const int count = ask(name, QStringLiteral("selectionCount()"), [&] { return text->selectionCount(); });
        // Runs one step beyond each end, so with no selection at all it still asks for -1 and 0.
        for (int i = -1; i <= count; ++i) {
            int from = -5, to = -5;
            ask(name, QStringLiteral("selection(%1)").arg(i), [&] { text->selection(i, &from, &to); });
        }
    }
    ask(name, QStringLiteral("addSelection(-3, %1)").arg(n + 3), [&] { text->addSelection(-3, n + 3); });
    ask(name, QStringLiteral("addSelection(0, %1)").arg(n), [&] { text->addSelection(0, n); });
    // Index 0 comes last, so the two other indexes are tried before the first selection is
    // removed.
    for (int index : {-1, 1, 0})
        ask(name, QStringLiteral("removeSelection(%1)").arg(index), [&] { text->removeSelection(index); });
    ask(name, QStringLiteral("scrollToSubstring(-3, %1)").arg(n + 3), [&] { text->scrollToSubstring(-3, n + 3); });
    ask(name, QStringLiteral("scrollToSubstring(0, %1)").arg(n), [&] { text->scrollToSubstring(0, n); });
    ask(name, QStringLiteral("setCursorPosition(%1)").arg(caret), [&] { text->setCursorPosition(caret); });
    const QString after = ask(name, QStringLiteral("text(0, %1)").arg(n), [&] { return text->text(0, n); });
    QVERIFY2(after == whole, qPrintable(QStringLiteral("%1: '%2' became '%3'").arg(name, whole, after)));
}

// Tries to push the value out of its range, checks after each attempt that it is still inside, and
// finally sets the value it found. A spin box or slider left changed would alter the window for
// the questions that follow.
void TestAccessibleAnswers::askValue(QAccessibleValueInterface *value, const QString &name)
{
    const QVariant before = ask(name, QStringLiteral("currentValue()"), [&] { return value->currentValue(); });
    const QVariant minimum = ask(name, QStringLiteral("minimumValue()"), [&] { return value->minimumValue(); });
    const QVariant maximum = ask(name, QStringLiteral("maximumValue()"), [&] { return value->maximumValue(); });
    ask(name, QStringLiteral("minimumStepSize()"), [&] { return value->minimumStepSize(); });
    const double low = minimum.toDouble(), high = maximum.toDouble();
    // For a range of 0 to 100 the first two are -1 and 101; the rest are the largest finite
    // numbers, not-a-number and both infinities.
    const double wanted[] = {low - 1,
                             high + 1,
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : wanted) {
        ask(name, QStringLiteral("setCurrentValue(%1)").arg(v), [&] { value->setCurrentValue(v); });
        const QVariant now = ask(name, QStringLiteral("currentValue()"), [&] { return value->currentValue(); });
        // Without a current value there is nothing to compare with the range.
        if (!now.isValid())
            continue;
        const double number = now.toDouble();
        // An attempt may be refused or cut to the nearest bound: in a range of 0 to 10 holding 4,
        // setting 11 may leave 4 or 10. Not-a-number and the infinities must not be taken over.
        QVERIFY2(std::isfinite(number) && low <= number && number <= high,
                 qPrintable(QStringLiteral("%1: set to %2, the value is %3 in [%4, %5]")
                                .arg(name)
                                .arg(v)
                                .arg(number)
                                .arg(low)
                                .arg(high)));
    }
    // The QVariant first read is passed back as it is, so its type is kept as well and the
    // comparison below is exact.
    ask(name, QStringLiteral("setCurrentValue(%1)").arg(before.toString()), [&] { value->setCurrentValue(before); });
    const QVariant restored = ask(name, QStringLiteral("currentValue()"), [&] { return value->currentValue(); });
    QCOMPARE(restored, before);
}

// open() is expected to block in the modal window's own event loop, so nothing after it could
// reach the window. The timer fires inside that loop, finds the window and runs inside(); once the
// window is closed, open() returns. Calls may be nested, as activeModalWidget() then gives the
// innermost window.
void TestAccessibleAnswers::whileModal(const std::function<void()> &open, const std::function<void(QWidget *)> &inside)
{
    bool ran = false;
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, poll, [poll, &ran, inside] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->deleteLater();
        // Stopped before inside() runs, because inside() may start event loops of its own, in
        // which a further timeout would run it a second time. The timer is deleted later, not
        // here, as its own signal is still being delivered.
        poll->stop();
        ran = true;
        // Becomes null if inside() closes the window and it is destroyed, so the check afterwards
        // does not touch a deleted widget.
        const QPointer<QWidget> shown = modal;
        inside(modal);
        // A failure inside leaves the window up; closed, the test goes on to report it.
        if (shown && shown->isVisible())
            shown->close();
    });
    poll->start(10);
    open();
    // Fails when open() came back without a modal window having been found, in which case inside()
    // asked nothing.
    QVERIFY(ran);
}

void TestAccessibleAnswers::mainWindow()
{
    // The mouse over the chart, so that it has a part to read.
    ImageView *chart = m_form->Image1;
    const QPoint local = chart->rect().center();
    QCursor::setPos(chart->mapToGlobal(local));
    QMouseEvent move(QEvent::MouseMove, local, chart->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent directly, so the chart has handled the move before the first question, without waiting
    // for the window system to report the new cursor position.
    QApplication::sendEvent(chart, &move);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_form.get());
    QVERIFY(iface);
    QVERIFY(iface->child(0)); // the first of its controls
    askAll(iface, QStringLiteral("Form1"));
}

void TestAccessibleAnswers::calendarPopup()
{
    // A click on a picker's button opens its calendar, a window of its own with a spin box for the
    // year.
    DatePicker *picker = m_form->DateTimePicker1;
    // Four pixels from the right edge at half height: for a picker 100 wide and 20 high, the point
    // (96, 10).
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QWidget *popup = picker->calendarWidget()->window();
    // Waits, because the popup need not be up yet when the click returns. The same holds for its
    // closing below, which must be over before the next test uses the main window.
    QTRY_VERIFY(popup->isVisible());
    askAll(QAccessible::queryAccessibleInterface(popup), QStringLiteral("calendar"));
    QTest::keyClick(picker->calendarWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
}

// Two modal windows, one inside the other: the message box opens while the outer whileModal() is
// still running its inside() on the dialog. The box must close first, so that the click on OK
// returns and the dialog can be dismissed.
void TestAccessibleAnswers::periodDialogAndItsMessage()
{
    whileModal([this] { m_form->Button1->click(); },
               [this](QWidget *dialog) {
                   QVERIFY(qobject_cast<TForm2 *>(dialog));
                   askAll(QAccessible::queryAccessibleInterface(dialog), QStringLiteral("Form2"));
                   // A field without digits: OK then shows the period dialog's message.
                   auto *field = dialog->findChild<MaskEdit *>(QStringLiteral("MaskEdit1"));
                   QVERIFY(field);
                   const QString kept = field->maskedText();
                   // Blanks take the place of the digits and the point stays. The dialog has
                   // already been walked with its proper content, so this affects just the
                   // message.
                   field->setMaskedText(QStringLiteral("  .    "));
                   auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
                   QVERIFY(ok);
                   whileModal([ok] { ok->click(); },
                              [this](QWidget *box) {
                                  QVERIFY(qobject_cast<QMessageBox *>(box));
                                  askAll(QAccessible::queryAccessibleInterface(box), QStringLiteral("message"));
                                  // Closes the box, which lets ok->click() return and the steps
                                  // after the inner whileModal() go on.
                                  static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
                              });
                   field->setMaskedText(kept);
                   // Ends the dialog's event loop, so the click on Button1 that opened it returns.
                   static_cast<QDialog *>(dialog)->reject();
               });
}

// Needs no control of the main window: the report is opened by a direct call, walked, and closed
// with its own OK button, after which the call returns.
void TestAccessibleAnswers::errorReport()
{
    whileModal([] { showErrorReport(QStringLiteral("Floating point division by zero")); },
               [this](QWidget *box) {
                   QVERIFY(qobject_cast<QMessageBox *>(box));
                   askAll(QAccessible::queryAccessibleInterface(box), QStringLiteral("error report"));
                   static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
               });
}

void TestAccessibleAnswers::colorDialog()
{
    // Enter on "Custom..." opens the colour dialog.
    ColorBox *box = m_form->ColorBox5;
    // The entry at index 0 is the custom one just in this style, so the style is checked before
    // that index is chosen.
    QCOMPARE(box->style(), ColorBox::Style::WithCustomColor);
    box->setCurrentIndex(0);
    whileModal([box] { QTest::keyClick(box, Qt::Key_Return); },
               [this](QWidget *dialog) {
                   QVERIFY(qobject_cast<QColorDialog *>(dialog));
                   askAll(QAccessible::queryAccessibleInterface(dialog), QStringLiteral("ColorDialog"));
                   // Dismisses the dialog without accepting a colour, so that the key press which
                   // opened it can return.
                   static_cast<QDialog *>(dialog)->reject();
               });
}

KELVARA_QTEST_MAIN(TestAccessibleAnswers)
#include "tst_accessibleanswers.moc"
