// The cross-trainer page shipped beside the program, loaded in headless Chromium and Firefox ESR
// from the real window's server, with the build's dist/ folder as the program's folder. The
// training data comes without a status line: Chromium reads it on port 80 only, Firefox on any.
#include "BrowserCheck.h"
#include "app/WindowFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace {

constexpr int StartTimeoutMs = 150000; // browser start and the first steps on a loaded machine
constexpr int StepTimeoutMs = 90000;

std::unique_ptr<WindowFixture> WindowInDist() {
    return std::make_unique<WindowFixture>(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        QUORVANE_DIST_DIR);
}

bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
}

QString Value(const QJsonObject& seen, const char* key) {
    return seen[QStringLiteral("values")].toObject()[QLatin1String(key)].toString();
}

double Number(const QString& text) {
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The program's own distance, from the small line beside the workout's figures.
double ProgramDistance(const QJsonObject& seen) {
    const auto match = QRegularExpression(QStringLiteral(" · ([0-9]+,[0-9]{2}) km · "))
                           .match(seen[QStringLiteral("programLine")].toString());
    return match.hasMatch() ? Number(match.captured(1)) : -1;
}

// "hh:mm:ss" as seconds.
int Seconds(const QString& time) {
    const QStringList parts = time.split(QLatin1Char(':'));
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt()
                             : -1;
}

bool Matches(const QString& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)))
        .match(text)
        .hasMatch();
}

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Where the script saved a screenshot: Chromium's under their plain names.
QString Screenshot(const QString& engine, const char* name) {
    const QString prefix = engine == QStringLiteral("chromium") ? QString() : engine + '-';
    return BrowserCheck::Folder() + '/' + prefix + QLatin1String(name);
}

// The saved files of the SAVED report, by their ending.
QString SavedFile(const QJsonObject& saved, const QString& ending) {
    for (const QJsonValue& file : saved[QStringLiteral("files")].toArray()) {
        if (file.toString().endsWith(ending)) {
            return file.toString();
        }
    }
    return {};
}

QStringList Lines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The text of every element of that name in a TCX file, in document order.
QStringList TcxTexts(const QString& fileName, const QString& element) {
    QFile file(fileName);
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly)) {
        return texts;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element) {
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return texts;
}

bool IsPng(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8) &&
           file.size() > 10000;
}

} // namespace

class TDashboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aWorkoutOnATabletOverPlainHttpOnPort80_data();
    void aWorkoutOnATabletOverPlainHttpOnPort80();
    void firefoxShowsTheValuesOnOtherPortsToo();
    void chromiumExplainsOtherPortsInGerman();
    void aSilentDeviceIsShownOnTheTilesAndPausesTheWorkout();

private:
    // What every rendered state must show: the inline styles and script of a file that comes
    // without a content type, and a page that fits the screen.
    static void VerifyRendered(const QJsonObject& seen);
    // The LIVE report: values as the window sends them, advancing, large in both orientations.
    static void VerifyLiveValues(const QJsonObject& live, const QString& engine);
    static std::unique_ptr<WindowFixture> StartOnFreePort();
    static void VerifyPageStayedAtHome(BrowserCheck& browser);
    // START and AWAKE: on plain http the keep-awake video plays (a tap does not stop it), and
    // showing the page again restarts it.
    static void VerifyScreenKeptOn(BrowserCheck& browser);
    // RELOADED: the session came back after a reload.
    static void VerifySessionReloaded(const QJsonObject& reloaded);
    // BACK: "Training beenden" by mistake, left again by the button and by Escape.
    static void VerifyBackToTraining(const QJsonObject& back);
    // SAVED: the summary, and both files with every sample.
    static void VerifyWorkoutKept(const QJsonObject& saved, const QJsonObject& waiting);
    // ASKED: "Weiter" with nothing saved asks first, and the training is kept.
    static void VerifyAskedBeforeDiscarding(const QJsonObject& asked);
};

