/*
 * Keeps prepared texts in memory, one per file, identified by device and inode. Find gives a text
 * back only while size, modification and change time still match; Keep stores one and drops the
 * least recently used texts until it fits. The map, the use list and the byte total change
 * together under FLock, and Remove is where all three shrink.
 */
#include "http/THtmlTextCache.h"

#include <utility>
#include <vector>

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

THtmlTextKey THtmlTextKey::Of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size), Nanoseconds(status.st_mtim),
            Nanoseconds(status.st_ctim)};
}

std::size_t THtmlTextCache::TFileIdHash::operator()(const TFileId& id) const noexcept {
    return std::hash<std::uint64_t>{}(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
}

THtmlTextCache::THtmlTextCache(THtmlTextCacheLimits limits, TClock clock)
    : FLimits(limits), FClock(std::move(clock)) {}

THtmlTextCache::TText THtmlTextCache::Find(const THtmlTextKey& key) {
    // Declared before the lock, so that a dropped text is released after unlocking.
    TText stale;
    const std::lock_guard lock(FLock);
    const auto entry = FEntries.find({key.Device, key.Inode});
    if (entry == FEntries.end()) {
        return nullptr;
    }
    if (entry->second.Key != key) {
        stale = Remove(entry);
        return nullptr;
    }
    // Splicing moves the node to the front without invalidating the iterator the entry holds.
    FUses.splice(FUses.begin(), FUses, entry->second.Use);
    return entry->second.Text;
}

void THtmlTextCache::Keep(const THtmlTextKey& key, TText text) {
    const bool wanted = text && text->size() <= FLimits.MaxTextBytes &&
                        text->size() <= FLimits.MaxTotalBytes && HasSettled(key);
    // Texts that leave the cache are released after the lock, not under it.
    std::vector<TText> released;
    const std::lock_guard lock(FLock);
    const TFileId id{key.Device, key.Inode};
    // The old text goes even when the new one is not wanted.
    if (const auto old = FEntries.find(id); old != FEntries.end()) {
        released.push_back(Remove(old));
    }
    if (!wanted) {
        return;
    }
    // With a limit of 100, 80 held and 30 coming, texts go until at most 70 remain. Ends before
    // FUses is empty, as `wanted` ensures the text fits alone.
    while (FTextBytes + text->size() > FLimits.MaxTotalBytes) {
        released.push_back(Remove(FEntries.find(FUses.back())));
    }
    FUses.push_front(id);
    FTextBytes += text->size();
    FEntries.emplace(id, TEntry{key, std::move(text), FUses.begin()});
}

std::size_t THtmlTextCache::TextBytes() const {
    const std::lock_guard lock(FLock);
    return FTextBytes;
}

std::size_t THtmlTextCache::Count() const {
    const std::lock_guard lock(FLock);
    return FEntries.size();
}

bool THtmlTextCache::HasSettled(const THtmlTextKey& key) const {
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(FClock().time_since_epoch()).count();
    // A change time ahead of the clock gives a negative age, which does not count as settled while
    // SettleTime is not negative.
    return now - key.ChangedNs >= FLimits.SettleTime.count();
}

// Call with FLock held.
THtmlTextCache::TText
THtmlTextCache::Remove(std::unordered_map<TFileId, TEntry, TFileIdHash>::iterator entry) {
    TText text = std::move(entry->second.Text);
    FTextBytes -= text->size();
    FUses.erase(entry->second.Use);
    FEntries.erase(entry);
    return text;
}
