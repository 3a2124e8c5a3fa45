// The command line that fills "IP-Adresse", "Service-Nr." and "Baud Rate", names the device
// to read, and presses "Start".
#include "app/TStartOptions.h"

#include "LoopbackConnection.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <map>

namespace {

// The list holds only what follows the program name. Text becomes UTF-8, so "ü" is two bytes for
// the parser, and an empty argument stays an argument.
std::vector<std::string> ToArguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (const QString& argument : list) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}

// Keeps an option that was not given apart from one given with an empty value: "--port=" shows as
// "", no "--port" at all as "(none)".
QString Shown(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QStringLiteral("(none)");
}

// A host with one address of its own, as the window tests have it.
TCommandLine Parse(const QStringList& arguments) {
    FakeHostLookup lookup("testhost", true, {"192.0.2.10"});
    return ParseCommandLine(ToArguments(arguments), lookup);
}

// The program's own environment, as far as it names a display.
TEnvironment EnvironmentOf(const std::map<std::string, std::string>& variables) {
    // The map is captured by value, so the function may outlive the argument. Like getenv() it
    // returns a null pointer for an unset variable and "" for one that is set but empty. The
    // pointers lead into the captured map and are good only as long as that function object lives.
    return [variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

} // namespace

// QtTest runs the private slots as tests in the order of their declaration. A slot ending in _data
// builds the rows for the slot of the same name, which then runs once per row and fetches the
// columns by name and exact type.
class TStartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineIsReadOrRefused_data();
    void commandLineIsReadOrRefused();
    void serialLinkOptionsAreReadOrRefused_data();
    void serialLinkOptionsAreReadOrRefused();
    void serialOptionNamesTheWindowsDevice();
    void workoutFolderFollowsTheOptions_data();
    void workoutFolderFollowsTheOptions();
    void refusedBindNamesTheChoices_data();
    void refusedBindNamesTheChoices();
    void addressesToWaitForAreAccepted_data();
    void addressesToWaitForAreAccepted();
    void localhostNeedsNoLookup();
    void longValuesAreEchoedShortened_data();
    void longValuesAreEchoedShortened();
    void noDisplayIsReported_data();
    void noDisplayIsReported();
    void optionsFillTheWindowAndStartServes();
    void bindChoosesAmongTheOfferedAddresses_data();
    void bindChoosesAmongTheOfferedAddresses();
    void noOptionsLeaveTheWindowAsItIs();
    void helpAndMistakesEndBeforeAnyDisplayIsOpened_data();
    void helpAndMistakesEndBeforeAnyDisplayIsOpened();
    void validCallWithoutDisplayEndsWithAHint();
    void unreachableDisplayEndsWithAHint_data();
    void unreachableDisplayEndsWithAHint();
};

