// The TCX files the box writes, read back by an XML reader that is not this program's: the one
// the dashboard test reads the page's own files with.
#include "support/TTempFolder.h"
#include "workout/TWorkoutJournal.h"
#include "workout/TWorkoutMaker.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

std::vector<std::string> Std(const QStringList& texts) {
    std::vector<std::string> result;
    for (const QString& text : texts) {
        result.push_back(text.toStdString());
    }
    return result;
}

TEST(TcxReader, ReadsTheLapsTotalsAndEveryTrackPoint) {
    TTempFolder folder;
    TWorkoutJournal journal(folder.Path());
    // Ten minutes, a chest strap from the second minute on.
    TWorkout workout = MakeWorkout(600, [](int s) { return s < 60 ? 0 : 120 + s % 11; });
    ASSERT_FALSE(journal.Finish(workout, {}));
    const std::vector<std::string> written = journal.TakeWritten();
    ASSERT_EQ(written.size(), 1u);
    const QString file = QString::fromStdString((folder.Path() / written[0]).string());

    EXPECT_EQ(Std(TcxTexts(file, "TotalTimeSeconds")), std::vector<std::string>{"600.000"});
    EXPECT_EQ(Std(TcxTexts(file, "Calories")), std::vector<std::string>{"30"});
    const QStringList distances = TcxTexts(file, "DistanceMeters");
    ASSERT_EQ(distances.size(), 602);
    EXPECT_DOUBLE_EQ(distances.first().toDouble(), 1800.0);
    EXPECT_DOUBLE_EQ(distances.last().toDouble(), 1800.0);
    EXPECT_EQ(Std(TcxTexts(file, "AverageHeartRateBpm")), std::vector<std::string>{"125"});
    EXPECT_EQ(Std(TcxTexts(file, "MaximumHeartRateBpm")), std::vector<std::string>{"130"});
    EXPECT_EQ(TcxTexts(file, "HeartRateBpm").size(), 541);

    const QStringList times = TcxTexts(file, "Time");
    ASSERT_EQ(times.size(), 601);
    for (qsizetype i = 1; i < times.size(); ++i) {
        EXPECT_LT(times[i - 1], times[i]);
    }
    EXPECT_EQ(times.first().toStdString(), "2026-12-17T17:05:12.250Z");
    EXPECT_EQ(Std(TcxTexts(file, "Id")), std::vector<std::string>{times.first().toStdString()});
}

} // namespace
