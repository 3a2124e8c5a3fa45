/*
 * Feeds an event log and checks what the list model on top of it tells Qt: texts, severities and
 * change signals. The fixture ties log, model, model tester and signal spies together, so each
 * Log.Add or Log.Clear passes through the model and can be read off the spies. The last two tests
 * build the pair by hand, to destroy the log first in one and the model first in the other.
 */
#include "log/view/TEventLogListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Turns every complaint of QAbstractItemModelTester into a test failure.
class TModelWarningsFail {
public:
    // qInstallMessageHandler hands back the handler it replaces; the destructor puts that one
    // back, so nested instances must end in reverse order.
    TModelWarningsFail() { FPrevious = qInstallMessageHandler(&Handle); }
    ~TModelWarningsFail() { qInstallMessageHandler(FPrevious); }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Warnings and worse fail the test, but it runs on. Debug and info messages are dropped,
        // as nothing is passed on to the previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg) {
            ADD_FAILURE() << "Qt: " << message.toStdString();
        }
    }
    QtMessageHandler FPrevious = nullptr;
};

struct TEventLogListModelTest : ::testing::Test {
    // Member order matters: the handler must be in place before the tester makes its first checks,
    // and Log must exist before Model refers to it. Destruction runs backwards, so the model goes
    // before its log.
    TModelWarningsFail WarningsFail;
    TEventLog Log;
    TEventLogListModel Model{Log};
    QAbstractItemModelTester Tester{&Model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
    QSignalSpy Inserted{&Model, &QAbstractItemModel::rowsInserted};
    QSignalSpy Removed{&Model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy Changed{&Model, &QAbstractItemModel::dataChanged};
    QSignalSpy Reset{&Model, &QAbstractItemModel::modelReset};

    void ClearSpies() {
        Inserted.clear();
        Removed.clear();
        Changed.clear();
        Reset.clear();
    }
    // first and last row of the rowsInserted/rowsRemoved signal `n` of `spy`
    static std::pair<int, int> Rows(const QSignalSpy& spy, qsizetype n) {
        // Argument 0 of both signals is the parent index.
        return {spy.at(n).at(1).toInt(), spy.at(n).at(2).toInt()};
    }
};

TEST_F(TEventLogListModelTest, ShowsTheLinesWithTheirSeverity) {
    Log.Add("t", "Pfad: /index.html", 0);
    Log.Add("t", "Datei nicht gefunden: /x", 255);
    ASSERT_EQ(Model.rowCount(), 2);
    EXPECT_EQ(Model.data(Model.index(0)).toString(), QStringLiteral("t  Pfad: /index.html"));
    EXPECT_EQ(Model.data(Model.index(0), TEventLogListModel::SeverityRole).toInt(), 0);
    EXPECT_EQ(Model.data(Model.index(1), TEventLogListModel::SeverityRole).toInt(), 255);
    EXPECT_FALSE(Model.data(Model.index(2)).isValid());
}

TEST_F(TEventLogListModelTest, ShowsUtf8AndReplacesBytesThatAreNotUtf8) {
    // C3 A4 is the UTF-8 form of U+00E4, while FF and FE cannot occur in UTF-8 at all.
    Log.Add("t", "Pfad: /\xC3\xA4rger", 0);
    Log.Add("t", "Pfad: /\xFF\xFE", 0);
    EXPECT_EQ(Model.data(Model.index(0)).toString(), QStringLiteral("t  Pfad: /\u00E4rger"));
    const QString invalid = Model.data(Model.index(1)).toString();
    EXPECT_TRUE(invalid.startsWith(QStringLiteral("t  Pfad: /")));
    EXPECT_TRUE(invalid.contains(QChar::ReplacementCharacter)) << invalid.toStdString();
}

TEST_F(TEventLogListModelTest, AnnouncesAppendsRepeatsTrimsAndClears) {
    Log.Add("t", "A", 0);
    ASSERT_EQ(Inserted.size(), 1);
    EXPECT_EQ(Rows(Inserted, 0), std::make_pair(0, 0));

    ClearSpies();
    // Same message with another time and severity: the existing line takes the new time and a
    // repeat count, and no row is added.
    Log.Add("u", "A", 255);
    EXPECT_EQ(Inserted.size() + Removed.size() + Reset.size(), 0);
    ASSERT_EQ(Changed.size(), 1);
    EXPECT_EQ(Changed.at(0).at(0).toModelIndex(), Model.index(0));
    EXPECT_EQ(Changed.at(0).at(1).toModelIndex(), Model.index(0));
    EXPECT_EQ(Model.data(Model.index(0)).toString(), QStringLiteral("u  A  (1)"));

    // Together with the line for A this makes 16 lines, the most the log keeps.
    for (int i = 2; i <= 16; ++i) {
        Log.Add("t", "M" + std::to_string(i), 0);
    }
    ClearSpies();
    Log.Add("t", "M17", 0);
    ASSERT_EQ(Removed.size(), 1);
    EXPECT_EQ(Rows(Removed, 0), std::make_pair(0, 0));
    ASSERT_EQ(Inserted.size(), 1);
    // Once row 0 is gone 15 rows are left, so the new line arrives as row 15.
    EXPECT_EQ(Rows(Inserted, 0), std::make_pair(15, 15));
    EXPECT_EQ(Reset.size(), 0);
    EXPECT_EQ(Model.rowCount(), 16);

    ClearSpies();
    Log.Clear();
    ASSERT_EQ(Removed.size(), 1);
    EXPECT_EQ(Rows(Removed, 0), std::make_pair(0, 15));
    EXPECT_EQ(Model.rowCount(), 0);

    ClearSpies();
    Log.Clear();
    EXPECT_EQ(Removed.size() + Reset.size(), 0);
}

TEST_F(TEventLogListModelTest, ABurstOfMessagesIsAnnouncedRowByRowNeverAsAReset) {
    for (int i = 0; i < 1000; ++i) {
        // Three messages in a row share a text, so repeats, appends and trims mix. The last, i =
        // 999, gives 999 / 3 = 333 and comes alone, hence no repeat count below.
        Log.Add("t", "Pfad: /" + std::to_string(i / 3), i % 2 == 0 ? 0 : 255);
    }
    EXPECT_EQ(Reset.size(), 0);
    EXPECT_EQ(Model.rowCount(), 16);
    EXPECT_EQ(Model.data(Model.index(15)).toString(), QStringLiteral("t  Pfad: /333"));
}

TEST(TEventLogListModel, OutlivingItsLogLeavesAnEmptyList) {
    TModelWarningsFail warningsFail;
    auto log = std::make_unique<TEventLog>();
    log->Add("t", "A", 0);
    TEventLogListModel model(*log);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The model still refers to the log here, so it has to learn of the log's end and stop reading
    // from it.
    log.reset();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TEventLogListModel, DetachesFromItsLogWhenDestroyed) {
    TEventLog log;
    {
        TEventLogListModel model(log);
        EXPECT_EQ(log.Observer() != nullptr, true);
    }
    EXPECT_EQ(log.Observer(), nullptr);
    log.Add("t", "A", 0); // must not reach the destroyed model
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
