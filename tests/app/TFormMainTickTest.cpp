// The 100 ms tick: server buttons, event log selection, service URL and the training step; and
// the training data that the running server answers with.
#include "LoopbackConnection.h"
#include "WindowFixture.h"

#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

// The cases build a window through WindowFixture, work its controls by object name and wait with
// the QTRY macros until the window's tick has carried a change into the buttons, the URL, the log
// or the training values. Functions ending in _data supply the rows for the slot of the same name.
// The server cases select localhost, start the server and send a raw request to the port it was
// bound to, so the answer is checked byte by byte. The last case puts its own two clocks into the
// window, so its times are exact and depend on no real waiting.
class TFormMainTickTest : public QObject {
    Q_OBJECT

private slots:
    void serverButtonsFollowTheServerState();
    void urlFollowsAddressAndPortText_data();
    void urlFollowsAddressAndPortText();
    void tickClearsTheLogSelection();
    void trainingAdvancesWithTheTicks();
    void trainingDataPathsAreAnsweredWithTrainingLines_data();
    void trainingDataPathsAreAnsweredWithTrainingLines();
    void trainingTimeRunsOnWhenTheWallClockIsSet();
};

void TFormMainTickTest::serverButtonsFollowTheServerState() {
    WindowFixture fixture;
    QPushButton* start = fixture.Button("BtnStartServer");
    QPushButton* stop = fixture.Button("BtnStop");
    // Both states stand in one condition, so they must hold at the same moment. The wait also
    // matters for the click below, because click() on a disabled button does nothing.
    QTRY_VERIFY(start->isEnabled() && !stop->isEnabled());
    fixture.SelectLocalhost();
    start->click();
    QTRY_VERIFY(!start->isEnabled() && stop->isEnabled());
    stop->click();
    QTRY_VERIFY(start->isEnabled() && !stop->isEnabled());
}

void TFormMainTickTest::urlFollowsAddressAndPortText_data() {
    QTest::addColumn<QString>("typedAddress");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("url");
    // An empty typedAddress means that nothing is typed and the item selected at the start
    // supplies the host.
    QTest::newRow("selected address") << QString() << "29017"
                                      << "http://192.0.2.10:29017/Crosstrainer/index.html";
    // Typed text is no selected item, so the host part stays empty while the port is still shown.
    QTest::newRow("typed address") << "meinrechner"
                                   << "29017"
                                   << "http://:29017/Crosstrainer/index.html";
    QTest::newRow("empty port") << QString() << ""
                                << "http://192.0.2.10:/Crosstrainer/index.html";
    // The port text goes into the URL as it stands, without a check that it is a number.
    QTest::newRow("port not a number") << QString() << "abc"
                                       << "http://192.0.2.10:abc/Crosstrainer/index.html";
}

void TFormMainTickTest::urlFollowsAddressAndPortText() {
    QFETCH(QString, typedAddress);
    QFETCH(QString, portText);
    QFETCH(QString, url);
    WindowFixture fixture;
    if (!typedAddress.isEmpty()) {
        QLineEdit* addressText = fixture.Combo("CbIP")->lineEdit();
        // Selecting the old text first makes the typed keys replace it instead of adding to it.
        addressText->selectAll();
        QTest::keyClicks(addressText, typedAddress);
    }
    fixture.Edit("EdPortNr")->setText(portText);
    QTRY_COMPARE(fixture.Edit("EdURL")->text(), url);

    // Choosing an item from the list again brings its text back into the URL.
    if (!typedAddress.isEmpty()) {
        QComboBox* addresses = fixture.Combo("CbIP");
        // Sends the signal that a pick by the user would send, even if index 0 is already current.
        // The text expected below names port 29017 outright, so a row that types an address must
        // use that port.
        emit addresses->activated(0);
        QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                     QStringLiteral("http://192.0.2.10:29017/Crosstrainer/index.html"));
    }
}

void TFormMainTickTest::tickClearsTheLogSelection() {
    WindowFixture fixture(
        std::make_shared<FakeHostLookup>("nirgendwo", false, std::vector<std::string>{}));
    fixture.LogTexts();
    auto* list = fixture.Find<QListView>("ListBox1");
    QCOMPARE(list->model()->rowCount(), 1);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    // No events are processed between select() and this check, so the tick cannot have cleared the
    // selection yet.
    QVERIFY(list->selectionModel()->hasSelection());
    QTRY_VERIFY(!list->selectionModel()->hasSelection());
}

void TFormMainTickTest::trainingAdvancesWithTheTicks() {
    WindowFixture fixture;
    // Each tick adds 18 raw units to the distance, so 54 stands for at least three ticks.
    QTRY_VERIFY(fixture.Window->TrainingValues().FStrecke.Raw >= 3 * 18);
    // One copy serves both checks, so distance and energy come from the same tick.
    const TTrainingValues values = fixture.Window->TrainingValues();
    // Holds however many ticks have run by now, which keeps the case independent of timing.
    QCOMPARE(values.FStrecke.Raw % 18, 0);
    // Energy is 3.3 times the distance, rounded to the nearest integer by the added 5: 54 gives
    // 1787 / 10 = 178, and 72 gives 2381 / 10 = 238.
    QCOMPARE(values.FEnergie.Raw, (values.FStrecke.Raw * 33 + 5) / 10);
}

