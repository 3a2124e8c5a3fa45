#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A folder of the test's own below the system's temporary folder, removed with what is in it
// when the object goes away.
class TTemporaryFolder {
public:
    TTemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-fw-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            FPath = pattern;
        }
    }

    ~TTemporaryFolder() {
        std::error_code ignored;
        if (!FPath.empty()) {
            std::filesystem::remove_all(FPath, ignored);
        }
    }

    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};
