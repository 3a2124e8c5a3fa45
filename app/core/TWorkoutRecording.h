#pragma once

#include "common/TMonotonicClock.h"
#include "serial/TDeviceValues.h"
#include "workout/TWorkoutHistory.h"
#include "workout/TWorkoutKeeper.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The workouts of the device, recorded on a thread of their own: it reads the device's records,
// keeps the workout in progress in its journal and writes each finished one as a TCX file
// (TWorkoutKeeper), which waits for the disk, so neither the window nor the server ever does. It
// also keeps what the history shows: the folder's workouts and the one in progress. Trouble with
// the files goes to the event log as a red line; each file written as a normal one.
class TWorkoutRecording {
public:
    // The thread looks at the device at least this often.
    static constexpr std::chrono::milliseconds LookInterval{250};

    using TDeviceSource = std::function<TDeviceSnapshot()>;
    using TLog = std::function<void(const std::string& text, int severity)>;

    // Starts at once: journals left behind become their TCX files first. `device`, `clock`,
    // `utcClock` and `log` are called on the recording's thread and must outlive it.
    TWorkoutRecording(std::filesystem::path folder, TDeviceSource device, TMonotonicClock clock,
                      TUtcClock utcClock, TLog log);
    // Ends the workout in progress, writes it, and joins the thread.
    ~TWorkoutRecording();
    TWorkoutRecording(const TWorkoutRecording&) = delete;
    TWorkoutRecording& operator=(const TWorkoutRecording&) = delete;

    // Any thread: the list of the dashboard's history (WorkoutListJson).
    std::string ListJson() const;
    // Any thread: true for the name of a TCX file that the recording has listed.
    bool Lists(std::string_view name) const;
    const std::filesystem::path& Folder() const { return FFolder; }

private:
    void Run();
    void Publish(const TWorkoutNews& news, const TWorkout* inProgress);

    const std::filesystem::path FFolder;
    const TDeviceSource FDevice;
    const TMonotonicClock FClock;
    const TUtcClock FUtcClock;
    const TLog FLog;

    // Guards everything below; never held across I/O, formatting or logging.
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::vector<TWorkoutEntry> FEntries;
    std::optional<TWorkoutEntry> FCurrent;

    // The recording thread's own: which workout in progress FCurrent shows, by its beginning and
    // its samples.
    struct TPublished {
        TUtcMoment Start{};
        std::size_t Samples = 0;
        friend bool operator==(const TPublished&, const TPublished&) = default;
    };
    TPublished FPublished;

    std::thread FThread; // last: started once everything above exists
};