void TFormMainTickTest::trainingDataPathsAreAnsweredWithTrainingLines_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("trainingData");
    // The rows pin one rule: ".mc" in lower case anywhere in the request path asks for training
    // data, even before a query, inside a longer extension or in a folder name.
    QTest::newRow("query") << "/x.mc?x" << true;
    QTest::newRow("longer extension") << "/a.mcx" << true;
    QTest::newRow("folder name") << "/daten.mc/werte.txt" << true;
    QTest::newRow("capitals") << "/X.MC" << false;
}

void TFormMainTickTest::trainingDataPathsAreAnsweredWithTrainingLines() {
    QFETCH(QString, path);
    QFETCH(bool, trainingData);
    // A real document root that holds a file of the capitalised name.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("quorvane-tick-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the server reads it.
    std::ofstream(root / "X.MC") << "kein Training";
    WindowFixture fixture(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        root.string() + "/");
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();

    LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
    client.Send("GET " + path.toStdString() + " HTTP/1.1\r\n\r\n");
    const std::string answer = client.ReadAll();
    // Removed before the checks, because a failing QCOMPARE or QVERIFY returns from the function
    // at once and would leave the folder behind.
    std::filesystem::remove_all(root);
    if (!trainingData) {
        QCOMPARE(answer, std::string("HTTP/1.1 200 OK\r\n\r\nkein Training"));
        return;
    }
    // rfind with position 0 matches only at the very start. Training data therefore comes without
    // an HTTP status line, unlike the file answer above.
    QVERIFY2(answer.rfind("Trainingzeit;", 0) == 0, answer.c_str());
    QVERIFY(answer.find("\r\nTempo;7,1\r\nEnergie;") != std::string::npos);
    QVERIFY(answer.find("\r\nPuls;92\r\nStatuszeile1;") != std::string::npos);
    // The size is tested first because size() - 4 would wrap around for a shorter answer.
    QVERIFY(answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "\r\n\r\n") == 0);
}

// NTP sets the clock back a few seconds, the end of summer time by an hour: the status line tells
// the wall clock, while the training time keeps counting what has passed.
void TFormMainTickTest::trainingTimeRunsOnWhenTheWallClockIsSet() {
    // Ten seconds before 03:00 on the night when German summer time ends and the clock goes back
    // to 02:00.
    TDateTime wallNow = EncodeDateTime({2025, 10, 26, 2, 59, 50, 0});
    // A start far from zero shows that the training time is a difference: the first step expects
    // 00:00:10, not 100 hours more.
    TMonotonicMoment trainingNow = TMonotonicMoment{} + std::chrono::hours(100);
    WindowFixture fixture(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        "/opt/quorvane/", {}, [&](TFormMainServices& services) {
            // Both clocks refer to the local variables, so changes made in the loop reach the
            // window. The variables are declared before the fixture and so outlive it.
            services.Clock = [&wallNow] { return wallNow; };
            services.TrainingClock = [&trainingNow] { return trainingNow; };
        });
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    const auto askTraining = [&] {
        LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
        client.Send("GET /daten.mc HTTP/1.1\r\n\r\n");
        return client.ReadAll();
    };

    // The two clocks move independently: WallStepMs is added to the wall clock and may be
    // negative, while Passed is the time that really went by.
    struct TStep {
        std::int64_t WallStepMs;
        std::chrono::milliseconds Passed;
        const char* TrainingLine;
        const char* StatusLine;
    };
    // The steps add up. The wall clock goes from 02:59:50 back 5 s to 02:59:45, then by -3600 + 20
    // s to 02:00:05, while the training time runs 10, 11, 31 s.
    const TStep steps[] = {
        {0, std::chrono::seconds(10), "Trainingzeit;00:00:10", "Statuszeile1;26.10.2025 02:59:50"},
        {-5'000, std::chrono::seconds(1), "Trainingzeit;00:00:11",
         "Statuszeile1;26.10.2025 02:59:45"},
        {-3'600'000 + 20'000, std::chrono::seconds(20), "Trainingzeit;00:00:31",
         "Statuszeile1;26.10.2025 02:00:05"},
    };
    for (const TStep& step : steps) {
        wallNow.LocalMs += step.WallStepMs;
        trainingNow += step.Passed;
        const std::string answer = askTraining();
        // The appended line end makes the whole first line count, so a longer value with the same
        // beginning fails.
        QVERIFY2(answer.rfind(std::string(step.TrainingLine) + "\r\n", 0) == 0, answer.c_str());
        QVERIFY2(answer.find(std::string(step.StatusLine) + "\r\n") != std::string::npos,
                 answer.c_str());
    }
}

QTEST_MAIN(TFormMainTickTest)
#include "TFormMainTickTest.moc"
