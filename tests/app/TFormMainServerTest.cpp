// Starting and stopping the server from the window, and what the event log shows of it.
#include "LoopbackConnection.h"
#include "WindowFixture.h"
#include "http/fixtures/TTempFolder.h"

#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The lines of a start on a port that the system chose.
std::vector<std::string> StartedLines(const TTcpServer& server) {
    return {"Server gestartet",
            "Port " + std::to_string(server.BoundPort()) + " vom System gewählt"};
}

// A listening socket of the test's own on a system-chosen loopback port.
struct OccupiedPort {
    OccupiedPort() {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FSocket, 1);
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        Port = ntohs(address.sin_port);
    }
    ~OccupiedPort() { ::close(FSocket); }
    int FSocket;
    std::uint16_t Port = 0;
};

// A name in a document root that stands in turn for a page and for a pipe, swapped atomically
// as fast as a thread can, so that a request now and then finds the page when it looks the name
// up and the pipe when it opens it. Both are kept under names of their own outside the root.
class TPageTurningIntoAPipe {
public:
    explicit TPageTurningIntoAPipe(const TTempFolder& folder)
        : FPage(folder.WriteFile("keep/page", "<p>Seite</p>\n")),
          FPipe(folder.Path() + "/keep/pipe"), FName(folder.MakeFolder("root") + "/page.html"),
          FSwap(folder.Path() + "/root/.swap") {
        ::mkfifo(FPipe.c_str(), 0600);
        FSwapper = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                for (const std::string* source : {&FPipe, &FPage}) {
                    // Without the link there is nothing to swap in; the next round tries again.
                    if (::link(source->c_str(), FSwap.c_str()) == 0) {
                        ::rename(FSwap.c_str(), FName.c_str());
                    }
                }
            }
        });
    }

    // Ends opens that wait for a writer of the pipe, as long as any may still come.
    void ReleaseWaitingOpens(const std::shared_future<void>& until) const {
        while (until.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(FPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    }

private:
    std::string FPage;
    std::string FPipe;
    std::string FName;
    std::string FSwap;
    std::jthread FSwapper;
};

} // namespace

class TFormMainServerTest : public QObject {
    Q_OBJECT

private slots:
    void startServesOnLoopbackAndStopLogs();
    void workerEntriesReachTheLogOnTheirOwn();
    void startWhileRunningRestarts();
    void badPortTextShowsTheErrorAndLeavesTheServerStopped_data();
    void badPortTextShowsTheErrorAndLeavesTheServerStopped();
    void refusedBindIsLoggedInRed();
    void startSetsTheProgramFolderAgain();
    void closingTheWindowStopsTheServer();
    void closingTheWindowWhileServingNeitherCrashesNorHangs();
    void closingTheWindowWhileANamePointsToAPipeEndsTheProgram();
};

void TFormMainServerTest::startServesOnLoopbackAndStopLogs() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    const TTcpServer& server = fixture.Window->TcpServer();
    QVERIFY(server.Active());
    QVERIFY(server.BoundPort() != 0);
    QCOMPARE(fixture.LogTexts(), StartedLines(server));

    {
        LoopbackConnection client(server.BoundPort());
        QVERIFY(client.Connected());
        client.Send("GET /fehlt.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(client.ReadAll(), std::string());
    }
    QTRY_VERIFY(Contains(fixture.LogTexts(), "Datei nicht gefunden: /fehlt.txt"));
    const auto& lines = fixture.Window->EventLog().Lines();
    QCOMPARE(lines.back().Severity, 255);
    QVERIFY(Contains(fixture.LogTexts(), "Pfad: /fehlt.txt"));

    fixture.Button("BtnStop")->click();
    QVERIFY(!server.Active());
    QCOMPARE(fixture.LogTexts().back(), std::string("Server angehalten"));
}

