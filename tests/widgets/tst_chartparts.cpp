// The chart's parts as assistive technology reads them on a scaled screen (KELVARA_TEST_SCALE, Qt's
// scale factor, set before the application starts): each logical pixel column over the picture lies
// in the rectangle of exactly one part, the one the view finds under the pointer there, and childAt
// answers that part (but where the view's description is announced instead); a column of no part
// lies in none.
#include "widgets/accessibility.h"
#include "widgets/accessibleevents.h"
#include "widgets/imageview.h"

#include <QAccessible>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

using namespace kelvara;

class TestChartParts : public QObject
{
    Q_OBJECT

private slots:
    void everyColumnBelongsToOnePart();
};

void TestChartParts::everyColumnBelongsToOnePart()
{
    const qreal scale = QByteArray(KELVARA_TEST_SCALE).toDouble();
    QWidget window;
    auto *view = new ImageView(&window);
    view->setGeometry(10, 20, 97, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(view->devicePixelRatioF(), scale);

    // Parts 1 to 7 device columns wide by turns, and 5 columns of no part at the right end.
    const QSize device = view->deviceSize();
    QList<int> edges{0};
    for (int width = 1; edges.last() + width <= device.width() - 5; width = width % 7 + 1)
        edges.append(edges.last() + width);
    const auto partIndexAt = [edges](int column) {
        for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
            if (edges[i] <= column && column < edges[i + 1])
                return int(i);
        }
        return -1;
    };
    view->setPartAt([&](QPoint at) -> ImagePart {
        const int i = partIndexAt(at.x());
        if (i < 0)
            return {};
        return {QRect(edges[i], 0, edges[i + 1] - edges[i], device.height()), QStringLiteral("part %1").arg(i)};
    });
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface);

    QHash<QString, QRect> rects; // each part's rectangle, in global logical pixels
    QSet<int> columnsSeen;
    const int y = view->height() / 2;
    for (int x = 0; x < view->width(); ++x) {
        QCursor::setPos(view->mapToGlobal(QPoint(x, y)));
        // The pointer where the platform put it, to a logical pixel.
        const QPoint global = QCursor::pos();
        const QPoint local = view->mapFromGlobal(global);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        columnsSeen.insert(local.x());
        const int expected = partIndexAt(int(std::floor(local.x() * scale)));
        const QString where = QStringLiteral("column %1").arg(local.x());
        if (expected < 0) {
            QVERIFY2(iface->childCount() == 0, qPrintable(where));
            QVERIFY2(!iface->childAt(global.x(), global.y()), qPrintable(where));
            continue;
        }
        QVERIFY2(iface->childCount() == 1, qPrintable(where));
        QAccessibleInterface *part = iface->child(0);
        QCOMPARE(part->text(QAccessible::Name), QStringLiteral("part %1").arg(expected));
        QVERIFY2(part->rect().contains(global), qPrintable(where));
        QVERIFY2(iface->childAt(global.x(), global.y()) == (descriptionsAreAnnounced() ? nullptr : part),
                 qPrintable(where));
        rects.insert(part->text(QAccessible::Name), part->rect());
    }
    QCOMPARE(columnsSeen.size(), view->width());

    for (int x = 0; x < view->width(); ++x) {
        const int globalX = view->mapToGlobal(QPoint(x, y)).x();
        QStringList holders;
        for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
            if (it.value().left() <= globalX && globalX <= it.value().right())
                holders.append(it.key());
        }
        const int expected = partIndexAt(int(std::floor(x * scale)));
        const QStringList wanted = expected < 0 ? QStringList() : QStringList{QStringLiteral("part %1").arg(expected)};
        QVERIFY2(holders == wanted, qPrintable(QStringLiteral("column %1 lies in %2").arg(x).arg(holders.join(", "))));
    }
}

int main(int argc, char **argv)
{
    // Read once, when the application starts.
    qputenv("QT_SCALE_FACTOR", KELVARA_TEST_SCALE);
    QApplication app(argc, argv);
    kelvara::installAccessibility();
    TestChartParts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chartparts.moc"