// Rows with exit code 0 or 2 leave bind, port and start at their defaults, since the test does not
// look at them once the program is to end.
void TStartOptionsTest::commandLineIsReadOrRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program runs
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("(none)");
    QTest::newRow("none") << QStringList{} << -1 << none << none << false << QString();
    QTest::newRow("all three") << QStringList{"--bind", "localhost", "--port", "80", "--start"}
                               << -1 << "localhost"
                               << "80" << true << QString();
    QTest::newRow("with equals signs")
        << QStringList{"--start", "--port=8080", "--bind=192.0.2.10"} << -1 << "192.0.2.10"
        << "8080" << true << QString();
    QTest::newRow("service name") << QStringList{"--port", "http"} << -1 << none << "http" << false
                                  << QString();
    // An empty value after the equals sign is a value, so the expected port is "" and not
    // "(none)".
    QTest::newRow("empty port lets the system choose")
        << QStringList{"--port="} << -1 << none << "" << false << QString();
    // Repeating an option is no mistake; the later value replaces the earlier one.
    QTest::newRow("the last one counts")
        << QStringList{"--port", "1", "--port", "2"} << -1 << none << "2" << false << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << none << none << false
                          << "--bind ADRESSE";
    // Help is given with exit code 0 although "--nonsense" alone would be refused with 2.
    QTest::newRow("short help wins over the rest")
        << QStringList{"--start", "-h", "--nonsense"} << 0 << none << none << false
        << "Aufruf: quorvane";
    // The whole message except its last line, as 70000 lies above the largest port, 65535. The
    // other port rows check only the part that differs.
    QTest::newRow("port too large")
        << QStringList{"--port", "70000"} << 2 << none << none << false
        << "quorvane: --port: „70000“ ist weder Portnummer noch Dienstname\n"
           "Erlaubt sind 0 bis 65535 oder ein Dienstname aus /etc/services wie http\n";
    QTest::newRow("negative port")
        << QStringList{"--port=-1"} << 2 << none << none << false << "„-1“ ist weder Portnummer";
    // One dash is no option of this program, so the argument is the value.
    QTest::newRow("negative port as the next argument")
        << QStringList{"--port", "-1"} << 2 << none << none << false << "„-1“ ist weder Portnummer";
    // Blanks are not trimmed: "80 " is neither a number nor a service name.
    QTest::newRow("port with a blank")
        << QStringList{"--port", "80 "} << 2 << none << none << false << "„80 “ ist weder";
    QTest::newRow("port without value") << QStringList{"--start", "--port"} << 2 << none << none
                                        << false << "--port braucht eine Portnummer";
    QTest::newRow("bind without value")
        << QStringList{"--bind"} << 2 << none << none << false << "--bind braucht eine Adresse";
    QTest::newRow("empty bind") << QStringList{"--bind="} << 2 << none << none << false
                                << "--bind braucht eine Adresse";
    // An option where the value belongs: the value was forgotten, the option is no address.
    QTest::newRow("bind followed by an option")
        << QStringList{"--bind", "--start"} << 2 << none << none << false
        << "quorvane: --bind braucht eine Adresse, zum Beispiel --bind localhost\n";
    // Even "--" is not taken as a value, so the mistake is the missing address and not a stray
    // argument.
    QTest::newRow("bind followed by the end of options")
        << QStringList{"--bind", "--", "--start"} << 2 << none << none << false
        << "--bind braucht eine Adresse";
    QTest::newRow("port followed by an option")
        << QStringList{"--port", "--start"} << 2 << none << none << false
        << "--port braucht eine Portnummer";
    // After an equals sign the value is plainly meant as one, so "--start" is judged as an address
    // and the message says so, instead of asking for a value.
    QTest::newRow("an option as the value after an equals sign")
        << QStringList{"--bind=--start"} << 2 << none << none << false
        << "„--start“ ist keine IPv4-Adresse";
    QTest::newRow("start with a value")
        << QStringList{"--start=yes"} << 2 << none << none << false << "--start nimmt keinen Wert";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << none << none << false
                                    << "unbekannte Option „--verbose“";
    // "--start" takes no value, so the "80" behind it stands alone, and the program has no use for
    // a bare argument.
    QTest::newRow("stray argument") << QStringList{"--start", "80"} << 2 << none << none << false
                                    << "unerwartetes Argument „80“";
    // The marker itself is dropped without complaint, and "--start" ahead of it still counts.
    QTest::newRow("end of options")
        << QStringList{"--start", "--"} << -1 << none << none << true << QString();
    // Behind the marker "--start" is a plain argument, so it does not start anything and is
    // refused like "80" above.
    QTest::newRow("an option after the end of options")
        << QStringList{"--", "--start"} << 2 << none << none << false
        << "unerwartetes Argument „--start“";
    // The loopback address is turned into "localhost", the text the window offers, so later steps
    // need to compare only one spelling.
    QTest::newRow("127.0.0.1 is the localhost choice")
        << QStringList{"--bind", "127.0.0.1"} << -1 << "localhost" << none << false << QString();
    QTest::newRow("an address of the host")
        << QStringList{"--bind=192.0.2.10"} << -1 << "192.0.2.10" << none << false << QString();
    // Both values are wrong and "--bind" comes first, yet the port is reported: the address is
    // looked at only after the other options have been read without a mistake.
    QTest::newRow("a mistake before the address is looked at")
        << QStringList{"--bind", "256.1.1.1", "--port", "x"} << 2 << none << none << false
        << "quorvane: --port: „x“";
}

// Two kinds of refusal: text that is no IPv4 address in dotted form, and a well-formed address
// that this machine cannot be given. The wording of the mistake differs, the list of choices does
// not.
void TStartOptionsTest::refusedBindNamesTheChoices_data() {
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("hostFound");
    QTest::addColumn<QString>("mistake");
    QTest::addColumn<QString>("choices");
    const QString both = QStringLiteral("Zur Wahl stehen: 192.0.2.10, localhost (auch 127.0.0.1)");
    QTest::newRow("no IPv4 address")
        << "256.1.1.1" << true << "„256.1.1.1“ ist keine IPv4-Adresse" << both;
    // Well-formed, but it stands for all addresses and is not one to choose, even though the
    // server can listen on it when the address is typed in the window.
    QTest::newRow("every address")
        << "0.0.0.0" << true << "„0.0.0.0“ ist keine Adresse dieses Rechners" << both;
    QTest::newRow("IPv6 loopback") << "::1" << true << "„::1“ ist keine IPv4-Adresse" << both;
    QTest::newRow("another loopback address")
        << "127.0.0.2" << true << "„127.0.0.2“ ist keine Adresse dieses Rechners" << both;
    // A name gets the same answer as a malformed address, because it is not resolved.
    QTest::newRow("a name that does not resolve")
        << "nirgends.invalid" << true << "„nirgends.invalid“ ist keine IPv4-Adresse" << both;
    QTest::newRow("this network") << "0.1.2.3" << true
                                  << "„0.1.2.3“ ist keine Adresse dieses Rechners" << both;
    QTest::newRow("multicast") << "224.0.0.1" << true
                               << "„224.0.0.1“ ist keine Adresse dieses Rechners" << both;
    QTest::newRow("broadcast") << "255.255.255.255" << true
                               << "„255.255.255.255“ ist keine Adresse dieses Rechners" << both;
    // When the host name does not resolve there are no addresses of its own to list, so localhost
    // is the one choice left.
    QTest::newRow("host name not found")
        << "127.0.0.2" << false << "„127.0.0.2“ ist keine Adresse dieses Rechners"
        << "Zur Wahl stehen: localhost (auch 127.0.0.1)";
}

