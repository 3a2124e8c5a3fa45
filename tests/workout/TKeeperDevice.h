#pragma once

#include "TSteppedClock.h"
#include "workout/TWorkoutKeeper.h"

#include <chrono>
#include <string>
#include <vector>

// A cross-trainer sending four records a second to a keeper, and all that the keeper told.
class TKeeperDevice {
public:
    TKeeperDevice(TWorkoutKeeper& keeper, TSteppedClock& clock) : FKeeper(keeper), FClock(clock) {}

    void Train(std::chrono::milliseconds duration, double kmPerSecond) {
        using namespace std::chrono_literals;
        for (auto sent = 0ms; sent < duration; sent += 250ms) {
            FClock.Step(250ms);
            Values.Strecke.Raw += Km(kmPerSecond / 4).Raw;
            Values.Energie.Raw += Km(0.05).Raw;
            Values.Tempo = Km(kmPerSecond * 3600);
            Values.Puls = Km(kmPerSecond > 0 ? 125 : 0);
            Tell(FKeeper.Record(Values, FClock.Now()));
        }
    }
    void Silent(std::chrono::milliseconds duration) {
        using namespace std::chrono_literals;
        for (auto passed = 0ms; passed < duration; passed += 100ms) {
            FClock.Step(100ms);
            Tell(FKeeper.Tick(FClock.Now()));
        }
    }
    void Tell(TWorkoutNews news) {
        Failures.insert(Failures.end(), news.Failures.begin(), news.Failures.end());
        Written.insert(Written.end(), news.Written.begin(), news.Written.end());
    }

    TWorkoutValues Values{Km(1), {}, Km(10), {}};
    std::vector<std::string> Failures;
    std::vector<std::string> Written;

private:
    TWorkoutKeeper& FKeeper;
    TSteppedClock& FClock;
};
