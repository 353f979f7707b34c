// What the controls give assistive technology, read in-process, and how they show the focus. The
// change events need a running accessibility bus; the test that reads the program over it checks them.
#include "tests/support/qtestmain.h"
#include "tests/support/textpiece.h"
#include "widgets/accessibleevents.h"
#include "widgets/colorbox.h"
#include "widgets/datepicker.h"
#include "widgets/imageview.h"
#include "widgets/maskedit.h"
#include "widgets/scrollbar.h"
#include "widgets/statusbar.h"
#include "widgets/textaccessible.h"
#include "widgets/trackbar.h"

#include <QAccessible>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kelvara;

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void statusBarHasItsPanelsAsChildren();
    void datePickerShowsItsDateAsText();
    void maskedFieldAnswersEveryTextQuery_data();
    void maskedFieldAnswersEveryTextQuery();
    void maskedFieldTellsItsValue();
    void textPieces_data();
    void textPieces();
    void qtFieldsKeepTheirEditing();
    void colorBoxDescribesItsColor();
    void chartPartUnderThePointer();
    void focusFrame_data();
    void focusFrame();
    void heldEventsAndANestedHold();
    void descriptionsAnnouncedWhereTheyWouldBeSpoken();
};

void TestAccessibility::statusBarHasItsPanelsAsChildren()
{
    StatusBar bar(150, 300);
    bar.resize(934, 19);
    bar.setPanelText(2, QStringLiteral("Mouse cursor at"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->childCount(), StatusBar::PanelCount);
    const QStringList texts{QString(), QString(), QStringLiteral("Mouse cursor at")};
    for (int i = 0; i < StatusBar::PanelCount; ++i) {
        QCOMPARE(iface->child(i)->object(), bar.panel(i));
        QCOMPARE(iface->child(i)->text(QAccessible::Name), texts[i]);
    }
    bar.setPanelText(1, QStringLiteral("3 days after"));
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("3 days after"));
}

void TestAccessibility::datePickerShowsItsDateAsText()
{
    DatePicker picker;
    picker.setValue(32257.718473125); // 24 April 1988
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&picker);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::SpinBox);
    QVERIFY(!iface->valueInterface());
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), picker.text());
    QCOMPARE(iface->text(QAccessible::Value), picker.text());
    picker.setDate(picker.date().addDays(1));
    QCOMPARE(text->text(0, text->characterCount()), picker.text());
}

void TestAccessibility::maskedFieldAnswersEveryTextQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("period 23.6884") << QStringLiteral("23.6884");
    QTest::newRow("last position empty") << QStringLiteral("23.688 ");
    QTest::newRow("positions empty on both sides") << QStringLiteral(" 3.68 4");
    QTest::newRow("every position empty") << QStringLiteral("  .    ");
}

// Qt's own text interface for a masked line edit never returns for some of these (a word asked for
// at the end of the text); a hang here ends in the test's timeout. Every answer must be a piece of
// the text as shown, with the blanks the caret offsets count.
void TestAccessibility::maskedFieldAnswersEveryTextQuery()
{
    QFETCH(QString, text);
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Physical activity period"), &window);
    MaskEdit *field = new MaskEdit(&window);
    field->setEditMask(QStringLiteral("00.0000;1;_"));
    field->setMaskedText(text);
    label->setBuddy(field);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), label->text());
    QVERIFY(iface->state().editable);
    QAccessibleTextInterface *textIface = iface->textInterface();
    QVERIFY(textIface);

    const QString shown = field->displayText();
    const int n = int(shown.size());
    QCOMPARE(n, 7);
    QCOMPARE(textIface->characterCount(), n);
    QCOMPARE(textIface->text(0, n), shown);
    QCOMPARE(iface->text(QAccessible::Value), shown);

    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    const std::pair<const char *, Query> queries[] = {
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset},
    };
    const QAccessible::TextBoundaryType types[] = {
        QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
    };
    for (int caret = 0; caret <= n; ++caret) {
        field->setCursorPosition(caret);
        for (const auto &[queryName, query] : queries) {
            for (QAccessible::TextBoundaryType type : types) {
                // -2 is the caret, -1 the end; the others outside 0 ... n are refused.
                for (int offset = -3; offset <= n + 1; ++offset) {
                    int start = -5, end = -5;
                    const QString piece = (textIface->*query)(offset, type, &start, &end);
                    const QString where = QStringLiteral("%1 offset %2 boundary %3 caret %4 gave [%5, %6) '%7'")
                                              .arg(QLatin1String(queryName))
                                              .arg(offset)
                                              .arg(int(type))
                                              .arg(field->cursorPosition())
                                              .arg(start)
                                              .arg(end)
                                              .arg(piece);
                    if (offset < -2 || offset > n) {
                        QVERIFY2(piece.isEmpty() && start == -1 && end == -1, qPrintable(where));
                        continue;
                    }
                    // Inside the text, or at the caret or the end, there is always a piece.
                    QVERIFY2(start >= 0 && pieceLiesOnItsOffsets(piece, start, end, shown), qPrintable(where));
                    const int at = offset == -2 ? field->cursorPosition() : offset == -1 ? n : offset;
                    if (query == &QAccessibleTextInterface::textAtOffset && type != QAccessible::CharBoundary) {
                        QVERIFY2(start <= at && (at < end || end == n), qPrintable(where));
                        if (type != QAccessible::WordBoundary)
                            QVERIFY2(piece == shown, qPrintable(where));
                    }
                    if (type == QAccessible::CharBoundary) {
                        const int expected = query == &QAccessibleTextInterface::textAtOffset       ? at
                                             : query == &QAccessibleTextInterface::textBeforeOffset ? at - 1
                                                                                                    : at + 1;
                        QCOMPARE(piece, expected >= 0 && expected < n ? shown.mid(expected, 1) : QString());
                    }
                }
            }
        }
    }
}

