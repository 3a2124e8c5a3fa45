#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

// The published Training Center Database v2 schema, whole, and xmllint to check a file with it.
struct TXmllintResult {
    int ExitCode = -1;
    std::string Output;
};

inline TXmllintResult ValidateTcxFile(const std::filesystem::path& file) {
    const std::string command = std::string("xmllint --noout --nonet --schema '") +
                                QUORVANE_TCX_SCHEMA + "' '" + file.string() + "' 2>&1";
    TXmllintResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.Output.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline TXmllintResult ValidateTcxText(const std::filesystem::path& folder,
                                      const std::string& text) {
    const std::filesystem::path file = folder / "check.tcx";
    std::ofstream(file, std::ios::binary) << text;
    return ValidateTcxFile(file);
}
