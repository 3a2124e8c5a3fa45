#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// A process that has a device open.
struct TDeviceUser {
    pid_t Pid = 0;
    std::string Name; // its command name, printable

    friend bool operator==(const TDeviceUser&, const TDeviceUser&) = default;
};

// Finds the other processes that have a device open, by their descriptors under /proc: a program
// that takes no lock (cat, ModemManager probing a new port, brltty) reads the records away from
// us unseen, and the operator would blame the device. Only processes whose descriptors the user
// may look at are found. The root is a parameter so that a test can point it at a folder of its
// own. Thread safe: it keeps no state between readings.
class TDeviceUserReader {
public:
    explicit TDeviceUserReader(std::filesystem::path procRoot = "/proc", pid_t ownPid = ::getpid());

    // The processes besides our own that have `device` open, by process id; none when the device
    // cannot be looked at.
    std::vector<TDeviceUser> Read(const std::string& device) const;

private:
    const std::filesystem::path FProcRoot;
    const pid_t FOwnPid;
};

// "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234) gelesen", naming a few of `users` and counting
// the rest.
std::string DeviceUsersText(const std::string& device, const std::vector<TDeviceUser>& users);
