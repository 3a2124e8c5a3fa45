#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

// What tells one state of a file from another without reading it: the file itself (device and
// inode), its size, and its modification and change times to the nanosecond.
struct THtmlTextKey {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    static THtmlTextKey Of(const struct stat& status);
    bool operator==(const THtmlTextKey&) const = default;
};

// How much a THtmlTextCache keeps, and when.
struct THtmlTextCacheLimits {
    std::size_t MaxTextBytes = 512 * 1024;
    std::size_t MaxTotalBytes = 4 * 1024 * 1024;
    // A file is kept only once its change time is this old. Time stamps have the
    // resolution of a clock tick (two seconds on some file systems): a file written twice
    // within one tick, at the same size, would look unchanged.
    std::chrono::nanoseconds SettleTime = std::chrono::seconds(3);
};

// The sent text of small ".html" files, so that a page asked for again and again is neither read
// nor converted again. Holds at most one text for each file, the newest it was given; the texts
// used least recently make room for new ones. Thread safe; no caller waits on another's I/O.
class THtmlTextCache {
public:
    using TText = std::shared_ptr<const std::string>;
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    explicit THtmlTextCache(THtmlTextCacheLimits limits = {},
                            TClock clock = std::chrono::system_clock::now);

    THtmlTextCache(const THtmlTextCache&) = delete;
    THtmlTextCache& operator=(const THtmlTextCache&) = delete;

    // The text kept for the file in the state `key`, or null.
    TText Find(const THtmlTextKey& key);
    // Keeps `text` as the file's text in the state `key` when it is small enough and the file
    // has settled; a text kept for an earlier state of the file is dropped either way.
    void Keep(const THtmlTextKey& key, TText text);

    std::size_t TextBytes() const;
    std::size_t Count() const;

private:
    struct TFileId {
        std::uint64_t Device;
        std::uint64_t Inode;
        bool operator==(const TFileId&) const = default;
    };
    struct TFileIdHash {
        std::size_t operator()(const TFileId& id) const noexcept;
    };
    struct TEntry {
        THtmlTextKey Key;
        TText Text;
        std::list<TFileId>::iterator Use;
    };

    bool HasSettled(const THtmlTextKey& key) const;
    // Returns the text of the entry, for release outside the lock.
    TText Remove(std::unordered_map<TFileId, TEntry, TFileIdHash>::iterator entry);

    const THtmlTextCacheLimits FLimits;
    const TClock FClock;
    mutable std::mutex FLock;
    std::unordered_map<TFileId, TEntry, TFileIdHash> FEntries;
    // Most recently used first.
    std::list<TFileId> FUses;
    std::size_t FTextBytes = 0;
};
