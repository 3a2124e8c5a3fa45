#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

// A fresh folder of the test's own, removed with all it holds when the object goes.
class TTempFolder {
public:
    TTempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            FPath = pattern;
        }
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return FPath; }

    // The names in the folder now.
    std::set<std::string> Names() const { return NamesIn(FPath); }
    static std::set<std::string> NamesIn(const std::filesystem::path& folder) {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path FPath;
};