void TDashboardTest::initTestCase() {
    QVERIFY2(!BrowserCheck::Node().isEmpty(),
             "node is not on PATH: the dashboard check drives the browsers from Node.js");
    for (const QString& engine : {QStringLiteral("chromium"), QStringLiteral("firefox")}) {
        const QString missing =
            BrowserCheck::Executable(engine) +
            QStringLiteral(" is missing: `make test` installs Debian's chromium and firefox-esr "
                           "(scripts/install-deps.sh)");
        QVERIFY2(QFileInfo(BrowserCheck::Executable(engine)).isExecutable(), qPrintable(missing));
    }
    QVERIFY2(QFileInfo::exists(BrowserCheck::Folder() +
                               QStringLiteral("/node_modules/puppeteer-core/package.json")),
             "puppeteer-core is missing: the build runs `npm ci` in the test's build folder");
    // The page under test is the one the build put together in dist/, which the package installs.
    QVERIFY2(QFileInfo::exists(QStringLiteral(QUORVANE_DIST_DIR "Crosstrainer/index.html")),
             "dist/Crosstrainer/index.html is missing: the build puts it together");
}

void TDashboardTest::VerifyRendered(const QJsonObject& seen) {
    QCOMPARE(seen[QStringLiteral("contentType")].toString(), QStringLiteral("text/html"));
    QCOMPARE(seen[QStringLiteral("characterSet")].toString(), QStringLiteral("UTF-8"));
    // The dark theme of the inline style sheet.
    QCOMPARE(seen[QStringLiteral("bodyBackground")].toString(), QStringLiteral("rgb(11, 15, 20)"));
    QVERIFY2(seen[QStringLiteral("overflowing")].toArray().isEmpty(), Json(seen));
    QVERIFY2(seen[QStringLiteral("fitsViewport")].toBool(), Json(seen));
    // Readable from two metres: every text at least 32 px but the chart's axis labels, none cut
    // off, and a connection dot whose colour shows from there.
    QVERIFY2(seen[QStringLiteral("smallTexts")].toArray().isEmpty(), Json(seen));
    QVERIFY2(seen[QStringLiteral("clippedTexts")].toArray().isEmpty(), Json(seen));
    QVERIFY2(seen[QStringLiteral("dotPx")].toDouble() >= 24, Json(seen));
}

void TDashboardTest::VerifyLiveValues(const QJsonObject& live, const QString& engine) {
    const QJsonObject first = live[QStringLiteral("first")].toObject();
    const QJsonObject second = live[QStringLiteral("second")].toObject();
    const QJsonObject portrait = live[QStringLiteral("portrait")].toObject();

    // Every value as the window sends it, with the German decimal comma.
    QVERIFY2(Matches(Value(first, "Trainingzeit"), R"(\d\d:\d\d:\d\d)"), Json(first));
    QVERIFY2(Matches(Value(first, "Strecke"), R"(\d+,\d\d)"), Json(first));
    QVERIFY2(Matches(Value(first, "Energie"), R"(\d+,\d)"), Json(first));
    QCOMPARE(Value(first, "Tempo"), QStringLiteral("7,1"));
    QCOMPARE(Value(first, "Puls"), QStringLiteral("92"));
    QVERIFY2(Matches(first[QStringLiteral("Statuszeile1")].toString(),
                     R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)"),
             Json(first));
    QCOMPARE(first[QStringLiteral("connection")].toString(), QStringLiteral("live"));
    QVERIFY(!first[QStringLiteral("messageShown")].toBool());
    QCOMPARE(first[QStringLiteral("trainingTimeLabel")].toString(),
             QStringLiteral("Trainingszeit"));
    QCOMPARE(first[QStringLiteral("legend")].toString(),
             QStringLiteral("Strecke (km) Energie (kcal)"));
    QCOMPARE(first[QStringLiteral("units")].toArray(),
             (QJsonArray{QStringLiteral("km"), QStringLiteral("kcal"), QStringLiteral("km/h"),
                         QStringLiteral("1/min")}));
    // The figures count from the workout's start; the program's totals only in a small line.
    QVERIFY2(Matches(first[QStringLiteral("programLine")].toString(),
                     R"(Programm: \d\d:\d\d:\d\d · \d+,\d\d km · \d+,\d kcal)"),
             Json(first));
    QVERIFY2(Number(Value(first, "Strecke")) <= ProgramDistance(first), Json(first));

    // They advance with the window's tick and the wall clock.
    QVERIFY2(Number(Value(second, "Strecke")) > Number(Value(first, "Strecke")), Json(live));
    QVERIFY2(Number(Value(second, "Energie")) >= Number(Value(first, "Energie")), Json(live));
    QVERIFY2(Value(second, "Trainingzeit") > Value(first, "Trainingzeit"), Json(live));
    QVERIFY2(second[QStringLiteral("chartPoints")].toInt() >= 6, Json(second));

    // Large in both orientations of a tablet, and nothing outside the screen.
    for (const QJsonObject& seen : {first, second, portrait}) {
        VerifyRendered(seen);
        QVERIFY2(seen[QStringLiteral("distanceFontPx")].toDouble() >= 64, Json(seen));
    }
    QCOMPARE(portrait[QStringLiteral("viewport")].toObject()[QStringLiteral("height")].toInt(),
             1280);
    QVERIFY(IsPng(Screenshot(engine, "dashboard-live.png")));
    QVERIFY(IsPng(Screenshot(engine, "dashboard-live-portrait.png")));
}

