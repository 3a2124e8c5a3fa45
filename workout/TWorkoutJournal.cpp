/*
 * Carries a workout from its first sample to its TCX file, so that a crash loses little of it.
 * Keep turns new samples into lines in FOpen.Unwritten, and WriteOut appends and syncs them;
 * Finish writes the TCX file through WriteTcx, and RecoverJournals does so for journals found in
 * the folder. In both, the journal is removed after its TCX file is written. What is still to be
 * done stands in FUnfinished, FStaleJournals and FJournalsLeft, which Retry works through no
 * earlier than FRetryAt.
 */
#include "workout/TWorkoutJournal.h"

#include "workout/TTcxText.h"
#include "workout/TWorkoutFileName.h"
#include "workout/TWorkoutJournalText.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

using namespace WorkoutFiles;

namespace {

// Needs at least one sample; Keep and Finish turn away empty workouts before they ask. The first
// sample's time names both the journal and the TCX file.
std::string StemOf(const TWorkout& workout) {
    return WorkoutFileStem(workout.Samples.front().Time);
}

} // namespace

std::filesystem::path TWorkoutJournal::JournalPath(const std::string& stem) const {
    return FFolder / (stem + std::string(JournalExtension));
}

TWorkoutJournal::TFailure TWorkoutJournal::Recover(TMonotonicMoment now) {
    TFailure failure = RecoverFolder();
    if (failure) {
        FRetryAt = now + RetryInterval;
    }
    return failure;
}

TWorkoutJournal::TFailure TWorkoutJournal::RecoverFolder() {
    // Set before anything can fail, and cleared by RecoverJournals once it is through, so that a
    // failure in between leaves the work to Retry.
    FJournalsLeft = true;
    if (TFailure failure = EnsureFolder(FFolder)) {
        return failure;
    }
    return RecoverJournals();
}

TWorkoutJournal::TFailure TWorkoutJournal::Keep(const TWorkout& inProgress, TMonotonicMoment now) {
    if (inProgress.Samples.empty()) {
        return std::nullopt;
    }
    const std::string stem = StemOf(inProgress);
    // Another stem means another workout: the count of samples taken starts at 0 and WriteOut
    // opens a new file.
    if (stem != FOpen.Stem) {
        FOpen = TOpenJournal{};
        FOpen.Stem = stem;
    }
    // Continues after the samples already turned into lines: with 12 taken and 14 there, indexes
    // 12 and 13 are added.
    for (std::size_t i = FOpen.SamplesTaken; i < inProgress.Samples.size(); ++i) {
        FOpen.Unwritten += JournalLine(inProgress.Samples[i]);
    }
    // They count as taken even if the write below fails, since their lines wait in
    // FOpen.Unwritten; counting them later would put them into the journal twice.
    FOpen.SamplesTaken = inProgress.Samples.size();
    return WriteOut(now, false);
}

TWorkoutJournal::TFailure TWorkoutJournal::WriteOut(TMonotonicMoment now, bool syncNow) {
    const std::filesystem::path path = JournalPath(FOpen.Stem);
    if (!FOpen.File.Valid() && !FOpen.Unwritten.empty()) {
        if (TFailure failure = EnsureFolder(FFolder)) {
            return failure;
        }
        // O_APPEND continues a journal of that name if there is one, and O_NOFOLLOW refuses a
        // symbolic link in its place.
        FOpen.File = TFileHandle(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!FOpen.File.Valid()) {
            return NotWrittenText(path, errno);
        }
        // The journal's name must survive a power cut as much as its lines.
        if (TFailure failure = SyncFolder(FFolder)) {
            return failure;
        }
    }
    if (!FOpen.Unwritten.empty()) {
        // Set before the append, because a failing AppendAll may have written a part, which needs
        // the sync as well.
        FOpen.Unsynced = true;
        if (TFailure failure = AppendAll(FOpen.File.Handle(), path, FOpen.Unwritten)) {
            return failure;
        }
    }
    // Lines written between syncs wait: after a sync at second 10, those of second 14 reach the
    // disk with the first call from second 15 on, unless `syncNow` asks for it.
    if (FOpen.Unsynced && (syncNow || now - FOpen.SyncedAt >= SyncInterval)) {
        if (::fdatasync(FOpen.File.Handle()) != 0) {
            return NotWrittenText(path, errno);
        }
        FOpen.Unsynced = false;
        FOpen.SyncedAt = now;
    }
    return std::nullopt;
}