void TStartOptionsTest::addressesToWaitForAreAccepted_data() {
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("hostFound");
    QTest::newRow("another host's address") << "192.0.2.99" << true;
    // The address belongs to the fake host, but the lookup would fail. It is accepted because the
    // lookup is not needed for it.
    QTest::newRow("host name not found yet") << "192.0.2.10" << false;
    QTest::newRow("a private network") << "10.0.0.1" << true;
    QTest::newRow("the last unicast address") << "223.255.255.254" << true;
    QTest::newRow("the first") << "1.0.0.0" << true;
}

// Not on offer yet, but a network may give it to this machine: the window waits for it, so it
// is accepted without asking the host.
void TStartOptionsTest::addressesToWaitForAreAccepted() {
    QFETCH(QString, bind);
    QFETCH(bool, hostFound);
    FakeHostLookup lookup("testhost", hostFound, {"192.0.2.10"});
    const TCommandLine result = ParseCommandLine({"--bind", bind.toStdString(), "--start"}, lookup);
    // No exit code means that the program goes on to open its window.
    QCOMPARE(result.ExitCode, std::nullopt);
    QCOMPARE(result.Options.Bind, std::optional<std::string>(bind.toStdString()));
    // The address alone settles the matter, so not even the host's own name was resolved.
    QVERIFY(lookup.ResolvedNames.empty());
}

// Checked against the host's addresses before any window exists, with the window's own lookup.
void TStartOptionsTest::refusedBindNamesTheChoices() {
    QFETCH(QString, bind);
    QFETCH(bool, hostFound);
    QFETCH(QString, mistake);
    QFETCH(QString, choices);
    FakeHostLookup lookup("testhost", hostFound, {"192.0.2.10"});
    // Port and start are valid here, so that reading gets as far as the address and its refusal is
    // the message to expect.
    const TCommandLine result =
        ParseCommandLine({"--port", "80", "--bind", bind.toStdString(), "--start"}, lookup);
    // The host's own name is resolved exactly once, to list the choices. The refused text itself
    // is never looked up, which matters for "nirgends.invalid".
    QCOMPARE(lookup.ResolvedNames, std::vector<std::string>{"testhost"});
    QCOMPARE(result.ExitCode, std::optional<int>(2));
    // Compared in full: one line for the mistake, one for the choices, one that says where to read
    // more.
    QCOMPARE(QString::fromStdString(result.Message), QStringLiteral("quorvane: --bind: ") +
                                                         mistake + "\n" + choices +
                                                         "\nMehr dazu: quorvane --help\n");
}

// Both spellings end as "localhost" and leave the host alone, so a start on the local machine
// cannot be held up by name resolution.
void TStartOptionsTest::localhostNeedsNoLookup() {
    for (const char* bind : {"localhost", "127.0.0.1"}) {
        FakeHostLookup lookup;
        const TCommandLine result = ParseCommandLine({"--bind", bind}, lookup);
        QCOMPARE(result.ExitCode, std::nullopt);
        QCOMPARE(result.Options.Bind, std::optional<std::string>("localhost"));
        // Neither the host's name was asked for nor any name resolved.
        QCOMPARE(lookup.HostNameCalls, 0);
        QVERIFY(lookup.ResolvedNames.empty());
    }
}

// A value is echoed as far as its line has room within 80 columns, so that a pasted page of text
// neither fills the terminal nor pushes the rest of the line off its end.
void TStartOptionsTest::longValuesAreEchoedShortened_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("echoed");
    const QString tenKilobytes(10 * 1024, QLatin1Char('9'));
    const auto nines = [](int count) { return QString(count, QLatin1Char('9')); };
    // "quorvane: --bind: „“ ist keine IPv4-Adresse" leaves 37 columns.
    QTest::newRow("address") << QStringList{"--bind", tenKilobytes} << nines(36) + "…";
    // The longest address echoed whole: 43 columns of message and 37 of value make exactly 80.
    QTest::newRow("address that fills its line") << QStringList{"--bind", nines(37)} << nines(37);
    // One character too many. The ellipsis needs a column as well, so 36 digits and "…" fill the
    // 37 columns, and not 37 digits and "…".
    QTest::newRow("address one longer") << QStringList{"--bind", nines(38)} << nines(36) + "…";
    // "quorvane: --port: „“ ist weder Portnummer noch Dienstname" leaves 23.
    QTest::newRow("port") << QStringList{"--port", tenKilobytes} << nines(22) + "…";
    // "quorvane: unbekannte Option „“" takes 30 columns and leaves 50: two dashes, 47 digits and
    // the ellipsis.
    QTest::newRow("option") << QStringList{"--" + tenKilobytes} << "--" + nines(47) + "…";
    // "quorvane: unerwartetes Argument „“" takes 34 columns and leaves 46: 45 digits and the
    // ellipsis.
    QTest::newRow("argument") << QStringList{tenKilobytes} << nines(45) + "…";
    // Characters, not bytes: "ü" takes two.
    QTest::newRow("umlauts") << QStringList{"--bind", QString(100, QChar(0xFC))}
                             << QString(36, QChar(0xFC)) + "…";
}