void TDashboardTest::VerifyScreenKeptOn(BrowserCheck& browser) {
    const QJsonObject start =
        browser.Event(QStringLiteral("START"))[QStringLiteral("start")].toObject();
    // A tablet's address: no secure context, so no Wake Lock API, and the video keeps the screen
    // on. That it starts without a tap, also after a reload, check-look.cjs shows.
    QVERIFY2(!start[QStringLiteral("secureContext")].toBool(), Json(start));
    QVERIFY2(!start[QStringLiteral("wakeLockApi")].toBool(), Json(start));

    const QJsonObject awake = browser.Event(QStringLiteral("AWAKE"));
    const QJsonObject hidden = awake[QStringLiteral("hidden")].toObject();
    QVERIFY2(hidden[QStringLiteral("hidden")].toBool(), Json(hidden));
    for (const QJsonObject& seen : {awake[QStringLiteral("tapped")].toObject(),
                                    awake[QStringLiteral("shownAgain")].toObject()}) {
        QCOMPARE(seen[QStringLiteral("wakeNote")].toString(),
                 QStringLiteral("Bildschirm bleibt an"));
        // The video from inside the page, not from anywhere else; one that mobile browsers take
        // as a reason to keep the screen on: large and on screen, with a sound track.
        const QJsonObject video = seen[QStringLiteral("wakeVideo")].toObject();
        QCOMPARE(video[QStringLiteral("source")].toString(), QStringLiteral("data:video/webm;"));
        QVERIFY2(video[QStringLiteral("shareOfScreen")].toDouble() > 0.2 &&
                     video[QStringLiteral("shareOnScreen")].toDouble() > 0.75 &&
                     video[QStringLiteral("soundTrack")] != QJsonValue(false),
                 Json(seen));
        QVERIFY(!seen[QStringLiteral("hidden")].toBool());
    }
}

void TDashboardTest::VerifySessionReloaded(const QJsonObject& reloaded) {
    const QJsonObject before = reloaded[QStringLiteral("before")].toObject();
    const QJsonObject restored = reloaded[QStringLiteral("restored")].toObject();
    QVERIFY2(!before[QStringLiteral("chartStart")].toString().isEmpty(), Json(before));
    QCOMPARE(restored[QStringLiteral("chartStart")].toString(),
             before[QStringLiteral("chartStart")].toString());
    QVERIFY2(restored[QStringLiteral("chartPoints")].toInt() >=
                 before[QStringLiteral("chartPoints")].toInt(),
             Json(reloaded));
}

