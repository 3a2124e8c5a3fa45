#pragma once

#include <stdexcept>
#include <string>

// The path is taken by something that is not a symbolic link, which the simulator never
// replaces; what() is a German sentence.
class ELinkRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The link could not be made; what() is a German sentence with the system's reason.
class ELinkFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader's name for the device: a symbolic link at a path of the user's choice, pointing at
// the terminal. It is made under a temporary name beside the path and renamed over it, so that a
// reader never finds the path half made, and an old link (of an earlier run) is replaced in one
// step. Only a symbolic link is ever replaced. Removed when destroyed, as long as the path still
// points at the terminal (another run may have taken it over since). One thread only.
class TDeviceLink {
public:
    // Throws ELinkRefused or ELinkFailed.
    TDeviceLink(std::string path, std::string target);
    ~TDeviceLink();
    TDeviceLink(const TDeviceLink&) = delete;
    TDeviceLink& operator=(const TDeviceLink&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    std::string FTarget;
};