void TStartOptionsTest::longValuesAreEchoedShortened() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, echoed);
    const TCommandLine result = Parse(arguments);
    QCOMPARE(result.ExitCode, std::optional<int>(2));
    const QString text = QString::fromStdString(result.Message);
    // Searched with its quotation marks, so that a value cut too late or too early does not match,
    // and the closing mark is seen to follow the ellipsis.
    const QString quoted = QStringLiteral("„") + echoed + QStringLiteral("“");
    // Only the first line echoes the value, so only that line is held to the 80 columns.
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.contains(quoted), qPrintable(text));
    // size() counts UTF-16 units. The quotation marks, the ellipsis and "ü" are one unit each, so
    // here it equals the number of columns.
    QVERIFY2(firstLine.size() <= 80, qPrintable(firstLine));
}

void TStartOptionsTest::noDisplayIsReported_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("none") << QString() << QString() << true;
    // A variable that is set but empty names no display, so it is reported like an unset one.
    QTest::newRow("empty DISPLAY") << "DISPLAY" << QString() << true;
    QTest::newRow("X") << "DISPLAY"
                       << ":0" << false;
    QTest::newRow("Wayland") << "WAYLAND_DISPLAY"
                             << "wayland-0" << false;
    // A platform such as "offscreen" needs no display, so naming one is enough for the program to
    // go on.
    QTest::newRow("a Qt platform") << "QT_QPA_PLATFORM"
                                   << "offscreen" << false;
}

void TStartOptionsTest::noDisplayIsReported() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(bool, reported);
    // HOME is there in each row, so the report depends on the display variables and not on an
    // empty environment.
    std::map<std::string, std::string> variables{{"HOME", "/root"}};
    // The first row names no variable and keeps the environment at HOME alone.
    if (!variable.isEmpty()) {
        variables[variable.toStdString()] = value.toStdString();
    }
    // An empty result means go on; otherwise it is an outcome of the same type as the parser's,
    // with exit code and message.
    const std::optional<TCommandLine> outcome = MissingDisplay(EnvironmentOf(variables));
    QCOMPARE(outcome.has_value(), reported);
    if (reported) {
        QCOMPARE(outcome->ExitCode, std::optional<int>(2));
        // Only the helpful command is searched for here. The full wording is compared in
        // validCallWithoutDisplayEndsWithAHint, against the real program.
        QVERIFY(outcome->Message.find("xvfb-run -a quorvane") != std::string::npos);
    }
}

void TStartOptionsTest::commandLineIsReadOrRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, bind);
    QFETCH(QString, port);
    QFETCH(bool, start);
    QFETCH(QString, message);
    const TCommandLine result = Parse(arguments);
    // A missing exit code becomes the -1 of the rows, which is not an exit code used here.
    QCOMPARE(result.ExitCode.value_or(-1), exitCode);
    const QString text = QString::fromStdString(result.Message);
    // Empty text is contained in any text, so rows for a running program leave their message
    // empty.
    QVERIFY2(text.contains(message), qPrintable(text));
    if (exitCode == 2) {
        // The lines that name the mistake, then one that says where to read more.
        QVERIFY2(text.endsWith(QStringLiteral("\nMehr dazu: quorvane --help\n")), qPrintable(text));
    }
    // Options are compared only when the program would run; for help and mistakes the exit code
    // and the message are the whole result.
    if (result.ExitCode) {
        return;
    }
    QCOMPARE(Shown(result.Options.Bind), bind);
    QCOMPARE(Shown(result.Options.Port), port);
    QCOMPARE(result.Options.Start, start);
}