void TDashboardTest::VerifyBackToTraining(const QJsonObject& back) {
    const QJsonArray backs = back[QStringLiteral("backs")].toArray();
    QCOMPARE(backs.size(), 2);
    for (const QJsonValue& value : backs) {
        const QJsonObject step = value.toObject();
        // Landscape, and after the button's step portrait too.
        for (const QJsonValue& shown : step[QStringLiteral("summaries")].toArray()) {
            const QJsonObject summary = shown.toObject();
            VerifyRendered(summary);
            QVERIFY2(summary[QStringLiteral("summaryText")].toString().contains(
                         QStringLiteral("Zurück zum Training")),
                     Json(step));
        }
        const QJsonObject whileShown = step[QStringLiteral("storedWhileShown")].toObject();
        const QJsonObject stored = step[QStringLiteral("stored")].toObject();
        QVERIFY2(whileShown[QStringLiteral("ended")].toBool(), Json(step));
        // The same training goes on: ended no more, and not a sample lost.
        QVERIFY2(!stored[QStringLiteral("ended")].toBool(), Json(step));
        QVERIFY2(stored[QStringLiteral("rows")].toInt() >= 8, Json(step));
        QCOMPARE(stored[QStringLiteral("rows")].toInt(),
                 whileShown[QStringLiteral("rows")].toInt());
        QCOMPARE(step[QStringLiteral("focus")].toString(), QStringLiteral("beenden"));
    }
}

void TDashboardTest::VerifyWorkoutKept(const QJsonObject& saved, const QJsonObject& waiting) {
    const QJsonObject summary = saved[QStringLiteral("summary")].toObject();
    VerifyRendered(summary);
    // Over the message that waits for the server, which is shown meanwhile.
    QVERIFY2(summary[QStringLiteral("messageShown")].toBool(), Json(summary));
    QVERIFY2(summary[QStringLiteral("summaryOnTop")].toBool(), Json(summary));
    const QString summaryText = summary[QStringLiteral("summaryText")].toString();
    for (const QString& part :
         {QStringLiteral("Dauer"), QStringLiteral(" km\n"), QStringLiteral(" kcal\n"),
          QStringLiteral(" km/h\n"), QStringLiteral(" 1/min\n"), QStringLiteral("Tempo im Mittel"),
          QStringLiteral("Puls im Mittel"), QStringLiteral("Puls höchstens"),
          QStringLiteral("TCX speichern"), QStringLiteral("CSV speichern"),
          QStringLiteral("Weiter"), QStringLiteral("Zurück zum Training")}) {
        QVERIFY2(summaryText.contains(part),
                 qPrintable(part + QStringLiteral(" is missing in: ") + summaryText));
    }

    // CSV: the wire's keys as the header, then one row per sample the page received.
    const int fetched = saved[QStringLiteral("fetched")].toInt();
    const QStringList csv = Lines(SavedFile(saved, QStringLiteral(".csv")));
    QVERIFY2(fetched >= 8, Json(saved));
    QCOMPARE(csv.size(), fetched + 1);
    const QStringList keys = csv.first().split(QLatin1Char(';'));
    QCOMPARE(keys.mid(0, 6), (QStringList{QStringLiteral("Trainingzeit"), QStringLiteral("Strecke"),
                                          QStringLiteral("Tempo"), QStringLiteral("Energie"),
                                          QStringLiteral("Puls"), QStringLiteral("Statuszeile1")}));
    for (const QString& key : keys.mid(6)) {
        QVERIFY2(key == QStringLiteral("Stz2S") || key == QStringLiteral("Stz2F") ||
                     key == QStringLiteral("Stz2"),
                 qPrintable(csv.first()));
    }
    for (const QString& row : csv.mid(1)) {
        const QStringList fields = row.split(QLatin1Char(';'));
        QVERIFY2(fields.size() == keys.size() && Matches(fields[0], R"(\d\d:\d\d:\d\d)") &&
                     Matches(fields[1], R"(\d+,\d\d)") && fields[4] == QStringLiteral("92"),
                 qPrintable(row));
    }
    const QStringList first = csv[1].split(QLatin1Char(';'));
    const QStringList last = csv.last().split(QLatin1Char(';'));
    QVERIFY2(waiting[QStringLiteral("programLine")].toString().contains(
                 QStringLiteral(" · ") + last[1] + QStringLiteral(" km")),
             Json(waiting));

    // TCX: valid, one track point per sample, "Strecke" counted in kilometres and "Energie" in
    // kilocalories from the session's first sample on.
    const QString tcx = SavedFile(saved, QStringLiteral(".tcx"));
    const QString schema = BrowserCheck::Folder() + QStringLiteral("/tcx-v2-subset.xsd");
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, tcx});
    QVERIFY2(xmllint.waitForFinished(60000),
             "xmllint did not run: `make test` installs libxml2-utils");
    QVERIFY2(xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0,
             xmllint.readAllStandardError());
    // One track point per second: about one a second, each second once and in order.
    const QStringList times = TcxTexts(tcx, QStringLiteral("Time"));
    QVERIFY2(times.size() <= fetched && times.size() >= fetched / 2, qPrintable(tcx));
    for (qsizetype i = 1; i < times.size(); ++i) {
        QVERIFY2(times[i - 1] < times[i], qPrintable(times[i]));
    }
    const QStringList distances = TcxTexts(tcx, QStringLiteral("DistanceMeters"));
    QCOMPARE(distances.size(), times.size() + 1);
    const double metres = (Number(last[1]) - Number(first[1])) * 1000;
    QVERIFY2(qAbs(distances.first().toDouble() - metres) < 0.01, qPrintable(distances.first()));
    QCOMPARE(distances.last(), distances.first());
    // A track point holds the last sample of its second, so on a loaded machine, where two
    // answers can arrive within one second, the first point may already be one step on: it is
    // the distance of one of the samples of that first second, counted from the first.
    bool firstPointIsASample = false;
    for (const QString& row : csv.mid(1)) {
        const double sampleMetres =
            (Number(row.split(QLatin1Char(';'))[1]) - Number(first[1])) * 1000;
        firstPointIsASample =
            firstPointIsASample || qAbs(distances[1].toDouble() - sampleMetres) < 0.01;
    }
    QVERIFY2(firstPointIsASample, qPrintable(distances[1]));
    QVERIFY2(distances[1].toDouble() <=
                 distances[qMin<qsizetype>(2, distances.size() - 1)].toDouble(),
             qPrintable(tcx));
    const QStringList calories = TcxTexts(tcx, QStringLiteral("Calories"));
    QCOMPARE(calories.size(), 1);
    QVERIFY2(qAbs(calories.first().toDouble() - (Number(last[3]) - Number(first[3]))) <= 0.5 + 1e-9,
             qPrintable(calories.first()));
    QCOMPARE(TcxTexts(tcx, QStringLiteral("HeartRateBpm")).size(), times.size());
    QCOMPARE(TcxTexts(tcx, QStringLiteral("MaximumHeartRateBpm")),
             QStringList{QStringLiteral("92")});
}

