// What the program prints before its window exists fits a terminal of 80 columns: every line of
// the usage text and of each mistake, with the longest values a call can bring.
#include "WindowFixture.h"
#include "app/TStartOptions.h"

#include <QTest>

namespace {

std::vector<std::string> ToArguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (const QString& argument : list) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}

// Addresses as wide as IPv4 addresses get, as many as a machine with bridges and tunnels has.
std::vector<std::string> ManyAddresses() {
    std::vector<std::string> addresses;
    for (int index = 100; index < 112; ++index) {
        addresses.push_back("192.168.255." + std::to_string(index));
    }
    return addresses;
}

// Every line that is longer than 80 columns, with its width; the text ends with a line break.
QString LinesTooWide(const QString& text) {
    QString tooWide;
    if (!text.endsWith(QLatin1Char('\n'))) {
        tooWide += QStringLiteral("(no line break at the end)\n");
    }
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Every character of these texts takes one column ("„", "“", "…" and umlauts included).
        if (line.size() > 80) {
            tooWide += QStringLiteral("%1: %2\n").arg(line.size()).arg(line);
        }
    }
    return tooWide;
}

} // namespace

class TCommandLineWidthTest : public QObject {
    Q_OBJECT

private slots:
    void everyLineFitsEightyColumns_data();
    void everyLineFitsEightyColumns();
    void choicesWrapUnderTheFirst();
    void windowsRefusalFitsEightyColumns();
    void missingDisplayFitsEightyColumns();
};

void TCommandLineWidthTest::everyLineFitsEightyColumns_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString long1k(1024, QLatin1Char('x'));
    const QString umlauts(300, QChar(0xFC));
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("bind without an address") << QStringList{"--bind"} << 2;
    QTest::newRow("bind followed by an option") << QStringList{"--bind", "--start"} << 2;
    QTest::newRow("port without a number") << QStringList{"--port"} << 2;
    QTest::newRow("serial without a device") << QStringList{"--serial"} << 2;
    QTest::newRow("baud without a rate") << QStringList{"--baud"} << 2;
    QTest::newRow("start with a value") << QStringList{"--start=" + long1k} << 2;
    QTest::newRow("short port") << QStringList{"--port", "70000"} << 2;
    QTest::newRow("long port") << QStringList{"--port", long1k} << 2;
    QTest::newRow("port of umlauts") << QStringList{"--port", umlauts} << 2;
    QTest::newRow("short rate") << QStringList{"--baud", "7"} << 2;
    QTest::newRow("long rate") << QStringList{"--baud", long1k} << 2;
    QTest::newRow("long unknown option") << QStringList{"--" + long1k} << 2;
    QTest::newRow("long stray argument") << QStringList{long1k} << 2;
    QTest::newRow("long argument after the end") << QStringList{"--", long1k} << 2;
    QTest::newRow("long name as the address") << QStringList{"--bind", long1k} << 2;
    QTest::newRow("workouts without a device") << QStringList{"--workouts", long1k} << 2;
    QTest::newRow("no workouts without a device") << QStringList{"--no-workouts"} << 2;
    QTest::newRow("workouts and no workouts")
        << QStringList{"--serial", "x", "--workouts", "x", "--no-workouts"} << 2;
    QTest::newRow("workouts without a folder") << QStringList{"--workouts"} << 2;
    QTest::newRow("loopback address never offered") << QStringList{"--bind", "127.0.0.5"} << 2;
}

void TCommandLineWidthTest::everyLineFitsEightyColumns() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    FakeHostLookup lookup("testhost", true, ManyAddresses());
    const TCommandLine result = ParseCommandLine(ToArguments(arguments), lookup);
    QCOMPARE(result.ExitCode, std::optional<int>(exitCode));
    const QString text = QString::fromStdString(result.Message);
    QVERIFY2(LinesTooWide(text).isEmpty(), qPrintable(LinesTooWide(text) + "in:\n" + text));
}

// A long list of choices goes on over several lines, each address whole and once, the lines
// after the first set in under the first choice.
void TCommandLineWidthTest::choicesWrapUnderTheFirst() {
    FakeHostLookup lookup("testhost", true, ManyAddresses());
    const TCommandLine result = ParseCommandLine({"--bind", "127.0.0.5"}, lookup);
    const QStringList lines = QString::fromStdString(result.Message).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() > 4, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines[1].startsWith(QStringLiteral("Zur Wahl stehen: 192.168.255.100, ")));
    const QString indent(QStringLiteral("Zur Wahl stehen: ").size(), QLatin1Char(' '));
    QString choices = lines[1];
    for (int index = 2; index < lines.size() - 2; ++index) {
        QVERIFY2(lines[index].startsWith(indent + "192.168.255.") ||
                     lines[index].startsWith(indent + "localhost"),
                 qPrintable(lines[index]));
        choices += QLatin1Char(' ') + lines[index].mid(indent.size());
    }
    QStringList expected;
    for (const std::string& address : ManyAddresses()) {
        expected << QString::fromStdString(address);
    }
    expected << QStringLiteral("localhost (auch 127.0.0.1)");
    QCOMPARE(choices, QStringLiteral("Zur Wahl stehen: ") + expected.join(QStringLiteral(", ")));
    QCOMPARE(lines[lines.size() - 2], QStringLiteral("Mehr dazu: quorvane --help"));
}

// The same refusal when the window offers other addresses than the command line was checked
// against.
void TCommandLineWidthTest::windowsRefusalFitsEightyColumns() {
    WindowFixture fixture(std::make_shared<FakeHostLookup>("testhost", true, ManyAddresses()));
    TStartOptions options;
    options.Bind = std::string(1024, 'x');
    const auto mistake = FillStartOptions(*fixture.Window, options);
    QVERIFY(mistake);
    const QString text = QString::fromStdString(*mistake);
    QVERIFY2(text.contains(QStringLiteral("192.168.255.111,")) &&
                 text.contains(QStringLiteral("localhost (auch 127.0.0.1)")),
             qPrintable(text));
    QVERIFY2(LinesTooWide(text).isEmpty(), qPrintable(LinesTooWide(text) + "in:\n" + text));
}

void TCommandLineWidthTest::missingDisplayFitsEightyColumns() {
    const auto outcome = MissingDisplay([](const char*) -> const char* { return nullptr; });
    QVERIFY(outcome);
    const QString text = QString::fromStdString(outcome->Message);
    QVERIFY2(LinesTooWide(text).isEmpty(), qPrintable(LinesTooWide(text) + "in:\n" + text));
}

QTEST_MAIN(TCommandLineWidthTest)
#include "TCommandLineWidthTest.moc"
