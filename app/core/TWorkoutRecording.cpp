/*
 * One thread drives the keeper, and other threads meet it only in the state that FLock guards.
 * Each round takes a device snapshot, hands it to the keeper as a new record or as mere passing of
 * time, and publishes the news that comes back. Publishing reads files and builds summaries before
 * it takes the lock, so a reader of the list waits for little more than a copy.
 */
#include "app/core/TWorkoutRecording.h"


#include <algorithm>

namespace {

constexpr int NormalSeverity = 0;
constexpr int ErrorSeverity = 255;

TWorkoutValues WorkoutValuesOf(const TDeviceValues& values) {
    return {values.Strecke, values.Tempo, values.Energie, values.Puls};
}

} // namespace

TWorkoutRecording::TWorkoutRecording(std::filesystem::path folder, TDeviceSource device,
                                     TMonotonicClock clock, TUtcClock utcClock, TLog log)
    : FFolder(std::move(folder)), FDevice(std::move(device)), FClock(std::move(clock)),
      FUtcClock(std::move(utcClock)), FLog(std::move(log)), FThread([this] { Run(); }) {}

TWorkoutRecording::~TWorkoutRecording() {
    {
        // Set under the lock so that the change cannot fall between the thread's check of FStop
        // and its sleep; the wake-up would then be lost and the stop noticed only after
        // LookInterval.
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

std::string TWorkoutRecording::ListJson() const {
    std::optional<TWorkoutEntry> current;
    std::vector<TWorkoutEntry> entries;
    {
        // Both are copied under one lock, so a workout that has just finished cannot be missing
        // from both or appear in both.
        const std::lock_guard lock(FLock);
        current = FCurrent;
        entries = FEntries;
    }
    return WorkoutListJson(current, std::move(entries));
}

bool TWorkoutRecording::Lists(std::string_view name) const {
    // Only written files are searched: the workout in progress is not found here, even while
    // ListJson shows it.
    const std::lock_guard lock(FLock);
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [name](const TWorkoutEntry& entry) { return entry.Name == name; });
}

void TWorkoutRecording::Run() {
    TWorkoutKeeper keeper(FFolder, FUtcClock);
    TMonotonicMoment now = FClock();
    const TWorkoutNews recovered = keeper.Start(now);
    // After the recovery, so that the workouts it wrote are listed once, from their files.
    std::vector<TWorkoutEntry> entries = ReadWorkoutFolder(FFolder);
    {
        // Until this point the list is empty and Lists is false for every name.
        const std::lock_guard lock(FLock);
        FEntries = std::move(entries);
    }
    for (const std::string& failure : recovered.Failures) {
        FLog(failure, ErrorSeverity);
    }
    for (const std::string& name : recovered.Written) {
        FLog("Training gespeichert: " + name, NormalSeverity);
    }

    std::optional<TMonotonicMoment> lastRecordAt;
    while (true) {
        {
            std::unique_lock lock(FLock);
            // A clock that is stepped in tests may stand, so the wait is on the real one.
            if (FWake.wait_for(lock, LookInterval, [this] { return FStop; })) {
                break;
            }
        }
        const TDeviceSnapshot snapshot = FDevice();
        // Read after the snapshot, so that its record is never later than `now`; the keeper's
        // moments never run backwards.
        const TMonotonicMoment before = now;
        // If before is 1000 ms and the clock reads 990, now stays at 1000. This also keeps before
        // <= now, which std::clamp below requires.
        now = std::max(FClock(), before);
        TWorkoutNews news;
        // An unchanged moment means the same record is still the latest, so it must not be counted
        // as a second sample. A record stamped 980 ms, with before at 1000, is taken as 1000.
        if (snapshot.LastRecordAt && snapshot.LastRecordAt != lastRecordAt) {
            lastRecordAt = snapshot.LastRecordAt;
            news = keeper.Record(WorkoutValuesOf(snapshot.Values),
                                 std::clamp(*snapshot.LastRecordAt, before, now));
        } else {
            news = keeper.Tick(now);
        }
        Publish(news, keeper.InProgress());
    }
    Publish(keeper.Close(std::max(FClock(), now)), keeper.InProgress());
}

void TWorkoutRecording::Publish(const TWorkoutNews& news, const TWorkout* inProgress) {
    std::vector<TWorkoutEntry> written;
    for (const std::string& name : news.Written) {
        std::string tcx;
        // A true result means the read failed: the file stays out of the list, but its name is
        // still logged below.
        if (WorkoutFiles::ReadWholeFile(FFolder / name, tcx)) {
            continue;
        }
        if (auto entry = ReadWorkoutEntry(name, tcx)) {
            written.push_back(std::move(*entry));
        }
    }
    // The summary of the workout in progress is made again only when it has a new sample (or
    // is another workout).
    const bool any = inProgress != nullptr && !inProgress->Samples.empty();
    // Without samples this equals the initial FPublished, so an idle device causes no update.
    // Going from 12 samples to 13 makes it differ.
    const TPublished published{any ? inProgress->Samples.front().Time : TUtcMoment{},
                               any ? inProgress->Samples.size() : 0};
    // The outer optional says whether FCurrent changes at all, the inner one what it becomes: an
    // empty inner value clears it.
    std::optional<std::optional<TWorkoutEntry>> current;
    if (published != FPublished) {
        FPublished = published;
        current = any ? std::optional(WorkoutEntryOf(*inProgress)) : std::nullopt;
    }
    if (!written.empty() || current) {
        const std::lock_guard lock(FLock);
        FEntries.insert(FEntries.end(), written.begin(), written.end());
        if (current) {
            FCurrent = std::move(*current);
        }
    }
    for (const std::string& failure : news.Failures) {
        FLog(failure, ErrorSeverity);
    }
    for (const std::string& name : news.Written) {
        FLog("Training gespeichert: " + name, NormalSeverity);
    }
}