void TDashboardTest::VerifyAskedBeforeDiscarding(const QJsonObject& asked) {
    const QJsonObject question = asked[QStringLiteral("question")].toObject();
    VerifyRendered(question);
    QVERIFY2(question[QStringLiteral("summaryText")].toString().contains(
                 QStringLiteral("Training verwerfen?")),
             Json(question));
    QVERIFY2(asked[QStringLiteral("kept")].toObject()[QStringLiteral("rows")].toInt() >= 8,
             Json(asked));
    QCOMPARE(asked[QStringLiteral("focus")].toString(), QStringLiteral("weiter"));
}

// The page asked nothing of any other origin, raised no script error, and the script ended well.
void TDashboardTest::VerifyPageStayedAtHome(BrowserCheck& browser) {
    const QJsonObject done = browser.Event(QStringLiteral("DONE"));
    QVERIFY2(done[QStringLiteral("elsewhere")].toArray().isEmpty(), Json(done));
    QVERIFY2(done[QStringLiteral("scriptErrors")].toArray().isEmpty(), Json(done));
    QVERIFY2(browser.WaitForSuccess(StepTimeoutMs), browser.Diagnostics());
}

void TDashboardTest::aWorkoutOnATabletOverPlainHttpOnPort80_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("Chromium") << QStringLiteral("chromium");
    QTest::newRow("Firefox ESR") << QStringLiteral("firefox");
}

