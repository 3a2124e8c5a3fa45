#include "serial/TDeviceUserReader.h"

#include "serial/TDeviceValueText.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many of the other processes the message names; a machine where more have the port open
// has a problem that the count says as well.
constexpr std::size_t NamedUsers = 3;
// A command name has at most 15 bytes; a bit more leaves room for what a fake root holds.
constexpr std::size_t NameCharacters = 32;

std::optional<pid_t> ProcessId(const std::string& name) {
    pid_t pid = 0;
    const char* end = name.data() + name.size();
    const auto [rest, error] = std::from_chars(name.data(), end, pid);
    if (error != std::errc{} || rest != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// The same device: for a device file the device number, which every name of it shares (a link in
// /dev/serial/by-id, the node itself); for anything else the same file.
bool SameDevice(const struct stat& wanted, const struct stat& seen) {
    if (S_ISCHR(wanted.st_mode) || S_ISBLK(wanted.st_mode)) {
        return (seen.st_mode & S_IFMT) == (wanted.st_mode & S_IFMT) &&
               seen.st_rdev == wanted.st_rdev;
    }
    return seen.st_dev == wanted.st_dev && seen.st_ino == wanted.st_ino;
}

bool HasOpen(const std::filesystem::path& descriptors, const struct stat& wanted) {
    std::error_code error;
    std::filesystem::directory_iterator entries(descriptors, error);
    if (error) {
        // Another user's process: not ours to look at.
        return false;
    }
    // A process may end while it is looked at: a failed step only ends the look.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        struct stat seen {};
        // stat follows the descriptor's link to what it has open.
        if (::stat(entries->path().c_str(), &seen) == 0 && SameDevice(wanted, seen)) {
            return true;
        }
    }
    return false;
}

std::string CommandName(const std::filesystem::path& process) {
    std::ifstream file(process / "comm");
    std::string name;
    std::getline(file, name);
    return name.empty() ? "?" : PrintableExcerpt(name, NameCharacters);
}

} // namespace

TDeviceUserReader::TDeviceUserReader(std::filesystem::path procRoot, pid_t ownPid)
    : FProcRoot(std::move(procRoot)), FOwnPid(ownPid) {}

std::vector<TDeviceUser> TDeviceUserReader::Read(const std::string& device) const {
    std::vector<TDeviceUser> users;
    struct stat wanted {};
    if (::stat(device.c_str(), &wanted) != 0) {
        return users;
    }
    std::error_code error;
    std::filesystem::directory_iterator processes(FProcRoot, error);
    if (error) {
        return users;
    }
    for (; !error && processes != std::filesystem::directory_iterator();
         processes.increment(error)) {
        const std::filesystem::path& process = processes->path();
        const std::optional<pid_t> pid = ProcessId(process.filename().string());
        if (!pid || *pid == FOwnPid || !HasOpen(process / "fd", wanted)) {
            continue;
        }
        users.push_back({*pid, CommandName(process)});
    }
    std::sort(users.begin(), users.end(),
              [](const TDeviceUser& a, const TDeviceUser& b) { return a.Pid < b.Pid; });
    return users;
}

std::string DeviceUsersText(const std::string& device, const std::vector<TDeviceUser>& users) {
    const std::size_t named = std::min(users.size(), NamedUsers);
    const std::size_t others = users.size() - named;
    std::string list;
    for (std::size_t index = 0; index < named; ++index) {
        if (index > 0) {
            list += index + 1 == named && others == 0 ? " und " : ", ";
        }
        list += users[index].Name + " (PID " + std::to_string(users[index].Pid) + ")";
    }
    if (others == 1) {
        list += " und einem weiteren Programm";
    } else if (others > 1) {
        list += " und " + std::to_string(others) + " weiteren Programmen";
    }
    return "Gerät " + device + " wird auch von " + list + " gelesen";
}
