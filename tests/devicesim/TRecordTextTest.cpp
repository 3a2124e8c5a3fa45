#include "tools/device-sim/TRecordText.h"

#include <gtest/gtest.h>

TEST(TRecordText, WritesEveryValueInFixedPlacesWithCrLfAndAnEmptyLine) {
    TWorkoutValues values;
    values.FStreckeKm = 1.2346;
    values.FTempoKmh = 12.35;
    values.FEnergieKcal = 1234.56;
    values.FPuls = 0;
    values.FTrainingSeconds = 3723;
    values.FStatus = "Aufwärmen";
    values.FFault = "Pulsgurt: kein Signal";
    EXPECT_EQ(RecordText(values), "Strecke;1.235\r\n"
                                  "Tempo;12.4\r\n"
                                  "Energie;1234.6\r\n"
                                  "Puls;0\r\n"
                                  "Trainingzeit;1:02:03\r\n"
                                  "Stz2S;Aufwärmen\r\n"
                                  "Stz2F;Pulsgurt: kein Signal\r\n"
                                  "\r\n");
    values.FFault.clear();
    EXPECT_EQ(RecordText(values).find("Stz2F"), std::string::npos);
}

TEST(TRecordText, TrainingTimeHasTwoDigitMinutesAndSecondsAndAnyHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00:00"},    {59, "0:00:59"},     {60, "0:01:00"},          {3599, "0:59:59"},
        {3600, "1:00:00"}, {36000, "10:00:00"}, {35999999, "9999:59:59"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(TrainingTimeText(seconds), text) << seconds;
    }
}