void TDashboardTest::aWorkoutOnATabletOverPlainHttpOnPort80() {
    QFETCH(QString, engine);
    const auto fixture = WindowInDist();
    fixture->SelectLocalhost(QStringLiteral("80"));
    fixture->Button("BtnStartServer")->click();
    if (!fixture->Window->TcpServer().Active()) {
        const std::string prefix = "Server konnte nicht gestartet werden: ";
        const auto texts = fixture->LogTexts();
        QVERIFY2(AnyStartsWith(texts, prefix), "the refused start was not logged");
        const auto line = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.rfind(prefix, 0) == 0;
        });
        QSKIP(qPrintable(QStringLiteral("port 80 cannot be bound here (%1); the live values need "
                                        "root or cap_net_bind_service, and port 80 free")
                             .arg(QString::fromStdString(*line))));
    }

    // As a tablet reaches it: by a host name, over plain http.
    BrowserCheck browser(engine, QStringLiteral("live"),
                         QStringLiteral("http://quorvane-tablet.test/Crosstrainer/index.html"));
    QVERIFY2(browser.WaitFor(QStringLiteral("LIVE"), StartTimeoutMs), browser.Diagnostics());
    VerifyScreenKeptOn(browser);
    VerifyLiveValues(browser.Event(QStringLiteral("LIVE")), engine);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(browser.WaitFor(QStringLiteral("RELOADED"), StepTimeoutMs), browser.Diagnostics());
    VerifySessionReloaded(browser.Event(QStringLiteral("RELOADED")));
    if (QTest::currentTestFailed()) {
        return;
    }

    // The server goes away: the page says that it waits, and keeps the last values.
    fixture->Button("BtnStop")->click();
    QVERIFY(!fixture->Window->TcpServer().Active());
    QVERIFY2(browser.WaitFor(QStringLiteral("BACK"), StepTimeoutMs), browser.Diagnostics());
    VerifyBackToTraining(browser.Event(QStringLiteral("BACK")));
    if (QTest::currentTestFailed()) {
        return;
    }
    // Back in the training, the samples are recorded again as soon as the server answers.
    fixture->Button("BtnStartServer")->click();
    QVERIFY(fixture->Window->TcpServer().Active());
    QVERIFY2(browser.WaitFor(QStringLiteral("RECORDING"), StepTimeoutMs), browser.Diagnostics());
    fixture->Button("BtnStop")->click();
    QVERIFY(!fixture->Window->TcpServer().Active());
    QVERIFY2(browser.WaitFor(QStringLiteral("WAITING"), StepTimeoutMs), browser.Diagnostics());
    const QJsonObject waiting =
        browser.Event(QStringLiteral("WAITING"))[QStringLiteral("waiting")].toObject();
    QVERIFY2(waiting[QStringLiteral("messageText")].toString().contains(
                 QStringLiteral("Warte auf den Server …")),
             Json(waiting));
    QVERIFY2(Matches(Value(waiting, "Strecke"), R"(\d+,\d\d)"), Json(waiting));
    VerifyRendered(waiting);

    // Meanwhile the training is ended, both files saved, and a new one begun.
    QVERIFY2(browser.WaitFor(QStringLiteral("NEW"), StepTimeoutMs), browser.Diagnostics());
    VerifyAskedBeforeDiscarding(browser.Event(QStringLiteral("ASKED")));
    VerifyWorkoutKept(browser.Event(QStringLiteral("SAVED")), waiting);
    // The new training starts with nothing counted.
    const QJsonObject fresh =
        browser.Event(QStringLiteral("NEW"))[QStringLiteral("fresh")].toObject();
    QCOMPARE(Value(fresh, "Trainingzeit"), QStringLiteral("--:--:--"));
    QCOMPARE(Value(fresh, "Strecke"), QStringLiteral("–"));
    QVERIFY(IsPng(Screenshot(engine, "dashboard-zusammenfassung.png")));
    if (QTest::currentTestFailed()) {
        return;
    }

    // It comes back: the same page reads values again, without a reload.
    fixture->Button("BtnStartServer")->click();
    QVERIFY(fixture->Window->TcpServer().Active());
    QVERIFY2(browser.WaitFor(QStringLiteral("DONE"), StepTimeoutMs), browser.Diagnostics());
    const QJsonObject resumed =
        browser.Event(QStringLiteral("RESUMED"))[QStringLiteral("resumed")].toObject();
    // The program counts on; the new workout from its own start.
    QVERIFY2(ProgramDistance(resumed) > ProgramDistance(waiting), Json(resumed));
    QVERIFY2(Number(Value(resumed, "Strecke")) < ProgramDistance(resumed) / 2, Json(resumed));
    QVERIFY(!resumed[QStringLiteral("messageShown")].toBool());
    const QJsonObject displaced =
        browser.Event(QStringLiteral("RESUMED"))[QStringLiteral("displaced")].toObject();
    QCOMPARE(displaced[QStringLiteral("storageWarning")].toString(),
             QStringLiteral("Nicht gespeichert: Ein anderer Tab hat das Training übernommen."));
    VerifyRendered(displaced);

    VerifyPageStayedAtHome(browser);
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto texts = fixture->LogTexts();
    QVERIFY(AnyStartsWith(texts, "Pfad: /Crosstrainer/daten.mc"));
}

