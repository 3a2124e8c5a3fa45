// The titles of the window and its dialogs as the window system sees them: on an X server of the
// test's own, read back from the X properties that window managers and task bars show.
#include "WindowFixture.h"
#include "XcbProperties.h"
#include "app/TFormDialogs.h"
#include "app/TQtTranslation.h"
#include "support/TVirtualDisplay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// Set once in main before the test runs; while it is false, init skips the test.
bool GHasDisplay = false;

// The text of a window's title property, decoded by the type the property carries.
std::optional<QString> TitleProperty(QWidget* window, const char* property) {
    // winId creates the native window if there is none yet. The limit counts 32-bit units, so up
    // to 4096 bytes of title are read.
    const TXcbPropertyReply reply =
        XcbProperty(static_cast<xcb_window_t>(window->winId()), property, 1024);
    // A property that is not set comes back with type None and format 0. It yields nullopt, which
    // keeps a missing title apart from an empty one.
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // The length is passed along because property data has no terminating zero.
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    // The server hands out this atom's number at run time, so it has to be looked up by name;
    // STRING has a fixed, predefined one.
    if (reply->type == XcbAtom("UTF8_STRING")) {
        return QString::fromUtf8(bytes);
    }
    // STRING is Latin-1; COMPOUND_TEXT without escape sequences is Latin-1 too.
    if (reply->type == XCB_ATOM_STRING ||
        (reply->type == XcbAtom("COMPOUND_TEXT") && !bytes.contains('\x1b'))) {
        return QString::fromLatin1(bytes);
    }
    // Matches no designed title, so the comparison fails and shows why.
    return QStringLiteral("<undecoded property type>");
}

// Runs `inspect` on the modal dialog that `open` shows, once it is on screen; `inspect` must
// close it.
void InspectModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect) {
    // This relies on `open` blocking until the dialog is closed: the timer then fires inside the
    // dialog's own event loop. If `open` returned at once, the timer would be destroyed and
    // `inspect` would never run; if `inspect` left the dialog open, `open` would not return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && dialog->isVisible() && dialog->windowHandle()->isExposed()) {
            // Stopped first, so that `inspect` runs once even if it processes events itself.
            poll.stop();
            inspect(dialog);
        }
    });
    poll.start();
    open();
}

} // namespace

class TWindowTitlesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void titlesAreExactlyTheDesignedOnes();
};

void TWindowTitlesTest::init() {
    if (!GHasDisplay) {
        QSKIP("Xvfb could not be started (package xvfb); the titles are checked on X only");
    }
}

void TWindowTitlesTest::titlesAreExactlyTheDesignedOnes() {
    WindowFixture fixture;
    fixture.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.Window.get()));

    TQtFormDialogs dialogs;
    struct TSeen {
        QString Name;
        std::optional<QString> NetWmName;
        std::optional<QString> WmName;
    };
    // Titles are only collected while dialogs are open and compared at the end. A failing QCOMPARE
    // inside a callback would return before the close call and leave the dialog blocking.
    std::vector<TSeen> seen;
    auto record = [&seen](const QString& name, QWidget* window) {
        seen.push_back(
            {name, TitleProperty(window, "_NET_WM_NAME"), TitleProperty(window, "WM_NAME")});
    };
    record(QStringLiteral(" Quorvane - COM to Network"), fixture.Window.get());
    InspectModal([&] { dialogs.ShowNotStarted(fixture.Window.get()); },
                 [&](QWidget* box) {
                     record(QStringLiteral("Confirm"), box);
                     box->close();
                 });
    // Starts with a value, so that the nullopt expected below can only come from ChooseFolder
    // reporting a cancelled choice.
    std::optional<QString> folder = QStringLiteral("not cancelled");
    InspectModal([&] { folder = dialogs.ChooseFolder(fixture.Window.get()); },
                 [&](QWidget* chooser) {
                     record(QStringLiteral("Ordner auswählen"), chooser);
                     chooser->close();
                 });
    QCOMPARE(folder, std::nullopt);
    InspectModal([&] { dialogs.ShowError(fixture.Window.get(), QStringLiteral("Fehler.")); },
                 [&](QWidget* box) {
                     record(QString::fromUtf8(ErrorBoxTitle), box);
                     box->close();
                 });

    // The main window and three dialogs; a callback that never ran would leave the list short.
    QCOMPARE(seen.size(), std::size_t{4});
    for (const TSeen& window : seen) {
        // Both properties must carry the full title, including the leading blank of the main
        // window and the umlaut of the folder chooser.
        QCOMPARE(window.NetWmName.value_or(QStringLiteral("<missing>")), window.Name);
        QCOMPARE(window.WmName.value_or(QStringLiteral("<missing>")), window.Name);
    }
}

int main(int argc, char* argv[]) {
    // Declared before the application, so it is destroyed after it and the X server outlives its
    // client. The environment has to be set before QApplication is constructed, since that is when
    // Qt picks its platform and connects to the display.
    const TVirtualDisplay display;
    GHasDisplay = !display.Display().empty();
    if (GHasDisplay) {
        qputenv("DISPLAY", QByteArray::fromStdString(display.Display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    LoadQtGermanTranslation(application);
    TWindowTitlesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TWindowTitlesTest.moc"
