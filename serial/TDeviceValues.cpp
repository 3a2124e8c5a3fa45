#include "serial/TDeviceValues.h"

void TDeviceValues::Apply(const TDeviceRecord& record) {
    Strecke = record.Strecke.value_or(Strecke);
    Tempo = record.Tempo.value_or(Tempo);
    Energie = record.Energie.value_or(Energie);
    Puls = record.Puls.value_or(Puls);
    if (record.TrainingzeitMs) {
        TrainingzeitMs = record.TrainingzeitMs;
    }
    Stz2S = record.Stz2S;
    Stz2F = record.Stz2F;
}

void TDeviceSnapshot::RecordsArrived(TMoment now) {
    if (LastRecordAt && now > *LastRecordAt && now - *LastRecordAt < DeviceSilenceLimit) {
        CountedTrainingTime += now - *LastRecordAt;
    }
    LastRecordAt = now;
}
