#include "tools/device-sim/TDeviceLink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives up on a path that others keep changing under our hands.
constexpr int Attempts = 20;

std::string Quoted(const std::string& path) {
    return "„" + path + "“";
}

[[noreturn]] void ThrowFailed(const std::string& path, int error) {
    std::string reason;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        reason = "der Ordner fehlt";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        reason = "kein Recht zum Schreiben in den Ordner";
        break;
    default:
        reason = std::strerror(error);
    }
    throw ELinkFailed("Verknüpfung " + Quoted(path) + " nicht angelegt: " + reason);
}

// True when `path` is free or holds a symbolic link; ELinkRefused when it holds anything else.
bool HoldsSymlink(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        ThrowFailed(path, errno);
    }
    if (!S_ISLNK(status.st_mode)) {
        throw ELinkRefused(Quoted(path) +
                           " ist keine symbolische Verknüpfung und wird nicht ersetzt");
    }
    return true;
}

// A fresh symbolic link to `target` beside `path`; symlink() never follows or replaces anything,
// so a name someone else holds is simply skipped.
std::string TemporaryLink(const std::string& path, const std::string& target) {
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string name =
            path + ".neu-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::symlink(target.c_str(), name.c_str()) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            ThrowFailed(path, errno);
        }
    }
    ThrowFailed(path, EEXIST);
}

bool PointsAt(const std::string& path, const std::string& target) {
    std::vector<char> buffer(target.size() + 2);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    return length >= 0 && std::string(buffer.data(), static_cast<std::size_t>(length)) == target;
}

} // namespace

TDeviceLink::TDeviceLink(std::string path, std::string target)
    : FPath(std::move(path)), FTarget(std::move(target)) {
    // Checked before anything is made, so that a refused path leaves no trace.
    HoldsSymlink(FPath);
    const std::string temporary = TemporaryLink(FPath, FTarget);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        try {
            const bool replacing = HoldsSymlink(FPath);
            // Where the path was free, it must still be free: something that appeared meanwhile
            // is looked at again rather than replaced unseen.
            const unsigned flags = replacing ? 0U : RENAME_NOREPLACE;
            if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, FPath.c_str(), flags) == 0) {
                return;
            }
            if (errno == EINVAL && !replacing && ::rename(temporary.c_str(), FPath.c_str()) == 0) {
                // A file system without RENAME_NOREPLACE; the path was free a moment ago.
                return;
            }
            if (errno != EEXIST) {
                ThrowFailed(FPath, errno);
            }
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    ::unlink(temporary.c_str());
    ThrowFailed(FPath, EEXIST);
}

TDeviceLink::~TDeviceLink() {
    if (PointsAt(FPath, FTarget)) {
        ::unlink(FPath.c_str());
    }
}