// The same scheme as for address and port, for the device, its rate and the workout options. Which
// folder the workouts go to is checked separately in workoutFolderFollowsTheOptions.
void TStartOptionsTest::serialLinkOptionsAreReadOrRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program runs
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("(none)");
    QTest::newRow("neither") << QStringList{} << -1 << none << none << QString();
    QTest::newRow("a device and a rate")
        << QStringList{"--serial", "/dev/ttyUSB0", "--baud", "9600"} << -1 << "/dev/ttyUSB0"
        << "9600" << QString();
    // Only the first equals sign separates option and value. The second one and the blank belong
    // to the path and must arrive unchanged.
    QTest::newRow("a path with an equals sign and blanks")
        << QStringList{"--serial=/dev/serial/by-id/usb-Arduino Uno=1"} << -1
        << "/dev/serial/by-id/usb-Arduino Uno=1" << none << QString();
    // 14400 has no B constant in termios and is accepted all the same, since it is among the rates
    // on offer.
    QTest::newRow("the rate without a constant")
        << QStringList{"--baud=14400"} << -1 << none << "14400" << QString();
    QTest::newRow("serial without a device")
        << QStringList{"--serial"} << 2 << none << none << "--serial braucht ein Gerät";
    QTest::newRow("empty device") << QStringList{"--serial="} << 2 << none << none
                                  << "--serial braucht ein Gerät";
    // "--baud" is not swallowed as a device name, so the forgotten device is reported and not a
    // stray "9600".
    QTest::newRow("serial followed by an option") << QStringList{"--serial", "--baud", "9600"} << 2
                                                  << none << none << "--serial braucht ein Gerät";
    QTest::newRow("baud followed by an option")
        << QStringList{"--baud", "--serial", "/dev/ttyUSB0"} << 2 << none << none
        << "--baud braucht eine Baudrate";
    QTest::newRow("baud without a rate")
        << QStringList{"--baud"} << 2 << none << none << "--baud braucht eine Baudrate";
    // The message shortens its list to the first two rates and the last, and the row checks both
    // of its lines.
    QTest::newRow("a rate that is not offered")
        << QStringList{"--baud", "250000"} << 2 << none << none
        << "--baud: „250000“ ist keine der Baudraten von „Baud Rate“\n"
           "Zur Wahl stehen: 110, 300, … 921600\n";
    QTest::newRow("a rate with a blank")
        << QStringList{"--baud", "9600 "} << 2 << none << none << "„9600 “ ist keine der Baudraten";
    // The rate is matched as text and not as a number: "09600" would equal 9600 by value but is
    // refused.
    QTest::newRow("a rate with leading zero")
        << QStringList{"--baud", "09600"} << 2 << none << none << "„09600“ ist keine";
    QTest::newRow("help names both")
        << QStringList{"--help"} << 0 << none << none << "--serial GERÄT";
    // Simulated values are no workout.
    QTest::newRow("workouts without a device")
        << QStringList{"--workouts", "/tmp/w"} << 2 << none << none
        << "quorvane: --workouts gilt nur mit --serial\n"
           "Ohne Gerät wird kein Training aufgezeichnet\n";
    // Switching the recording off also needs a device, as without one there is no recording to
    // switch off.
    QTest::newRow("no workouts without a device")
        << QStringList{"--baud", "9600", "--no-workouts"} << 2 << none << none
        << "--no-workouts gilt nur mit --serial";
    // A device is given, so the only mistake left is that the two options contradict each other.
    QTest::newRow("workouts and no workouts")
        << QStringList{"--serial", "/dev/ttyUSB0", "--no-workouts", "--workouts=/tmp/w"} << 2
        << none << none << "--workouts und --no-workouts schließen einander aus";
    QTest::newRow("workouts without a folder")
        << QStringList{"--serial", "/dev/x", "--workouts"} << 2 << none << none
        << "--workouts braucht einen Ordner";
    // The missing folder is reported first, before the question whether a device was named can
    // matter.
    QTest::newRow("workouts followed by an option")
        << QStringList{"--workouts", "--serial", "/dev/x"} << 2 << none << none
        << "--workouts braucht einen Ordner";
    QTest::newRow("no workouts with a value")
        << QStringList{"--serial", "/dev/x", "--no-workouts=1"} << 2 << none << none
        << "--no-workouts nimmt keinen Wert";
    QTest::newRow("workouts after the device")
        << QStringList{"--serial=/dev/x", "--workouts=/w"} << -1 << "/dev/x" << none << QString();
    // The device may come after the option that depends on it, so this rule can be judged only
    // when the whole line has been read.
    QTest::newRow("workouts before the device")
        << QStringList{"--no-workouts", "--serial", "/dev/x"} << -1 << "/dev/x" << none
        << QString();
    QTest::newRow("help names the workout options")
        << QStringList{"--help"} << 0 << none << none << "--workouts ORDNER";
}