TWorkoutJournal::TFailure TWorkoutJournal::Finish(TWorkout workout, TMonotonicMoment now) {
    if (workout.Samples.empty()) {
        return std::nullopt;
    }
    // Must be found out before the workout is moved into FUnfinished, as StemOf needs its samples.
    const bool ownJournal = StemOf(workout) == FOpen.Stem;
    TFailure failure = WriteTcx(workout);
    if (failure) {
        // Its journal keeps what it can in case the program ends before a retry succeeds.
        if (ownJournal) {
            // `syncNow` forces the sync whatever the time. The result is dropped, since the TCX
            // file's failure is the one to report.
            WriteOut(FOpen.SyncedAt, true);
        }
        FUnfinished.push_back(std::move(workout));
        FRetryAt = now + RetryInterval;
    }
    if (ownJournal) {
        FOpen = TOpenJournal{};
    }
    return failure;
}

TWorkoutJournal::TFailure TWorkoutJournal::WriteTcx(const TWorkout& workout) {
    const std::string stem = StemOf(workout);
    std::string written;
    if (TFailure failure = WriteNewFile(FFolder, stem, TcxExtension, TcxText(workout), written)) {
        return failure;
    }
    // Noted as soon as the file exists, so that it is announced even if removing the journal
    // fails.
    FWritten.push_back(written);
    if (TFailure failure = RemoveFile(JournalPath(stem))) {
        FStaleJournals.push_back(stem);
        return failure;
    }
    return std::nullopt;
}

TWorkoutJournal::TFailure TWorkoutJournal::Retry(TMonotonicMoment now) {
    // Waiting is also true for unwritten lines of the open journal; those are not handled here but
    // go out with the next Keep.
    if (!Waiting() || now < FRetryAt) {
        return std::nullopt;
    }
    TFailure failure = [this]() -> TFailure {
        // Finished workouts come before the folder scan: their journals may still lie there, and
        // RecoverJournals, which does not leave them out, would turn them into TCX files too.
        while (!FUnfinished.empty()) {
            if (TFailure failure = WriteTcx(FUnfinished.front())) {
                return failure;
            }
            FUnfinished.erase(FUnfinished.begin());
        }
        while (!FStaleJournals.empty()) {
            if (TFailure failure = RemoveFile(JournalPath(FStaleJournals.front()))) {
                return failure;
            }
            FStaleJournals.erase(FStaleJournals.begin());
        }
        if (FJournalsLeft) {
            return RecoverFolder();
        }
        return std::nullopt;
    }();
    if (failure) {
        FRetryAt = now + RetryInterval;
    }
    return failure;
}

bool TWorkoutJournal::Waiting() const {
    return !FUnfinished.empty() || !FStaleJournals.empty() || FJournalsLeft ||
           !FOpen.Unwritten.empty();
}

TWorkoutJournal::TFailure TWorkoutJournal::RecoverJournals() {
    std::error_code error;
    // The names are collected first, because the work below creates and removes files, and whether
    // a running directory iterator sees such changes is unspecified.
    std::vector<std::string> stems;
    for (std::filesystem::directory_iterator entry(FFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (IsWorkoutFileName(name, JournalExtension)) {
            const std::string stem = name.substr(0, name.size() - JournalExtension.size());
            // Retry can bring the scan here in the middle of a workout, so the open journal is
            // left alone. Stale ones already have their TCX file and would get a second.
            if (stem != FOpen.Stem && std::find(FStaleJournals.begin(), FStaleJournals.end(),
                                                stem) == FStaleJournals.end()) {
                stems.push_back(stem);
            }
        }
    }
    if (error) {
        return "Ordner „" + FFolder.string() +
               "“ lässt sich nicht lesen: " + ErrorText(error.value());
    }
    // A failure ends the whole pass with FJournalsLeft still set. Journals already removed do not
    // turn up in the next scan, so it goes on with the rest.
    for (const std::string& stem : stems) {
        std::string text;
        if (TFailure failure = ReadWholeFile(JournalPath(stem), text)) {
            return failure;
        }
        TWorkout workout = ReadJournal(text);
        TrimToLastMovement(workout);
        // With no sample left after trimming there is nothing to put into a TCX file, so the
        // journal is just removed.
        if (workout.Samples.empty()) {
            if (TFailure failure = RemoveFile(JournalPath(stem))) {
                return failure;
            }
            continue;
        }
        // Named as the journal is, which is by the start as this machine's time zone had it then.
        std::string written;
        if (TFailure failure =
                WriteNewFile(FFolder, stem, TcxExtension, TcxText(workout), written)) {
            return failure;
        }
        FWritten.push_back(written);
        if (TFailure failure = RemoveFile(JournalPath(stem))) {
            // The next scan passes over this stem, and Retry removes the file.
            FStaleJournals.push_back(stem);
            return failure;
        }
    }
    FJournalsLeft = false;
    return std::nullopt;
}