// The pieces before, at and after an offset, worked out by hand: words of "Use default values" are
// [0,3) [3,4) [4,11) [11,12) [12,18); a sentence or a line is the whole text.
void TestAccessibility::textPieces_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int word = QAccessible::WordBoundary, line = QAccessible::LineBoundary;
    const int sentence = QAccessible::SentenceBoundary, character = QAccessible::CharBoundary;
    const int before = int(TextPiece::Before), at = int(TextPiece::At), after = int(TextPiece::After);
    QTest::newRow("word at, inside the second") << 5 << word << at << 4 << 11;
    QTest::newRow("word before, inside the second") << 5 << word << before << 3 << 4;
    QTest::newRow("word after, inside the second") << 5 << word << after << 11 << 12;
    QTest::newRow("word before, at a word's start") << 12 << word << before << 11 << 12;
    QTest::newRow("word after, at a word's start") << 4 << word << after << 11 << 12;
    QTest::newRow("word before the first") << 1 << word << before << 0 << 0;
    QTest::newRow("word after the last") << 14 << word << after << 18 << 18;
    QTest::newRow("word at the end") << 18 << word << at << 12 << 18;
    QTest::newRow("word before the end") << 18 << word << before << 11 << 12;
    QTest::newRow("word before the caret") << -2 << word << before << 3 << 4;
    QTest::newRow("line at") << 5 << line << at << 0 << 18;
    QTest::newRow("line before") << 5 << line << before << 0 << 0;
    QTest::newRow("line after") << 5 << line << after << 18 << 18;
    QTest::newRow("sentence before the end") << -1 << sentence << before << 0 << 0;
    QTest::newRow("character before") << 5 << character << before << 4 << 5;
    QTest::newRow("character after") << 5 << character << after << 6 << 7;
}

void TestAccessibility::textPieces()
{
    QFETCH(int, offset);
    QFETCH(int, type);
    QFETCH(int, piece);
    QFETCH(int, start);
    QFETCH(int, end);
    const QString text = QStringLiteral("Use default values");
    int gotStart = -5, gotEnd = -5;
    const QString got = textPiece(text, 6, offset, QAccessible::TextBoundaryType(type), TextPiece(piece), &gotStart,
                                  &gotEnd);
    QCOMPARE(gotStart, start);
    QCOMPARE(gotEnd, end);
    QCOMPARE(got, text.mid(start, end - start));
}