// The folder comes from three sources: the option itself, then an absolute XDG_DATA_HOME, then
// HOME. The "(none)" in the second column leaves the variable unset, while "" sets it to nothing;
// the rows need both.
void TStartOptionsTest::workoutFolderFollowsTheOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("xdgDataHome"); // "(none)": unset
    QTest::addColumn<QString>("folder");      // "": none recorded
    const QString unset = QStringLiteral("(none)");
    // Without a device the folder stays empty even though a data home is there to hold it.
    QTest::newRow("without a device none") << QStringList{} << "/data"
                                           << "";
    // The data home gets "/quorvane/workouts" appended, so "/data" becomes
    // "/data/quorvane/workouts".
    QTest::newRow("on by default in the data home") << QStringList{"--serial", "/dev/x"} << "/data"
                                                    << "/data/quorvane/workouts";
    QTest::newRow("below home without a data home")
        << QStringList{"--serial", "/dev/x"} << unset << "/home/ute/.local/share/quorvane/workouts";
    QTest::newRow("an empty data home counts as unset")
        << QStringList{"--serial", "/dev/x"} << ""
        << "/home/ute/.local/share/quorvane/workouts";
    // "data" is not an absolute path, so it is passed over and the folder below HOME is used, as
    // if the variable were unset.
    QTest::newRow("a relative data home is ignored") << QStringList{"--serial", "/dev/x"} << "data"
                                                     << "/home/ute/.local/share/quorvane/workouts";
    // An absolute folder is taken as written: nothing is appended, and the slash at its end stays.
    QTest::newRow("a folder of its own")
        << QStringList{"--serial", "/dev/x", "--workouts", "/srv/training/"} << "/data"
        << "/srv/training/";
    // "a/../b" is cleaned to "b" and made absolute from the current directory, so a later change
    // of directory would not move the recordings.
    QTest::newRow("a relative folder is taken from here")
        << QStringList{"--serial", "/dev/x", "--workouts=a/../b"} << unset
        << QDir::current().absoluteFilePath("b");
    QTest::newRow("none at all") << QStringList{"--serial", "/dev/x", "--no-workouts"} << "/data"
                                 << "";
}

void TStartOptionsTest::workoutFolderFollowsTheOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, folder);
    const TCommandLine result = Parse(arguments);
    // Each row must be a valid call; a refused one would leave the folder empty and could pass for
    // "none recorded".
    QVERIFY2(!result.ExitCode, result.Message.c_str());
    std::map<std::string, std::string> variables{{"HOME", "/home/ute"}};
    // Only this comparison keeps "unset" and "empty" apart; an empty text is stored as an empty
    // variable.
    if (xdgDataHome != QStringLiteral("(none)")) {
        variables["XDG_DATA_HOME"] = xdgDataHome.toStdString();
    }
    TFormMainServices services;
    // Writes the device and the folder into the services, using the given environment instead of
    // the one the test runs in.
    ApplySerialOption(services, result.Options, EnvironmentOf(variables));
    QCOMPARE(QString::fromStdString(services.WorkoutFolder), folder);
}

void TStartOptionsTest::serialLinkOptionsAreReadOrRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, serial);
    QFETCH(QString, baud);
    QFETCH(QString, message);
    const TCommandLine result = Parse(arguments);
    QCOMPARE(result.ExitCode.value_or(-1), exitCode);
    const QString text = QString::fromStdString(result.Message);
    QVERIFY2(text.contains(message), qPrintable(text));
    // As for address and port, the values count only if the program would run.
    if (result.ExitCode) {
        return;
    }
    QCOMPARE(Shown(result.Options.Serial), serial);
    QCOMPARE(Shown(result.Options.Baud), baud);
}

// The device goes to the window's services, and the rate into "Baud Rate" before the window is
// open, so that the device is opened at that rate the first time.
void TStartOptionsTest::serialOptionNamesTheWindowsDevice() {
    TStartOptions options;
    TFormMainServices services;
    // No device in the options: the services keep their empty device name.
    ApplySerialOption(services, options, EnvironmentOf({}));
    QCOMPARE(services.SerialDevice, std::string());
    // The same services are used again, now with a device, so the change must come from the
    // option.
    options.Serial = "/dev/ttyACM0";
    ApplySerialOption(services, options, EnvironmentOf({}));
    QCOMPARE(services.SerialDevice, std::string("/dev/ttyACM0"));

    WindowFixture fixture;
    options.Baud = "230400";
    // The device is still set in the options. Filling the window deals with the rate and reports
    // no mistake, which is what the empty result says.
    QCOMPARE(FillStartOptions(*fixture.Window, options), std::nullopt);
    QCOMPARE(fixture.Combo("CbBaudRate")->currentText(), QStringLiteral("230400"));
}

void TStartOptionsTest::optionsFillTheWindowAndStartServes() {
    WindowFixture fixture;
    TStartOptions options;
    options.Bind = "localhost";
    // Empty text instead of a fixed number, so the test cannot collide with a port in use.
    options.Port = ""; // the system chooses a free port
    options.Start = true;
    QCOMPARE(FillStartOptions(*fixture.Window, options), std::nullopt);
    // Start is asked for, but filling the fields does not press the button. The server must stay
    // off until PressStartIfAsked is called.
    QVERIFY(!fixture.Window->TcpServer().Active());
    PressStartIfAsked(*fixture.Window, options);

    const TTcpServer& server = fixture.Window->TcpServer();
    QVERIFY(server.Active());
    // Chosen through the option, "localhost" is the list entry and not typed text, so the log
    // below names only the port and not all addresses.
    QCOMPARE(server.LocalHost(), std::string("localhost"));
    QCOMPARE(
        fixture.LogTexts(),
        (std::vector<std::string>{"Server gestartet", "Port " + std::to_string(server.BoundPort()) +
                                                          " vom System gewählt"}));
    LoopbackConnection client(server.BoundPort());
    QVERIFY(client.Connected());
    client.Send("GET /Crosstrainer/daten.mc HTTP/1.1\r\n\r\n");
    const std::string answer = client.ReadAll();
    // rfind() with position 0 tests whether the answer begins with the text. The data comes first,
    // with no HTTP status line ahead of it.
    QVERIFY2(answer.rfind("Trainingzeit;", 0) == 0, answer.c_str());
}