void TFormMainServerTest::workerEntriesReachTheLogOnTheirOwn() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    std::vector<std::string> expected = StartedLines(fixture.Window->TcpServer());
    for (int request = 0; request < 4; ++request) {
        const std::string path = "/fehlt" + std::to_string(request) + ".txt";
        LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
        client.Send("GET " + path + " HTTP/1.1\r\n\r\n");
        QCOMPARE(client.ReadAll(), std::string());
        expected.push_back("Pfad: " + path);
        expected.push_back("Datei nicht gefunden: " + path);
    }
    // Only the event loop runs here: the entries handed over by the workers are applied by the
    // window itself, all of them and in order.
    QTRY_COMPARE(fixture.ShownLogTexts(), expected);
}

void TFormMainServerTest::startWhileRunningRestarts() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    std::vector<std::string> expected = StartedLines(fixture.Window->TcpServer());
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
    expected.push_back("Server angehalten");
    for (const std::string& line : StartedLines(fixture.Window->TcpServer())) {
        expected.push_back(line);
    }
    QCOMPARE(fixture.LogTexts(), expected);
    LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
    QVERIFY(client.Connected());
}

void TFormMainServerTest::badPortTextShowsTheErrorAndLeavesTheServerStopped_data() {
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc"
                             << "'abc' is not a valid integer value.";
    QTest::newRow("digits and letters") << "12x"
                                        << "'12x' is not a valid integer value.";
    QTest::newRow("too large") << "70000"
                               << "'70000' is not a valid port number.";
    QTest::newRow("negative") << "-1"
                              << "'-1' is not a valid port number.";
}

void TFormMainServerTest::badPortTextShowsTheErrorAndLeavesTheServerStopped() {
    QFETCH(QString, portText);
    QFETCH(QString, message);
    WindowFixture fixture;
    fixture.SelectLocalhost(portText);
    fixture.Button("BtnStartServer")->click();
    QCOMPARE(fixture.Dialogs->Events, QStringList{QStringLiteral("error: ") + message});
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(!Contains(fixture.LogTexts(), "Server gestartet"));
    // The program goes on: a good port starts the server.
    fixture.Edit("EdPortNr")->clear();
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
}

void TFormMainServerTest::refusedBindIsLoggedInRed() {
    OccupiedPort occupied;
    struct TCase {
        QString Address; // empty: the first one offered, 192.0.2.10, which is not this machine's
        QString Port;
        std::string Line;
    };
    std::vector<TCase> cases = {
        {QStringLiteral("localhost"), QString::number(occupied.Port),
         "Port " + std::to_string(occupied.Port) + " belegt: andere Service-Nr. wählen"},
    };
    // Binding only, nothing is sent; left out where the system binds foreign addresses.
    std::ifstream nonLocalBind("/proc/sys/net/ipv4/ip_nonlocal_bind");
    int nonLocalAllowed = 0;
    if (!(nonLocalBind >> nonLocalAllowed) || nonLocalAllowed == 0) {
        cases.push_back({QString(), QString(), "IP 192.0.2.10 fehlt hier: andere wählen"});
    }
    for (const TCase& refused : cases) {
        WindowFixture fixture;
        QComboBox* addresses = fixture.Combo("CbIP");
        addresses->setCurrentIndex(
            refused.Address.isEmpty() ? 0 : addresses->findText(refused.Address));
        fixture.Edit("EdPortNr")->setText(refused.Port);
        fixture.Button("BtnStartServer")->click();
        QVERIFY(!fixture.Window->TcpServer().Active());
        QVERIFY(fixture.Dialogs->Events.isEmpty());
        QCOMPARE(fixture.LogTexts(), std::vector<std::string>{refused.Line});
        QCOMPARE(fixture.Window->EventLog().Lines().back().Severity, 255);
    }
}