std::unique_ptr<WindowFixture> TDashboardTest::StartOnFreePort() {
    auto fixture = WindowInDist();
    fixture->SelectLocalhost(); // the system chooses a free port
    fixture->Button("BtnStartServer")->click();
    return fixture;
}

void TDashboardTest::firefoxShowsTheValuesOnOtherPortsToo() {
    const auto fixture = StartOnFreePort();
    QVERIFY(fixture->Window->TcpServer().Active());
    const QString port = QString::number(fixture->Window->TcpServer().BoundPort());
    QVERIFY(port != QStringLiteral("80"));

    const QString engine = QStringLiteral("firefox");
    BrowserCheck browser(engine, QStringLiteral("values"),
                         QStringLiteral("http://localhost:%1/Crosstrainer/index.html").arg(port));
    QVERIFY2(browser.WaitFor(QStringLiteral("DONE"), StartTimeoutMs), browser.Diagnostics());
    VerifyLiveValues(browser.Event(QStringLiteral("LIVE")), engine);
    if (QTest::currentTestFailed()) {
        return;
    }
    VerifyPageStayedAtHome(browser);
}

void TDashboardTest::chromiumExplainsOtherPortsInGerman() {
    const auto fixture = StartOnFreePort();
    QVERIFY(fixture->Window->TcpServer().Active());
    const QString port = QString::number(fixture->Window->TcpServer().BoundPort());
    QVERIFY(port != QStringLiteral("80"));

    BrowserCheck browser(QStringLiteral("chromium"), QStringLiteral("hint"),
                         QStringLiteral("http://localhost:%1/Crosstrainer/index.html").arg(port));
    QVERIFY2(browser.WaitFor(QStringLiteral("DONE"), StartTimeoutMs), browser.Diagnostics());
    const QJsonObject hint =
        browser.Event(QStringLiteral("HINT"))[QStringLiteral("hint")].toObject();
    const QString text = hint[QStringLiteral("messageText")].toString();
    QCOMPARE(hint[QStringLiteral("messageKind")].toString(), QStringLiteral("port"));
    // The cause, and both ways out: port 80, or another browser.
    for (const QString& part :
         {QStringLiteral("Trainingsdaten können nicht gelesen werden"),
          QStringLiteral("Dieser Browser lehnt die Trainingsdaten des Programms auf Port ") + port +
              QStringLiteral(" ab"),
          QStringLiteral("nur auf Port 80"),
          QStringLiteral("bei „Service-Nr.“ die Zahl 80 eintragen"),
          QStringLiteral("http://localhost/Crosstrainer/index.html"),
          QStringLiteral("in einem anderen Browser öffnen, etwa Firefox")}) {
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" is missing in: ") + text));
    }
    // No values were read, so none are shown.
    QCOMPARE(Value(hint, "Strecke"), QStringLiteral("–"));
    VerifyRendered(hint);
    QVERIFY(IsPng(Screenshot(QStringLiteral("chromium"), "dashboard-port-hinweis.png")));
    VerifyPageStayedAtHome(browser);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The page did ask for the training data; it was the browser that refused the answer.
    QTRY_VERIFY(AnyStartsWith(fixture->LogTexts(), "Pfad: /Crosstrainer/daten.mc"));
}

