// Where the window opens: at its designed place whenever it fits there, otherwise wholly on the
// screen's free area. The window part runs on screens of several sizes (see CMakeLists.txt).
#include "app/TWindowPlacement.h"

#include "WindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TWindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void frameGoesWhollyOntoTheFreeArea_data();
    void frameGoesWhollyOntoTheFreeArea();
    void windowOpensWhereItFits();
};

void TWindowPlacementTest::frameGoesWhollyOntoTheFreeArea_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");
    // The designed frame: 471 x 555 at 487, 183.
    QTest::newRow("1280 x 1024: as designed") << QRect(0, 0, 1280, 1024) << QPoint(487, 183);
    QTest::newRow("exactly to the right and bottom edges")
        << QRect(0, 0, 958, 738) << QPoint(487, 183);
    QTest::newRow("a panel at the bottom") << QRect(0, 0, 1280, 700) << QPoint(487, 145);
    QTest::newRow("a panel at the top of a short screen")
        << QRect(0, 300, 1280, 600) << QPoint(487, 300);
    QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QPoint(329, 45);
    QTest::newRow("too narrow") << QRect(0, 0, 400, 1024) << QPoint(0, 183);
    QTest::newRow("1280 x 1024 at scale 2: too low") << QRect(0, 0, 640, 512) << QPoint(169, 0);
    QTest::newRow("a second screen to the right") << QRect(1280, 0, 1024, 768) << QPoint(1280, 183);
    QTest::newRow("a screen left of the origin") << QRect(-800, 0, 800, 600) << QPoint(-471, 45);
}

void TWindowPlacementTest::frameGoesWhollyOntoTheFreeArea() {
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QCOMPARE(PlaceOnScreen(QRect(487, 183, 471, 555), available), placed);
}

// On whatever screen this runs: kept where it fits, moved the least onto the free area where
// it does not.
void TWindowPlacementTest::windowOpensWhereItFits() {
    WindowFixture fixture;
    QWidget& window = *fixture.Window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QRect designed(QPoint(487, 183), frame.size());
    qInfo("screen's free area %dx%d%+d%+d, frame %dx%d%+d%+d", available.width(),
          available.height(), available.x(), available.y(), frame.width(), frame.height(),
          frame.x(), frame.y());
    QVERIFY(frame.size().width() >= 463 && frame.size().height() >= 528);
    // Per direction: the designed spot where the frame fits there, else on the free area.
    const auto fitsOn = [](int start, int length, int first, int room) {
        return start >= first && start + length <= first + room;
    };
    if (fitsOn(designed.x(), designed.width(), available.x(), available.width())) {
        QCOMPARE(frame.x(), designed.x());
    } else if (frame.width() <= available.width()) {
        QVERIFY(fitsOn(frame.x(), frame.width(), available.x(), available.width()));
    } else {
        QCOMPARE(frame.x(), available.x());
    }
    if (fitsOn(designed.y(), designed.height(), available.y(), available.height())) {
        QCOMPARE(frame.y(), designed.y());
    } else if (frame.height() <= available.height()) {
        QVERIFY(fitsOn(frame.y(), frame.height(), available.y(), available.height()));
    } else {
        QCOMPARE(frame.y(), available.y());
    }
}

QTEST_MAIN(TWindowPlacementTest)
#include "TWindowPlacementTest.moc"