void TFormMainServerTest::startSetsTheProgramFolderAgain() {
    WindowFixture fixture;
    fixture.Dialogs->FolderAnswer = QStringLiteral("/srv/anderswo");
    fixture.Find<QToolButton>("BtnVzAuswahl")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/srv/anderswo"));
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/opt/quorvane/"));
    QCOMPARE(fixture.Edit("EdHtdocsPfad")->text(), QStringLiteral("/opt/quorvane/"));
    // A folder chosen while the server runs stays until the next start.
    fixture.Find<QToolButton>("BtnVzAuswahl")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/srv/anderswo"));
}

void TFormMainServerTest::closingTheWindowStopsTheServer() {
    for (bool start : {false, true}) {
        WindowFixture fixture;
        if (start) {
            fixture.SelectLocalhost();
            fixture.Button("BtnStartServer")->click();
        }
        fixture.Window->show();
        QVERIFY(fixture.Window->close());
        QVERIFY(!fixture.Window->TcpServer().Active());
        QCOMPARE(fixture.LogTexts().back(), std::string("Server angehalten"));
    }
}

void TFormMainServerTest::closingTheWindowWhileServingNeitherCrashesNorHangs() {
    auto fixture = std::make_unique<WindowFixture>();
    fixture->SelectLocalhost();
    fixture->Button("BtnStartServer")->click();
    const std::uint16_t port = fixture->Window->TcpServer().BoundPort();
    // One connection in the middle of its request head, one that has asked for training data.
    LoopbackConnection idle(port);
    idle.Send("GET /Crosstrainer/index.html HTTP/1.1\r\n");
    LoopbackConnection reader(port);
    reader.Send("GET /daten.mc HTTP/1.1\r\n\r\n");
    QVERIFY(reader.ReadAll().rfind("Trainingzeit;", 0) == 0);
    fixture->Window->close();
    fixture.reset();
    // The server is gone and the half-read connection has been ended.
    QCOMPARE(idle.ReadAll(), std::string());
    LoopbackConnection late(port);
    QVERIFY(!late.Connected());
}

// A request whose file name turns into a pipe between the look-up and the open must neither hang
// its worker nor keep the window from going away.
void TFormMainServerTest::closingTheWindowWhileANamePointsToAPipeEndsTheProgram() {
    TTempFolder folder;
    TPageTurningIntoAPipe page(folder);
    auto fixture = std::make_unique<WindowFixture>(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        folder.Path() + "/root/");
    fixture->SelectLocalhost();
    fixture->Button("BtnStartServer")->click();
    const std::uint16_t port = fixture->Window->TcpServer().BoundPort();

    // Found as a page, opened as a pipe: an empty answer after "Pfad: " alone, without
    // "Datei nicht gefunden". Requests are made until one has met the pipe that way.
    int requests = 0;
    bool metThePipe = false;
    while (!metThePipe && requests < 20000) {
        ++requests;
        LoopbackConnection client(port);
        client.Send("GET /page.html HTTP/1.1\r\n\r\n");
        const bool empty = client.ReadAll().empty();
        fixture->Window->ApplyHandedOverLogEntries();
        metThePipe = empty && fixture->Window->EventLog().LastLogText() == "Pfad: /page.html";
    }
    QVERIFY2(metThePipe, "no request found the page and then opened the pipe");

    // More of them under way while the window closes.
    std::atomic<bool> serving{true};
    std::jthread client([port, &serving] {
        while (serving) {
            LoopbackConnection connection(port);
            connection.Send("GET /page.html HTTP/1.1\r\n\r\n");
            connection.ReadAll();
        }
    });
    std::promise<void> destroyed;
    const std::shared_future<void> gone = destroyed.get_future().share();
    std::future<bool> released = std::async(std::launch::async, [&page, gone] {
        if (gone.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
            return false;
        }
        page.ReleaseWaitingOpens(gone);
        return true;
    });
    fixture->Window->close();
    fixture.reset();
    serving = false;
    destroyed.set_value();
    QVERIFY2(!released.get(), "the window waited for a worker stuck opening a pipe");
}

QTEST_MAIN(TFormMainServerTest)
#include "TFormMainServerTest.moc"
