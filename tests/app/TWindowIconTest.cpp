// The window's icon as task bars and window switchers see it: _NET_WM_ICON on an X server of the
// test's own, which must hold the packaged icon's picture in the usual sizes.
#include "WindowFixture.h"
#include "XcbProperties.h"
#include "support/TVirtualDisplay.h"

#include <QApplication>
#include <QColor>
#include <QTest>
#include <map>
#include <vector>

namespace {

bool GHasDisplay = false;

// _NET_WM_ICON: for each picture its width, its height and then its pixels as ARGB, one 32-bit
// value each, row by row.
std::map<int, QImage> IconPictures(QWidget* window) {
    const TXcbPropertyReply reply =
        XcbProperty(static_cast<xcb_window_t>(window->winId()), "_NET_WM_ICON", 1 << 20);
    std::map<int, QImage> pictures;
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) {
        return pictures;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) /
                              sizeof(std::uint32_t);
    std::size_t index = 0;
    while (index + 2 <= count) {
        const int width = static_cast<int>(values[index]);
        const int height = static_cast<int>(values[index + 1]);
        index += 2;
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        if (width <= 0 || height <= 0 || index + pixels > count) {
            break;
        }
        QImage picture(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                picture.setPixel(x, y, values[index + static_cast<std::size_t>(y) * width + x]);
            }
        }
        index += pixels;
        pictures.emplace(width, picture);
    }
    return pictures;
}

} // namespace

class TWindowIconTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void windowShowsThePackagedIcon();
};

void TWindowIconTest::init() {
    if (!GHasDisplay) {
        QSKIP("Xvfb could not be started (package xvfb); the icon is checked on X only");
    }
}

void TWindowIconTest::windowShowsThePackagedIcon() {
    WindowFixture fixture;
    fixture.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.Window.get()));
    const std::map<int, QImage> pictures = IconPictures(fixture.Window.get());
    for (const int size : {16, 32, 48}) {
        QVERIFY2(pictures.count(size) == 1, qPrintable(QStringLiteral("no %1 px icon").arg(size)));
    }
    for (const auto& [size, picture] : pictures) {
        QCOMPARE(picture.height(), size);
        // packaging/quorvane.svg: a dark rounded square with a blue ring, on a clear ground.
        const auto at = [&picture, size = size](double x, double y) {
            return QColor::fromRgba(
                picture.pixel(static_cast<int>(x * size / 64), static_cast<int>(y * size / 64)));
        };
        QCOMPARE(at(0, 0).alpha(), 0);
        QCOMPARE(at(32, 5).name(), QStringLiteral("#161b22"));
        QCOMPARE(at(32, 5).alpha(), 255);
        if (size >= 32) { // smaller, the ring is thinner than a pixel
            QCOMPARE(at(32, 13.5).name(), QStringLiteral("#4cc2ff"));
        }
    }
}

int main(int argc, char* argv[]) {
    const TVirtualDisplay display;
    GHasDisplay = !display.Display().empty();
    if (GHasDisplay) {
        qputenv("DISPLAY", QByteArray::fromStdString(display.Display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    TWindowIconTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TWindowIconTest.moc"