// The colour dialog's fields read through the program's text interface, and can still be edited
// over it as Qt's own interface let them: as typing does, through the field's validator.
void TestAccessibility::qtFieldsKeepTheirEditing()
{
    QLineEdit edit(QStringLiteral("#ff0000"));
    QSpinBox box;
    box.setRange(0, 255);
    box.setValue(12);
    QAccessibleInterface *editIface = QAccessible::queryAccessibleInterface(&edit);
    QAccessibleInterface *boxIface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(editIface && boxIface);
    QAccessibleEditableTextInterface *editing = editIface->editableTextInterface();
    QAccessibleEditableTextInterface *boxEditing = boxIface->editableTextInterface();
    QVERIFY(editing && boxEditing);
    // The program's own text interface, whose word at the end returns.
    int start = -5, end = -5;
    QCOMPARE(editIface->textInterface()->textAtOffset(7, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("ff0000"));

    editing->replaceText(1, 3, QStringLiteral("00"));
    QCOMPARE(edit.text(), QStringLiteral("#000000"));
    editing->deleteText(5, 7);
    QCOMPARE(edit.text(), QStringLiteral("#0000"));
    editing->insertText(5, QStringLiteral("ab"));
    QCOMPARE(edit.text(), QStringLiteral("#0000ab"));
    editing->insertText(8, QStringLiteral("x")); // past the end
    editing->deleteText(3, 2);
    QCOMPARE(edit.text(), QStringLiteral("#0000ab"));
    edit.setReadOnly(true);
    editing->deleteText(0, 7);
    QCOMPARE(edit.text(), QStringLiteral("#0000ab"));

    boxEditing->insertText(2, QStringLiteral("5"));
    QCOMPARE(box.cleanText(), QStringLiteral("125"));
    boxEditing->insertText(0, QStringLiteral("x")); // the box takes digits only
    QCOMPARE(box.cleanText(), QStringLiteral("125"));
    boxEditing->replaceText(0, 3, QStringLiteral("7"));
    QCOMPARE(box.cleanText(), QStringLiteral("7"));
    QCOMPARE(boxIface->valueInterface()->currentValue().toInt(), 7);
}

// A screen reader reads the whole field again when its value changes; a blank reads as 0.
void TestAccessibility::maskedFieldTellsItsValue()
{
    MaskEdit field;
    field.setEditMask(QStringLiteral("00.0000;1;_"));
    field.setMaskedText(QStringLiteral("23.6884"));
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(&field)->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 23.6884);
    QCOMPARE(value->maximumValue().toDouble(), 99.9999);
    QCOMPARE(value->minimumStepSize().toDouble(), 0.0001);

    field.setCursorPosition(0);
    QTest::keyClick(&field, Qt::Key_5);
    QTest::keyClick(&field, Qt::Key_Delete);
    QCOMPARE(field.displayText(), QStringLiteral("5_.6884"));
    QCOMPARE(value->currentValue().toDouble(), 50.6884);
}

// On Linux the box's name is its label; the colour is in the description, also after a change.
void TestAccessibility::colorBoxDescribesItsColor()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    box.setColor(colors::Black);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Black"));
    box.setColor(rgb(1, 2, 3));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Custom, red 1, green 2, blue 3"));
    box.setCurrentIndex(box.findText(QStringLiteral("Blue")));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Blue"));
}

// The chart's one child is the part under the pointer, a new object for each new part, over its
// own rectangle; off the parts and off the view there is none. It changes with the view's events
// only, and the part it replaces lives on until the event loop comes back.
void TestAccessibility::chartPartUnderThePointer()
{
    QWidget window;
    auto *view = new ImageView(&window);
    view->setGeometry(10, 20, 100, 50);
    view->setPartAt([](QPoint at) -> ImagePart {
        if (at.x() >= 90)
            return {};
        const int left = at.x() / 30 * 30;
        return {QRect(left, 0, 30, 50), QStringLiteral("part %1").arg(left / 30)};
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(iface->role(), QAccessible::Graphic);
    // The pointer put somewhere, and the move event the view then gets.
    const auto pointAt = [view](QPoint local) {
        QCursor::setPos(view->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, local, view->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    };

    pointAt(QPoint(40, 10));
    QCOMPARE(iface->childCount(), 1);
    QAccessibleInterface *part = iface->child(0);
    QCOMPARE(part->text(QAccessible::Name), QStringLiteral("part 1"));
    QCOMPARE(part->role(), QAccessible::StaticText);
    QCOMPARE(part->rect(), QRect(view->mapToGlobal(QPoint(30, 0)), QSize(30, 50)));
    QCOMPARE(part->parent(), iface);
    QCOMPARE(iface->indexOfChild(part), 0);
    // Where the view's description is announced, mouse tracking finds the view itself at the point.
    QCOMPARE(iface->childAt(part->rect().center().x(), part->rect().center().y()),
             descriptionsAreAnnounced() ? nullptr : part);
    const QAccessible::Id first = QAccessible::uniqueId(part);

    pointAt(QPoint(59, 49));
    QCOMPARE(QAccessible::uniqueId(iface->child(0)), first);
    // The pointer alone, before the view hears of it: the answers stay as they were.
    QCursor::setPos(view->mapToGlobal(QPoint(60, 10)));
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0), part);
    QCOMPARE(iface->indexOfChild(part), 0);
    pointAt(QPoint(60, 10));
    QVERIFY(QAccessible::uniqueId(iface->child(0)) != first);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("part 2"));
    QCOMPARE(iface->indexOfChild(part), -1);
    QCOMPARE(QAccessible::accessibleInterface(first), part); // still whole for whoever holds it
    QTRY_VERIFY(!QAccessible::accessibleInterface(first));

    pointAt(QPoint(95, 10));
    QCOMPARE(iface->childCount(), 0);
    pointAt(QPoint(40, 60));
    QCOMPARE(iface->childCount(), 0);
}