// The fixture's list holds the host's address at index 0 and localhost at index 1. The options are
// set directly and not parsed, so the window has to cope with spellings the parser would have
// changed.
void TStartOptionsTest::bindChoosesAmongTheOfferedAddresses_data() {
    QTest::addColumn<QString>("bind");
    QTest::addColumn<int>("selected"); // -1: refused
    QTest::newRow("the host's address") << "192.0.2.10" << 0;
    QTest::newRow("localhost") << "localhost" << 1;
    // The parser already turns this into "localhost"; the window's own matching must do the same.
    QTest::newRow("the loopback address is localhost") << "127.0.0.1" << 1;
    QTest::newRow("not this host's (yet)") << "192.0.2.99" << -1;
    QTest::newRow("case matters") << "LOCALHOST" << -1;
    QTest::newRow("a prefix is not enough") << "192.0.2.1" << -1;
}

void TStartOptionsTest::bindChoosesAmongTheOfferedAddresses() {
    QFETCH(QString, bind);
    QFETCH(int, selected);
    WindowFixture fixture;
    // Starts from localhost, so that index 0 can come only from the option, and a refused address
    // can be seen to leave the choice alone.
    fixture.Combo("CbIP")->setCurrentIndex(1);
    TStartOptions options;
    options.Bind = bind.toStdString();
    options.Port = "80";
    // Has no effect here, because only PressStartIfAsked acts on it and it is not called.
    options.Start = true;
    const auto mistake = FillStartOptions(*fixture.Window, options);
    if (selected >= 0) {
        QCOMPARE(mistake, std::nullopt);
        QCOMPARE(fixture.Combo("CbIP")->currentIndex(), selected);
        QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("80"));
        return;
    }
    QVERIFY(mistake);
    const QString text = QString::fromStdString(*mistake);
    // Ends at "keine " because the two refusals go on differently, with "IPv4-Adresse" or "Adresse
    // dieses Rechners".
    QVERIFY2(text.startsWith(QStringLiteral("quorvane: --bind: „") + bind +
                             QStringLiteral("“ ist keine ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("192.0.2.10, localhost")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nMehr dazu: quorvane --help\n")), qPrintable(text));
    // The address is left out, the rest filled in for the wait.
    QCOMPARE(fixture.Combo("CbIP")->currentIndex(), 1);
    // The port is filled in even though the address was refused, so a window that waits for the
    // address has it ready.
    QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("80"));
}

void TStartOptionsTest::noOptionsLeaveTheWindowAsItIs() {
    WindowFixture fixture;
    // Comes from the parser with an empty command line, so the parser's defaults are tested along
    // with the window.
    const TStartOptions options = Parse({}).Options;
    QCOMPARE(FillStartOptions(*fixture.Window, options), std::nullopt);
    PressStartIfAsked(*fixture.Window, options);
    // The window's own defaults: the first address and port 29017, with the server off and nothing
    // logged.
    QCOMPARE(fixture.Combo("CbIP")->currentIndex(), 0);
    QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("29017"));
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(fixture.LogTexts().empty());
}

// An empty text in the last two columns means that this stream must stay empty. Help goes to
// standard output with exit code 0, mistakes go to standard error with 2.
void TStartOptionsTest::helpAndMistakesEndBeforeAnyDisplayIsOpened_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << "Beispiel: quorvane --bind localhost --port 80 --start"
                          << "";
    // The address and "--start" are fine, so the port alone must stop the program.
    QTest::newRow("bad port") << QStringList{"--bind", "localhost", "--port", "80x", "--start"} << 2
                              << ""
                              << "quorvane: --port: „80x“";
    QTest::newRow("unknown option") << QStringList{"--daemon"} << 2 << ""
                                    << "quorvane: unbekannte Option „--daemon“";
    // Shows that the rate, too, is checked before the window with its "Baud Rate" list exists.
    QTest::newRow("bad baud rate")
        << QStringList{"--serial", "/dev/ttyUSB0", "--baud", "1000"} << 2 << ""
        << "quorvane: --baud: „1000“ ist keine der Baudraten";
}

