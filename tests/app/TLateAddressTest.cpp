// Addresses that appear while the program runs: --bind waits for its address, and "IP-Adresse"
// offers what has come when it drops down.
#include "LoopbackConnection.h"
#include "WindowFixture.h"
#include "app/TAddressWait.h"
#include "app/TStartOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <condition_variable>
#include <mutex>

namespace {

// A host whose addresses the test changes while the window reads them on another thread, and
// whose resolver can be held, as one that waits for a name server not reachable yet.
class ChangingHost final : public THostLookup {
public:
    explicit ChangingHost(std::vector<std::string> addresses) : FAddresses(std::move(addresses)) {}

    std::string HostName() override { return "testhost"; }
    bool ResolveAddresses(const std::string&, std::vector<std::string>& addresses) override {
        std::unique_lock lock(FLock);
        ++FAnswered;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FHeld; });
        addresses.insert(addresses.end(), FAddresses.begin(), FAddresses.end());
        return true;
    }

    void SetAddresses(std::vector<std::string> addresses) {
        const std::lock_guard lock(FLock);
        FAddresses = std::move(addresses);
    }
    void Hold() {
        const std::lock_guard lock(FLock);
        FHeld = true;
    }
    void Let() {
        {
            const std::lock_guard lock(FLock);
            FHeld = false;
        }
        FChanged.notify_all();
    }
    int Answered() {
        const std::lock_guard lock(FLock);
        return FAnswered;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FAddresses;
    bool FHeld = false;
    int FAnswered = 0;
};

QStringList Items(const QComboBox* comboBox) {
    QStringList items;
    for (int index = 0; index < comboBox->count(); ++index) {
        items << comboBox->itemText(index);
    }
    return items;
}

// 127.0.0.2: a loopback address that the test's host "gets" late and the server can bind to.
constexpr in_addr_t SecondLoopbackAddress = 0x7F000002;

} // namespace

class TLateAddressTest : public QObject {
    Q_OBJECT

private slots:
    void bindWaitsForItsAddressThenStarts();
    void addressThatNeverComesEndsTheProgram();
    void operatorWhoStartsMeanwhileEndsTheWait();
    void listReadsAgainWhenItDropsDown();
    void slowResolverDoesNotHoldTheWindowUp();
};

void TLateAddressTest::bindWaitsForItsAddressThenStarts() {
    auto host = std::make_shared<ChangingHost>(std::vector<std::string>{"192.0.2.10"});
    WindowFixture fixture(host);
    TStartOptions options;
    options.Bind = "127.0.0.2";
    options.Port = ""; // the system chooses a free port
    options.Start = true;
    QVERIFY(FillStartOptions(*fixture.Window, options));
    std::vector<std::string> givenUp;
    const auto wait =
        WaitForBindAddress(*fixture.Window, options, BindAddressWaitLimit,
                           [&givenUp](const std::string& message) { givenUp.push_back(message); });
    QCOMPARE(fixture.LogTexts(), std::vector<std::string>{"Warte auf Adresse 127.0.0.2 …"});
    // Read again and again, and still not there: nothing is started.
    const int answered = host->Answered();
    QTRY_VERIFY_WITH_TIMEOUT(host->Answered() >= answered + 2, 30000);
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(wait->Waiting());

    host->SetAddresses({"192.0.2.10", "127.0.0.2"});
    QTRY_VERIFY_WITH_TIMEOUT(fixture.Window->TcpServer().Active(), 30000);
    QVERIFY(!wait->Waiting());
    auto* addresses = fixture.Combo("CbIP");
    QCOMPARE(Items(addresses), (QStringList{"192.0.2.10", "127.0.0.2", "localhost"}));
    QCOMPARE(addresses->currentText(), QStringLiteral("127.0.0.2"));
    const TTcpServer& server = fixture.Window->TcpServer();
    QCOMPARE(server.LocalHost(), std::string("127.0.0.2"));
    QCOMPARE(fixture.LogTexts(),
             (std::vector<std::string>{"Warte auf Adresse 127.0.0.2 …", "Server gestartet",
                                       "Port " + std::to_string(server.BoundPort()) +
                                           " vom System gewählt"}));
    LoopbackConnection client(server.BoundPort(), SecondLoopbackAddress);
    QVERIFY(client.Connected());
    client.Send("GET /Crosstrainer/daten.mc HTTP/1.1\r\n\r\n");
    const std::string answer = client.ReadAll();
    QVERIFY2(answer.rfind("Trainingzeit;", 0) == 0, answer.c_str());
    QVERIFY(givenUp.empty());
}

void TLateAddressTest::addressThatNeverComesEndsTheProgram() {
    auto host = std::make_shared<ChangingHost>(std::vector<std::string>{"192.0.2.10"});
    WindowFixture fixture(host);
    TStartOptions options;
    options.Bind = "192.0.2.99";
    options.Port = "8080";
    options.Start = true;
    QVERIFY(FillStartOptions(*fixture.Window, options));
    // Filled in while waiting, so that the window shows what will be started.
    QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("8080"));
    std::vector<std::string> givenUp;
    const auto wait =
        WaitForBindAddress(*fixture.Window, options, std::chrono::seconds(1),
                           [&givenUp](const std::string& message) { givenUp.push_back(message); });
    QTRY_VERIFY_WITH_TIMEOUT(!givenUp.empty(), 30000);
    QCOMPARE(givenUp, std::vector<std::string>{
                          "quorvane: --bind: „192.0.2.99“ ist auch nach 1 s keine Adresse "
                          "dieses Rechners\n"
                          "Zur Wahl stehen: 192.0.2.10, localhost (auch 127.0.0.1)\n"
                          "Mehr dazu: quorvane --help\n"});
    QVERIFY(!wait->Waiting());
    QVERIFY(!fixture.Window->TcpServer().Active());
    // The address coming afterwards changes nothing any more.
    host->SetAddresses({"192.0.2.99"});
    fixture.Window->ReadHostAddressesAgain();
    QTRY_COMPARE(Items(fixture.Combo("CbIP")),
                 (QStringList{"192.0.2.99", "192.0.2.10", "localhost"}));
    QVERIFY(!fixture.Window->TcpServer().Active());
    QCOMPARE(givenUp.size(), std::size_t{1});
}

