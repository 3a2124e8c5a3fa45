// The training data answer fed by a device on the serial link (--serial), through the window's
// own server, with pseudo-terminals in place of the device.
#include "LoopbackConnection.h"
#include "WindowFixture.h"
#include "app/TStartOptions.h"
#include "support/PseudoTerminal.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The answer's lines without the first status line, which is the wall clock, and without the
// empty line that ends it.
std::vector<std::string> LinesWithoutTheClock(const std::string& answer) {
    std::vector<std::string> lines;
    std::istringstream stream(answer);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.rfind("Statuszeile1;", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A window that reads its training values from a device behind a link in a folder of its own.
struct SerialWindow {
    SerialWindow()
        : Folder(MakeFolder()), Link(Folder / "crosstrainer"),
          Fixture(std::make_shared<FakeHostLookup>("testhost", true,
                                                   std::vector<std::string>{"192.0.2.10"}),
                  "/opt/quorvane/", Link.string()) {}
    ~SerialWindow() {
        Fixture.Window.reset();
        fs::remove_all(Folder);
    }

    static fs::path MakeFolder() {
        char pattern[] = "/tmp/quorvane-serial-XXXXXX";
        return ::mkdtemp(pattern);
    }

    std::unique_ptr<PseudoTerminal> PlugIn() const {
        auto terminal = std::make_unique<PseudoTerminal>();
        PointLinkAt(Link, terminal->SlaveName());
        return terminal;
    }

    void OpenAndServe() {
        Fixture.Window->show();
        Fixture.SelectLocalhost();
        Fixture.Button("BtnStartServer")->click();
    }

    std::string Answer() const {
        LoopbackConnection client(Fixture.Window->TcpServer().BoundPort());
        client.Send("GET /daten.mc HTTP/1.1\r\n\r\n");
        return client.ReadAll();
    }

    bool Logged(const std::string& text) const { return Contains(Fixture.LogTexts(), text); }
    std::string Said(const std::string& what) const { return "Gerät " + Link.string() + what; }

    fs::path Folder;
    fs::path Link;
    WindowFixture Fixture;
};

} // namespace

class TFormMainSerialTest : public QObject {
    Q_OBJECT

private slots:
    void deviceLinesBecomeTheAnswer_data();
    void deviceLinesBecomeTheAnswer();
    void silenceAndUnplugShowInTheLogAndTheAnswer();
    void anotherBaudRateOpensTheDeviceAgain();
    void baudOptionIsTheFirstRate();
    void closingTheWindowEndsTheReader();
};

void TFormMainSerialTest::deviceLinesBecomeTheAnswer_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("dropped"); // the log's excerpt of a dropped line, or empty
    const auto answer = [](const char* strecke, const char* tempo, const char* energie,
                           const char* puls, const char* status, const char* zeit = "00:00:00") {
        return QStringList{QString("Trainingzeit;") + zeit, QString("Strecke;") + strecke,
                           QString("Tempo;") + tempo,       QString("Energie;") + energie,
                           QString("Puls;") + puls,         QString::fromUtf8(status)};
    };
    // Every row is followed by "Puls;42" and an empty line, so that once the answer shows it,
    // the reader has taken everything before.
    QTest::newRow("points, rounded as the simulation rounds")
        << QByteArray("Strecke;1.255\nTempo;12.34\nEnergie;100.05\nTrainingzeit;0:12:34\n\n")
        << answer("1,26", "12,3", "100,0", "42", "Stz2; ", "00:12:34") << "";
    QTest::newRow("commas and CR LF")
        << QByteArray("Strecke;2,5\r\nTempo;9,95\r\nEnergie;0,05\r\nPuls;61,5\r\n\r\n")
        << answer("2,50", "10,0", "0,0", "42", "Stz2; ") << "";
    QTest::newRow("unknown keys are ignored")
        << QByteArray("Watt;250\nStrecke;4\nFirmware;1.2;beta\n\n")
        << answer("4,00", "0,0", "0,0", "42", "Stz2; ") << "";
    QTest::newRow("out of range keeps the value before")
        << QByteArray("Strecke;3\nTempo;8\n\nStrecke;100000.01\nTempo;100\n\n")
        << answer("3,00", "8,0", "0,0", "42", "Stz2; ") << "Strecke;100000.01";
    QTest::newRow("a number that does not parse")
        << QByteArray("Energie;1e3\nStrecke;5\n\n") << answer("5,00", "0,0", "0,0", "42", "Stz2; ")
        << "Energie;1e3";
    QTest::newRow("control bytes")
        << QByteArray("Strecke;6\x1b[2J\nEnergie;6\n\n")
        << answer("0,00", "0,0", "6,0", "42", "Stz2; ") << "Strecke;6�[2J";
    QTest::newRow("invalid UTF-8") << QByteArray("Stz2F;Ger\xe4t\nStrecke;7\n\n")
                                   << answer("7,00", "0,0", "0,0", "42", "Stz2; ") << "Stz2F;Ger�t";
    QTest::newRow("an overlong line")
        << QByteArray(200, 'S').append("\nStrecke;8\n\n")
        << answer("8,00", "0,0", "0,0", "42", "Stz2; ") << QString(32, 'S') + "…";
    QTest::newRow("status texts, cut to 40 characters, the error first")
        << QByteArray("Stz2S;Pause\nStz2F;Sensor meldet sich nicht, bitte Kabel prüfen und neu "
                      "starten\n")
        << answer("0,00", "0,0", "0,0", "42", "Stz2F;Sensor meldet sich nicht, bitte Kabel pr")
        << "";
}

