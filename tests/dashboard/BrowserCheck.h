#pragma once

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// check-dashboard.cjs in Node.js, driving headless Chromium or Firefox ESR against the window's
// server. It runs as a child process so that the test's event loop keeps turning while the browser
// polls: the window's tick advances the training values and applies the server's log entries. UI
// thread only.
class BrowserCheck {
public:
    // Where the script, its node_modules and the screenshots are: the test's build folder.
    static QString Folder() { return QStringLiteral(QUORVANE_DASHBOARD_DIR); }
    static QString Node() { return QStandardPaths::findExecutable(QStringLiteral("node")); }
    // The browser program of an engine the script knows: "chromium" or "firefox". Debian's own
    // builds unless QUORVANE_CHROMIUM or QUORVANE_FIREFOX names another.
    static QString Executable(const QString& engine) {
        const bool chromium = engine == QStringLiteral("chromium");
        const QString configured =
            qEnvironmentVariable(chromium ? "QUORVANE_CHROMIUM" : "QUORVANE_FIREFOX");
        if (!configured.isEmpty()) {
            return configured;
        }
        return chromium ? QStringLiteral("/usr/bin/chromium")
                        : QStringLiteral("/usr/bin/firefox-esr");
    }

    BrowserCheck(const QString& engine, const QString& mode, const QString& url) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVANE_CHROMIUM"),
                           Executable(QStringLiteral("chromium")));
        environment.insert(QStringLiteral("QUORVANE_FIREFOX"),
                           Executable(QStringLiteral("firefox")));
        FProcess.setProcessEnvironment(environment);
        FProcess.setWorkingDirectory(Folder());
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, &FProcess,
                         [this] { ReadEvents(); });
        QObject::connect(&FProcess, &QProcess::readyReadStandardError, &FProcess,
                         [this] { FErrors += FProcess.readAllStandardError(); });
        FProcess.start(Node(), {Folder() + QStringLiteral("/check-dashboard.cjs"), engine, mode,
                                url, Folder()});
    }

    // SIGTERM first: puppeteer then closes the browser it started. Only a script that does not
    // end on that is killed.
    ~BrowserCheck() {
        if (FProcess.state() == QProcess::NotRunning) {
            return;
        }
        FProcess.terminate();
        if (!FProcess.waitForFinished(15000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    BrowserCheck(const BrowserCheck&) = delete;
    BrowserCheck& operator=(const BrowserCheck&) = delete;

    // Spins the event loop until the script reports `event`, fails or ends.
    bool WaitFor(const QString& event, int timeoutMs) {
        (void)QTest::qWaitFor(
            [&] {
                return FEvents.contains(event) || FEvents.contains(QStringLiteral("FAILED")) ||
                       FProcess.state() == QProcess::NotRunning;
            },
            timeoutMs);
        ReadEvents();
        if (!FEvents.contains(event)) {
            // In full: a test's failure message is cut short.
            qWarning().noquote() << Diagnostics();
            return false;
        }
        return true;
    }

    // Spins the event loop until the script has ended; true when it ended with exit code 0.
    bool WaitForSuccess(int timeoutMs) {
        (void)QTest::qWaitFor([&] { return FProcess.state() == QProcess::NotRunning; }, timeoutMs);
        ReadEvents();
        return FProcess.state() == QProcess::NotRunning &&
               FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
    }

    QJsonObject Event(const QString& event) const { return FEvents.value(event); }

    // All that the script said, for a failure message.
    QByteArray Diagnostics() const {
        QByteArray text = "check-dashboard.cjs";
        if (FProcess.error() == QProcess::FailedToStart) {
            text += " did not start: " + FProcess.errorString().toUtf8();
        }
        return text + "\n--- stdout\n" + FOutput + "--- stderr\n" + FErrors;
    }

private:
    // One event a line: its name, a blank and a JSON object.
    void ReadEvents() {
        const QByteArray chunk = FProcess.readAllStandardOutput();
        FOutput += chunk;
        FPartial += chunk;
        for (qsizetype end = FPartial.indexOf('\n'); end >= 0; end = FPartial.indexOf('\n')) {
            const QByteArray line = FPartial.left(end);
            FPartial.remove(0, end + 1);
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0) {
                FEvents.insert(QString::fromUtf8(line.left(blank)),
                               QJsonDocument::fromJson(line.mid(blank + 1)).object());
            }
        }
    }

    QByteArray FPartial;
    QByteArray FOutput;
    QByteArray FErrors;
    QMap<QString, QJsonObject> FEvents;
    // Last, so that it goes first: its signals reach the members above.
    QProcess FProcess;
};