// The operator may not want to wait: a start of their own ends the wait, and neither the
// address coming later nor the limit changes their server.
void TLateAddressTest::operatorWhoStartsMeanwhileEndsTheWait() {
    auto host = std::make_shared<ChangingHost>(std::vector<std::string>{"192.0.2.10"});
    WindowFixture fixture(host);
    TStartOptions options;
    options.Bind = "127.0.0.2";
    options.Start = true;
    QVERIFY(FillStartOptions(*fixture.Window, options));
    std::vector<std::string> givenUp;
    const auto wait =
        WaitForBindAddress(*fixture.Window, options, std::chrono::seconds(2),
                           [&givenUp](const std::string& message) { givenUp.push_back(message); });
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
    QTRY_VERIFY_WITH_TIMEOUT(!wait->Waiting(), 30000);
    host->SetAddresses({"192.0.2.10", "127.0.0.2"});
    fixture.Window->ReadHostAddressesAgain();
    QTRY_COMPARE(Items(fixture.Combo("CbIP")),
                 (QStringList{"192.0.2.10", "127.0.0.2", "localhost"}));
    QCOMPARE(fixture.Combo("CbIP")->currentText(), QStringLiteral("localhost"));
    QCOMPARE(fixture.Window->TcpServer().LocalHost(), std::string("localhost"));
    QVERIFY(givenUp.empty());
}

void TLateAddressTest::listReadsAgainWhenItDropsDown() {
    auto host = std::make_shared<ChangingHost>(std::vector<std::string>{"192.0.2.10"});
    WindowFixture fixture(host);
    fixture.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.Window.get()));
    auto* addresses = fixture.Combo("CbIP");
    QCOMPARE(Items(addresses), (QStringList{"192.0.2.10", "localhost"}));
    addresses->setCurrentIndex(1);

    // A new address is offered; "localhost" stays selected.
    host->SetAddresses({"192.0.2.10", "198.51.100.7"});
    addresses->showPopup();
    QTRY_COMPARE(Items(addresses), (QStringList{"192.0.2.10", "198.51.100.7", "localhost"}));
    addresses->hidePopup();
    QCOMPARE(addresses->currentText(), QStringLiteral("localhost"));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://localhost:29017/Crosstrainer/index.html"));

    // The chosen address goes away for a while: it stays the choice.
    addresses->setCurrentIndex(1);
    host->SetAddresses({"192.0.2.10"});
    addresses->showPopup();
    QTRY_COMPARE(Items(addresses), (QStringList{"192.0.2.10", "198.51.100.7", "localhost"}));
    host->SetAddresses({"203.0.113.5"});
    addresses->hidePopup();
    addresses->showPopup();
    QTRY_COMPARE(Items(addresses), (QStringList{"203.0.113.5", "198.51.100.7", "localhost"}));
    addresses->hidePopup();
    QCOMPARE(addresses->currentText(), QStringLiteral("198.51.100.7"));

    // Typed text stays typed, and no item counts as selected.
    addresses->lineEdit()->selectAll();
    QTest::keyClicks(addresses->lineEdit(), QStringLiteral("10.1.2.3"));
    host->SetAddresses({"203.0.113.5", "192.0.2.10"});
    addresses->showPopup();
    QTRY_COMPARE(Items(addresses),
                 (QStringList{"203.0.113.5", "192.0.2.10", "198.51.100.7", "localhost"}));
    addresses->hidePopup();
    QCOMPARE(addresses->currentText(), QStringLiteral("10.1.2.3"));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://:29017/Crosstrainer/index.html"));
}

// The resolver may wait for a name server while the network comes up; the window goes on
// meanwhile, and the reading arrives when the resolver answers.
void TLateAddressTest::slowResolverDoesNotHoldTheWindowUp() {
    auto host = std::make_shared<ChangingHost>(std::vector<std::string>{"192.0.2.10"});
    WindowFixture fixture(host);
    // Let go before the window goes, which waits for the reading in progress.
    struct TLetGo {
        ChangingHost& Host;
        ~TLetGo() { Host.Let(); }
    } letGo{*host};
    host->Hold();
    host->SetAddresses({"192.0.2.10", "198.51.100.7"});
    const int answered = host->Answered();
    fixture.Window->ReadHostAddressesAgain();
    QTRY_COMPARE(host->Answered(), answered + 1);
    // The tick still runs: it shows a port typed while the resolver waits.
    fixture.Edit("EdPortNr")->setText(QStringLiteral("8080"));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://192.0.2.10:8080/Crosstrainer/index.html"));
    QCOMPARE(fixture.Combo("CbIP")->count(), 2);
    host->Let();
    QTRY_COMPARE(Items(fixture.Combo("CbIP")),
                 (QStringList{"192.0.2.10", "198.51.100.7", "localhost"}));
}

QTEST_MAIN(TLateAddressTest)
#include "TLateAddressTest.moc"
