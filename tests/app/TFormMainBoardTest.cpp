// The board's own firmware on a simulated ATmega328P, read by the window through the serial link:
// what the operator sees in the event log, and what the dashboard is answered, when the board is
// reset in the middle of a workout.
#include "LoopbackConnection.h"
#include "WindowFixture.h"

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

class TFormMainBoardTest : public QObject {
    Q_OBJECT

private slots:
    void aResetBoardIsSilentThenSendsAgain();
};

void TFormMainBoardTest::aResetBoardIsSilentThenSendsAgain() {
#if !defined(QUORVANE_BOARD_SIM) || !defined(QUORVANE_FIRMWARE_ELF)
    QSKIP("the firmware and its simulated board are not built");
#else
    char pattern[] = "/tmp/quorvane-board-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const std::string link = (folder / "board").string();
    // Steady at 10.8 km/h, then held in reset for 6 s, longer than the 3 s after which a device
    // counts as silent, then steady again; at a real board's pace.
    QProcess board;
    board.start(QStringLiteral(QUORVANE_BOARD_SIM),
                {"--elf", QUORVANE_FIRMWARE_ELF, "--pty", QString::fromStdString(link),
                 "--power-on-open", "--real-time", "--phase", "8,1000,800", "--reset", "6",
                 "--phase", "60,1000,800"});
    QVERIFY(board.waitForReadyRead(60000));
    QVERIFY(board.readLine().startsWith("pty /dev/pts/"));

    auto fixture = std::make_unique<WindowFixture>(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        "/opt/quorvane/", link);
    fixture->Window->show();
    fixture->SelectLocalhost();
    fixture->Button("BtnStartServer")->click();
    const auto answer = [&] {
        LoopbackConnection client(fixture->Window->TcpServer().BoundPort());
        client.Send("GET /daten.mc HTTP/1.1\r\n\r\n");
        return client.ReadAll();
    };
    const auto logged = [&](const std::string& text) {
        return Contains(fixture->LogTexts(), text);
    };

    QTRY_VERIFY_WITH_TIMEOUT(logged("Gerät " + link + " verbunden, 115200 Baud"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(answer().find("Tempo;10,8\r\n") != std::string::npos, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(logged("Gerät " + link + " sendet nicht"), 60000);
    const std::string silent = answer();
    QVERIFY2(silent.ends_with("Stz2F;Keine Daten vom Gerät\r\n\r\n"), silent.c_str());
    QVERIFY2(silent.find("Strecke;0,00\r\n") == std::string::npos, silent.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(logged("Gerät sendet wieder"), 60000);
    // Started again, the board counts from zero; the link was never lost.
    QVERIFY(!logged("Gerät " + link + " getrennt"));
    QTRY_VERIFY_WITH_TIMEOUT(answer().find("Tempo;10,8\r\n") != std::string::npos, 60000);

    fixture.reset();
    board.terminate();
    QVERIFY(board.waitForFinished(30000));
    QCOMPARE(board.exitCode(), 0);
    fs::remove_all(folder);
#endif
}

QTEST_MAIN(TFormMainBoardTest)
#include "TFormMainBoardTest.moc"