void TestAccessibility::focusFrame_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byKeyboard");      // focus moved with Tab rather than set by the program
    QTest::addColumn<bool>("cuesAlwaysShown"); // the platform's setting, where it has one
    QTest::addColumn<bool>("framed");
    for (const char *kind : {"horizontal", "vertical", "scroll bar"}) {
        const QByteArray name = kind == QByteArray("scroll bar") ? QByteArray(kind) : kind + QByteArray(" track bar");
#ifdef _WIN32
        // Windows hides focus cues until the keyboard is used in the window, unless the user has
        // asked to see them always; the frame follows that rule as the platform's controls do.
        QTest::newRow(name + ", set, cues hidden") << kind << false << false << false;
        QTest::newRow(name + ", Tab, cues hidden") << kind << true << false << true;
        QTest::newRow(name + ", set, cues shown") << kind << false << true << true;
#else
        QTest::newRow(name + ", set") << kind << false << true << true;
        QTest::newRow(name + ", Tab") << kind << true << true << true;
#endif
    }
}

void TestAccessibility::focusFrame()
{
    QFETCH(QString, kind);
    QFETCH(bool, byKeyboard);
    QFETCH(bool, cuesAlwaysShown);
    QFETCH(bool, framed);
#ifdef _WIN32
    BOOL cuesBefore = FALSE;
    QVERIFY(SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cuesBefore, 0));
    // For this session only: nothing is written to the user's profile.
    const auto setCues = [](BOOL shown) {
        return SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<PVOID>(INT_PTR(shown)), 0);
    };
    QVERIFY(setCues(cuesAlwaysShown));
    const auto restoreCues = qScopeGuard([&] { setCues(cuesBefore); });
#else
    Q_UNUSED(cuesAlwaysShown);
#endif
    QWidget window;
    QWidget *control = nullptr;
    if (kind == QLatin1String("scroll bar"))
        control = new ScrollBar(&window);
    else
        control = new TrackBar(kind == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal, &window);
    control->setGeometry(10, 10, kind == QLatin1String("vertical") ? 33 : 161,
                         kind == QLatin1String("vertical") ? 161 : 33);
    auto *other = new QLabel(QStringLiteral("elsewhere"), &window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(10, 200);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = control->grab().toImage();
    if (byKeyboard)
        QTest::keyClick(other, Qt::Key_Tab);
    else
        control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();

    // A dotted frame one pixel inside the edge: about every other pixel of each side is the text
    // colour, where without the focus hardly any is.
    const QRgb dot = control->palette().color(QPalette::WindowText).rgb();
    const QRect frame = control->rect().adjusted(1, 1, -1, -1);
    const auto dotsAlong = [&](const QImage &image, QPoint from, QPoint step, int length) {
        int dots = 0;
        for (int i = 0; i < length; ++i)
            dots += image.pixel(from + i * step) == dot;
        return dots;
    };
    const struct
    {
        QPoint from, step;
        int length;
    } sides[] = {
        {frame.topLeft(), {1, 0}, frame.width()},
        {frame.bottomLeft(), {1, 0}, frame.width()},
        {frame.topLeft(), {0, 1}, frame.height()},
        {frame.topRight(), {0, 1}, frame.height()},
    };
    for (const auto &side : sides) {
        const int focusedDots = dotsAlong(focused, side.from, side.step, side.length);
        if (framed)
            QVERIFY2(qAbs(2 * focusedDots - side.length) <= 2, qPrintable(QString::number(focusedDots)));
        else
            QVERIFY2(focusedDots < side.length / 10, qPrintable(QString::number(focusedDots)));
        QVERIFY(dotsAlong(unfocused, side.from, side.step, side.length) < side.length / 10);
    }
}

namespace {
QList<QPair<QObject *, QAccessible::Event>> passedEvents;
void recordEvent(QAccessibleEvent *event)
{
    passedEvents.append({event->object(), event->type()});
}
} // namespace