// The real program, on a platform that needs a display where there is none: had Qt been
// reached, it would have ended with its own complaint instead.
void TStartOptionsTest::helpAndMistakesEndBeforeAnyDisplayIsOpened() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // "xcb" needs an X server, and DISPLAY has been removed. A program that created its
    // QApplication before reading the command line could not end in the expected way.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    // QUORVANE_PROGRAM must be defined by the build as a string literal, since QStringLiteral
    // needs one.
    program.start(QStringLiteral(QUORVANE_PROGRAM), arguments);
    // Waits up to 60 seconds. The error string tells a program that could not be started from one
    // that did not end in time.
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    // An abort() would show as CrashExit; the exit code means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(standardOutput + standardError));
    QVERIFY2(standardOutput.contains(output), qPrintable(standardOutput));
    QVERIFY2(standardError.contains(errors), qPrintable(standardError));
    // The search above accepts anything when the expected text is empty. This line closes that
    // case: output must be there exactly when the row expects some.
    QVERIFY2(output.isEmpty() == standardOutput.isEmpty(), qPrintable(standardOutput));
    QVERIFY2(errors.isEmpty() == standardError.isEmpty(), qPrintable(standardError));
}

// Without any display a valid call ends with a German hint instead of Qt's abort; the address
// is "localhost", so no host is looked up.
void TStartOptionsTest::validCallWithoutDisplayEndsWithAHint() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go too, because it counts as a display by itself. A test run with
    // "offscreen" would otherwise pass it on and the program would open its window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVANE_PROGRAM),
                  {"--bind", "127.0.0.1", "--port", "0", "--start"});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The same exit code as for a mistake on the command line.
    QVERIFY2(program.exitCode() == 2, qPrintable(standardError));
    // Compared in full and not searched, so an additional complaint from Qt on standard error
    // would fail the test.
    QCOMPARE(
        standardError,
        QStringLiteral("quorvane: kein Bildschirm: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt\n"
                       "Ohne Bildschirm mit einem eigenen X-Server starten (Paket xvfb):\n"
                       "  xvfb-run -a quorvane [OPTION …]\n"));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void TStartOptionsTest::unreachableDisplayEndsWithAHint_data() {
    // An X display number that nothing serves here.
    int number = 55;
    // X servers keep their local sockets in this folder under their display number. If X55 exists
    // and X56 does not, the rows use ":56".
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
        ++number;
    }
    const QString display = QStringLiteral(":%1").arg(number);
    QTest::addColumn<QString>("display");
    // Empty text in the three environment columns means that the variable is not set at all.
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("named");
    QTest::newRow("no X server") << display << QString() << QString() << "DISPLAY=" + display;
    // The message names the variables that are set, in the order DISPLAY, WAYLAND_DISPLAY,
    // QT_QPA_PLATFORM, separated by commas.
    QTest::newRow("no X server, named as the platform")
        << display << QString() << "xcb"
        << "DISPLAY=" + display + ", QT_QPA_PLATFORM=xcb";
    // The platform is named, so the check for a missing display lets this pass; the failure comes
    // only when Qt tries to connect.
    QTest::newRow("X platform without DISPLAY") << QString() << QString() << "xcb"
                                                << "QT_QPA_PLATFORM=xcb";
    QTest::newRow("no Wayland compositor")
        << QString() << "quorvane-test-none" << QString() << "WAYLAND_DISPLAY=quorvane-test-none";
    // The hint is the same for a platform plugin that does not exist, though no display is
    // involved.
    QTest::newRow("a platform Qt does not have") << QString() << QString() << "keine"
                                                 << "QT_QPA_PLATFORM=keine";
}

// The real program, where Qt cannot open the display it is named: a German hint and exit code 2
// instead of Qt's English complaint and abort().
void TStartOptionsTest::unreachableDisplayEndsWithAHint() {
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, platform);
    QFETCH(QString, named);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::pair<const char*, QString> variables[] = {
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", waylandDisplay}, {"QT_QPA_PLATFORM", platform}};
    for (const auto& [name, value] : variables) {
        // Removed first, so that a value from the environment of the test run cannot remain where
        // the row has none. An empty value is not inserted, as set but empty would be another
        // case.
        environment.remove(QString::fromLatin1(name));
        if (!value.isEmpty()) {
            environment.insert(QString::fromLatin1(name), value);
        }
    }
    // Qt may choose its platform by the session type, so the desktop the test runs on must not
    // have a say.
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    program.setProcessEnvironment(environment);
    // A valid call with a port the system chooses: nothing on the command line can end the
    // program, so the exit code comes from the display.
    program.start(QStringLiteral(QUORVANE_PROGRAM),
                  {"--bind", "127.0.0.1", "--port", "0", "--start"});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    // Qt ends with abort() when no platform can be loaded, which would be a CrashExit here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 2, qPrintable(standardError));
    // The bracket holds the variables to look at; the advice below it is the same as when no
    // display is set.
    QCOMPARE(standardError, "quorvane: kein Bildschirm erreichbar (" + named +
                                ")\n"
                                "Ohne Bildschirm mit einem eigenen X-Server starten (Paket xvfb):\n"
                                "  xvfb-run -a quorvane [OPTION …]\n");
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

// Supplies main(), which creates the application object and runs the slots. The .moc file is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TStartOptionsTest)
#include "TStartOptionsTest.moc"
