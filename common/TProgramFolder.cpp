#include "common/TProgramFolder.h"

#include <unistd.h>
#include <vector>

std::string FolderOf(const std::string& programPath) {
    const auto lastSlash = programPath.rfind('/');
    if (lastSlash == std::string::npos) {
        return {};
    }
    return programPath.substr(0, lastSlash + 1);
}

std::string ProgramFolder() {
    // readlink does not say whether it cut the path, so grow the buffer until the path fits
    // with room to spare.
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return FolderOf(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}