void TestAccessibility::heldEventsAndANestedHold()
{
    QWidget held;
    QWidget other;
    // Straight to the handler in force, as Qt hands events on while assistive technology listens;
    // the recording handler stands for Qt's bridge.
    const auto send = [](QWidget *source, QAccessible::Event type) {
        const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(current);
        QAccessibleEvent event(source, type);
        current(&event);
    };
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(recordEvent);
    const auto restore = qScopeGuard([before] {
        QAccessible::installUpdateHandler(before);
        passedEvents.clear();
    });
    {
        const HeldAccessibleEvents hold(&held, QAccessible::DescriptionChanged);
        QVERIFY(hold.isHolding());
        {
            // Honoured beside the first: before, a nested hold let everything the outer one held
            // through, or made every event go round the hold for ever.
            const HeldAccessibleEvents nested(&other, QAccessible::Focus);
            QVERIFY(nested.isHolding());
            send(&other, QAccessible::Focus);
            send(&held, QAccessible::DescriptionChanged);
            send(&other, QAccessible::DescriptionChanged);
        }
        send(&other, QAccessible::Focus);
        send(&held, QAccessible::DescriptionChanged);
        send(&held, QAccessible::Focus);
        {
            // A handler that came in after the holds' own: a hold now could not end cleanly.
            const QAccessible::UpdateHandler holds = QAccessible::installUpdateHandler(recordEvent);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("this hold holds nothing")));
            const HeldAccessibleEvents refused(&other, QAccessible::Focus);
            QVERIFY(!refused.isHolding());
            QVERIFY(QAccessible::installUpdateHandler(holds) == &recordEvent);
        }
    }
    send(&held, QAccessible::DescriptionChanged);
    const QList<QPair<QObject *, QAccessible::Event>> expected = {{&other, QAccessible::DescriptionChanged},
                                                                  {&other, QAccessible::Focus},
                                                                  {&held, QAccessible::Focus},
                                                                  {&held, QAccessible::DescriptionChanged}};
    QCOMPARE(passedEvents, expected);
    QVERIFY(QAccessible::installUpdateHandler(recordEvent) == &recordEvent);
}

namespace {
QList<QPair<QObject *, QString>> announced;
void recordAnnouncement(QAccessibleEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        announced.append({event->object(), static_cast<QAccessibleAnnouncementEvent *>(event)->message()});
#else
    Q_UNUSED(event);
#endif
}
} // namespace

// Where descriptions are announced, what is announced is what a Linux screen reader speaks of a
// description change: from the focused control, or from one that never takes the focus; and not
// what the control's value change already tells.
void TestAccessibility::descriptionsAnnouncedWhereTheyWouldBeSpoken()
{
    if (!descriptionsAreAnnounced())
        QSKIP("descriptions are announced only where the platform's bridge drops their changes (Windows)");
    QWidget window;
    auto *focused = new QWidget(&window);
    auto *other = new QWidget(&window);
    auto *chart = new QWidget(&window);
    auto *box = new QComboBox(&window);
    for (QWidget *w : {focused, other, static_cast<QWidget *>(box)})
        w->setFocusPolicy(Qt::StrongFocus);
    chart->setFocusPolicy(Qt::NoFocus);
    box->addItems({QStringLiteral("Blue"), QStringLiteral("Custom...")});
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
#ifdef _WIN32
    // Qt's accessibility turns on at a UI Automation client's first request for the window's root
    // element (UiaRootObjectId), as a screen reader's.
    SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_GETOBJECT, 0, LPARAM(-25));
#endif
    QVERIFY(QAccessible::isActive());
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(recordAnnouncement);
    const auto restore = qScopeGuard([before] {
        QAccessible::installUpdateHandler(before);
        announced.clear();
    });

    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    setSpokenDescription(focused, QStringLiteral("1 days after current date"));
    setSpokenDescription(focused, QStringLiteral("1 days after current date"));
    setSpokenDescription(other, QStringLiteral("Chart centre"));
    setSpokenDescription(chart, QStringLiteral("Monday: physical"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    setSpokenDescription(box, QStringLiteral("Blue"));
    setSpokenDescription(box, QStringLiteral("Custom, red 1, green 2, blue 3"));
    QCOMPARE(other->accessibleDescription(), QStringLiteral("Chart centre"));
    const QList<QPair<QObject *, QString>> expected = {{focused, QStringLiteral("1 days after current date")},
                                                       {chart, QStringLiteral("Monday: physical")},
                                                       {box, QStringLiteral("Custom, red 1, green 2, blue 3")}};
    QCOMPARE(announced, expected);
}

KELVARA_QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