// The program reading a simulated device on a pseudo-terminal; Firefox reads it on any port.
void TDashboardTest::aSilentDeviceIsShownOnTheTilesAndPausesTheWorkout() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("crosstrainer"));
    QProcess device;
    device.start(QStringLiteral(QUORVANE_DEVICE_SIM),
                 {QStringLiteral("--takt"), QStringLiteral("200"), link});
    QByteArray said;
    while (!said.contains("Gerät bereit:") && device.waitForReadyRead(StepTimeoutMs)) {
        said += device.readAllStandardOutput();
    }
    QVERIFY2(said.contains("Gerät bereit:"), said.constData());
    const auto stopDevice = qScopeGuard([&device] {
        device.kill();
        device.waitForFinished(StepTimeoutMs);
    });

    const auto fixture = std::make_unique<WindowFixture>(
        std::make_shared<FakeHostLookup>("testhost", true, std::vector<std::string>{"192.0.2.10"}),
        QUORVANE_DIST_DIR, link.toStdString());
    fixture->Window->show();
    const std::string connected = "Gerät " + link.toStdString() + " verbunden";
    QTRY_VERIFY_WITH_TIMEOUT(AnyStartsWith(fixture->LogTexts(), connected), StepTimeoutMs);
    fixture->SelectLocalhost();
    fixture->Button("BtnStartServer")->click();
    QVERIFY(fixture->Window->TcpServer().Active());
    const QString port = QString::number(fixture->Window->TcpServer().BoundPort());
    BrowserCheck browser(QStringLiteral("firefox"), QStringLiteral("device"),
                         QStringLiteral("http://localhost:%1/Crosstrainer/index.html").arg(port));
    QVERIFY2(browser.WaitFor(QStringLiteral("SENDING"), StartTimeoutMs), browser.Diagnostics());

    device.write("stumm\n");
    QVERIFY2(browser.WaitFor(QStringLiteral("SILENT"), StepTimeoutMs), browser.Diagnostics());
    const QJsonObject silentReport = browser.Event(QStringLiteral("SILENT"));
    const QJsonObject silent = silentReport[QStringLiteral("silent")].toObject();
    const QJsonObject later = silentReport[QStringLiteral("later")].toObject();
    VerifyRendered(silent);
    QCOMPARE(silent[QStringLiteral("deviceNote")].toString(), QStringLiteral("Gerät sendet nicht"));
    QVERIFY2(silent[QStringLiteral("deviceNoteOnTop")].toBool(), Json(silent));
    // A pause: the workout's time stands while the program repeats the device's last values.
    QCOMPARE(Value(later, "Trainingzeit"), Value(silent, "Trainingzeit"));
    QCOMPARE(Value(later, "Strecke"), Value(silent, "Strecke"));

    device.write("senden\n");
    QVERIFY2(browser.WaitFor(QStringLiteral("SENDING_AGAIN"), StepTimeoutMs),
             browser.Diagnostics());
    const QJsonObject againReport = browser.Event(QStringLiteral("SENDING_AGAIN"));
    const QJsonObject again = againReport[QStringLiteral("again")].toObject();
    QCOMPARE(again[QStringLiteral("deviceNote")].toString(), QString());
    // The device's own clock ran on while it was silent (six answers and more): the workout goes
    // on from where it stood, the silence not counted.
    const double sinceSilent = againReport[QStringLiteral("secondsSinceSilent")].toDouble();
    const int grown =
        Seconds(Value(again, "Trainingzeit")) - Seconds(Value(silent, "Trainingzeit"));
    QVERIFY2(grown >= 0 && grown <= sinceSilent - 3, Json(againReport));
    VerifyPageStayedAtHome(browser);

    device.write("ende\n");
    QVERIFY(device.waitForFinished(StepTimeoutMs));
}

QTEST_MAIN(TDashboardTest)
#include "TDashboardTest.moc"
