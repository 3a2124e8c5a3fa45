// Renders the main window as it looks after start-up into a PNG file, on any Qt platform
// (offscreen included), for the documentation. A fixed host stands in for this machine's own.
#include "app/TFormMain.h"
#include "app/TQtTranslation.h"
#include "common/TFixedHostLookup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

// The host's one address, which the URL shows.
const std::string Address = "192.168.178.20";

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    LoadQtGermanTranslation(application);
    TFormMainServices services = TFormMainServices::System();
    services.HostLookup =
        std::make_shared<TFixedHostLookup>("trainingsraum", std::vector<std::string>{Address});
    services.ProgramFolder = "/opt/quorvane/";
    services.RegionalSettings = GermanRegionalSettings();
    TFormMain window(std::move(services));
    window.show();

    // Serve on loopback, so that the log shows a start: on the default port, where the log then
    // shows the start alone, or on a port of the system's choice where that one is taken.
    window.SelectAddress("localhost");
    window.PressStart();
    if (!window.TcpServer().Active()) {
        window.SetPortText("");
        window.PressClearLog(); // the refusal
        window.PressStart();
        window.SetPortText("29017");
    }
    window.SelectAddress(Address);

    int result = 1;
    // A few ticks, so that the buttons and the URL show the running server.
    QTimer::singleShot(500, &window, [&] {
        window.ApplyHandedOverLogEntries();
        result = window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
