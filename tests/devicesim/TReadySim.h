#pragma once

#include "devicesim/TSimProcess.h"
#include "support/TTempFolder.h"

#include <string>
#include <vector>

// The simulator started with `options` on the path "crosstrainer" in a folder of its own, and
// waited for until it says that the device is ready. The folder goes after the simulator.
class TReadySim {
public:
    explicit TReadySim(std::vector<std::string> options)
        : FPath((FFolder.Path() / "crosstrainer").string()), FProcess(WithPath(options, FPath)),
          FReadyLine(FProcess.WaitForLine("Gerät bereit:")) {}

    bool Ready() const { return FReadyLine.has_value(); }
    const std::string& Path() const { return FPath; }
    TSimProcess& Process() { return FProcess; }
    const TTempFolder& Folder() const { return FFolder; }

private:
    static std::vector<std::string> WithPath(std::vector<std::string> options,
                                             const std::string& path) {
        options.push_back(path);
        return options;
    }

    TTempFolder FFolder;
    std::string FPath;
    TSimProcess FProcess;
    std::optional<std::string> FReadyLine;
};