void TFormMainSerialTest::deviceLinesBecomeTheAnswer() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, answer);
    QFETCH(QString, dropped);
    SerialWindow window;
    const auto terminal = window.PlugIn();
    window.OpenAndServe();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 115200 Baud")), 30000);
    // The rest of a record begun before the opening is never trusted.
    terminal->Write("ke;99\n\n" + bytes.toStdString() + "Puls;42\n\n");
    std::vector<std::string> expected;
    for (const QString& line : answer) {
        expected.push_back(line.toStdString());
    }
    // The training time is the device's, or counts from the first record: compared when fixed.
    const bool fixedTime = expected.front() != "Trainingzeit;00:00:00";
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::vector<std::string> lines = LinesWithoutTheClock(window.Answer());
            if (!fixedTime && !lines.empty()) {
                lines.front() = expected.front();
            }
            return lines == expected;
        }(),
        30000);
    QVERIFY(window.Logged("Gerät: Zeile verworfen: „ke;99“"));
    if (!dropped.isEmpty()) {
        QVERIFY2(window.Logged("Gerät: Zeile verworfen: „" + dropped.toStdString() + "“"),
                 qPrintable(QString::fromStdString(window.Fixture.LogTexts().back())));
    }
}

void TFormMainSerialTest::silenceAndUnplugShowInTheLogAndTheAnswer() {
    SerialWindow window;
    window.OpenAndServe();
    // Not there yet: said once, in red, and the answer is all zeros with the reason.
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" nicht gefunden")), 30000);
    QVERIFY(LinesWithoutTheClock(window.Answer()) ==
            (std::vector<std::string>{"Trainingzeit;00:00:00", "Strecke;0,00", "Tempo;0,0",
                                      "Energie;0,0", "Puls;0", "Stz2F;Keine Daten vom Gerät"}));
    auto terminal = window.PlugIn();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 115200 Baud")), 30000);
    terminal->Write("\nStrecke;12.5\nPuls;130\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(window.Answer().find("Strecke;12,50\r\n") != std::string::npos, 30000);

    // Silent: the last values stay, the second status line says why.
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" sendet nicht")), 30000);
    const std::string silent = window.Answer();
    QVERIFY2(silent.find("Strecke;12,50\r\n") != std::string::npos, silent.c_str());
    QVERIFY2(silent.find("Puls;130\r\n") != std::string::npos, silent.c_str());
    QVERIFY2(silent.ends_with("Stz2F;Keine Daten vom Gerät\r\n\r\n"), silent.c_str());
    terminal->Write("Strecke;12.6\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged("Gerät sendet wieder"), 30000);

    // Unplugged, and back at the same name on another terminal, without a restart.
    terminal->Hangup();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" getrennt")), 30000);
    terminal = window.PlugIn();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto texts = window.Fixture.LogTexts();
            return std::count(texts.begin(), texts.end(), window.Said(" verbunden, 115200 Baud")) ==
                   2;
        }(),
        30000);
    terminal->Write("\nStrecke;12.7\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(window.Answer().find("Strecke;12,70\r\n") != std::string::npos, 30000);
    const auto lines = window.Fixture.Window->EventLog().Lines();
    const auto redLines = std::count_if(lines.begin(), lines.end(),
                                        [](const TLogLine& line) { return line.Severity == 255; });
    // "nicht gefunden", "sendet nicht", "getrennt".
    QCOMPARE(redLines, 3);
}

void TFormMainSerialTest::anotherBaudRateOpensTheDeviceAgain() {
    SerialWindow window;
    const auto terminal = window.PlugIn();
    window.OpenAndServe();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 115200 Baud")), 30000);
    QComboBox* rates = window.Fixture.Combo("CbBaudRate");
    rates->setCurrentIndex(rates->findText(QStringLiteral("9600")));
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 9600 Baud")), 30000);
    rates->setCurrentIndex(rates->findText(QStringLiteral("14400")));
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 14400 Baud")), 30000);
}

void TFormMainSerialTest::baudOptionIsTheFirstRate() {
    SerialWindow window;
    const auto terminal = window.PlugIn();
    TStartOptions options;
    options.Baud = "57600";
    QCOMPARE(FillStartOptions(*window.Fixture.Window, options), std::nullopt);
    window.OpenAndServe();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 57600 Baud")), 30000);
    QVERIFY(!window.Logged(window.Said(" verbunden, 115200 Baud")));
}

void TFormMainSerialTest::closingTheWindowEndsTheReader() {
    SerialWindow window;
    auto terminal = window.PlugIn();
    window.OpenAndServe();
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged(window.Said(" verbunden, 115200 Baud")), 30000);
    terminal->Write("\nStrecke;1\n"); // half a record: the reader waits for the rest
    // And the device babbles while the window closes.
    std::atomic<bool> closed = false;
    std::thread babble([&] {
        for (int line = 0; !closed; ++line) {
            terminal->WriteWhatFits("Puls;" + std::string(line % 200, '9') + "\x01\n");
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(window.Logged("Gerät: Zeile verworfen: „Puls;�“"), 30000);
    window.Fixture.Window->close();
    window.Fixture.Window.reset();
    closed = true;
    babble.join();
    // Its terminal is free again: another reader can take it.
    const int handle = ::open(terminal->SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(handle >= 0);
    QCOMPARE(::flock(handle, LOCK_EX | LOCK_NB), 0);
    ::close(handle);
}

QTEST_MAIN(TFormMainSerialTest)
#include "TFormMainSerialTest.moc"
