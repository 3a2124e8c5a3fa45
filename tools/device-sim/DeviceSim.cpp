// quorvane-device-sim: a cross-trainer's microcontroller behind a pseudo-terminal, for trying the
// serial link without hardware. `quorvane-device-sim --help` tells how to use it.
#include "tools/device-sim/TDeviceLink.h"
#include "tools/device-sim/TDeviceSim.h"
#include "tools/device-sim/TSimOptions.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* ProgramName = "quorvane-device-sim";

// Standard input, output and error that a parent closed are opened on /dev/null, so that no
// terminal or link the simulator opens later takes their numbers and is mistaken for them.
void FillStandardDescriptors() {
    for (int expected = STDIN_FILENO; expected <= STDERR_FILENO; ++expected) {
        if (::fcntl(expected, F_GETFD) < 0) {
            ::open("/dev/null", expected == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

int Fail(int exitCode, const char* message) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, message);
    return exitCode;
}

} // namespace

int main(int argc, char* argv[]) {
    FillStandardDescriptors();
    // A reader of the standard output that went away must not end the device, nor may reading
    // commands from a terminal that belongs to another job stop it.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);

    TSimOptions options;
    try {
        options = ParseSimOptions(std::span<char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    } catch (const EUsageError& error) {
        Fail(2, error.what());
        std::fprintf(stderr, "Hilfe: %s --help\n", ProgramName);
        return 2;
    }
    if (options.FHelp) {
        const std::string_view help = SimHelpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0;
    }
    try {
        return TDeviceSim(std::move(options)).Run();
    } catch (const ELinkRefused& error) {
        return Fail(2, error.what());
    } catch (const std::exception& error) {
        return Fail(1, error.what());
    }
}
