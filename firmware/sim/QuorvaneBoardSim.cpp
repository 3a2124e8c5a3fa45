// The cross-trainer board's firmware on a simulated ATmega328P, with a workout fed into its
// sensor pins and its serial line on a pseudo-terminal; see firmware/README.md, "Without a
// board". simavr's own uart_pty part is not used: it links a fixed /tmp path that two runs would
// share, polls in a thread of its own every half millisecond, stops that thread with SIGINT, and
// drops what a slow reader has not taken.

#include "firmware/sim/TBoardPort.h"
#include "firmware/sim/TBoardRun.h"
#include "firmware/sim/TSimulatedBoard.h"
#include "firmware/sim/TStopRequest.h"
#include "firmware/sim/TWallClock.h"
#include "firmware/sim/TWorkoutScript.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* Usage =
    "Usage: quorvane_board_sim --elf FIRMWARE.elf --pty LINK [--real-time] [--power-on-open]\n"
    "                          [--phase SECONDS,TURN,BEAT | --reset SECONDS]...\n"
    "       quorvane_board_sim --help\n"
    "Runs the firmware on a simulated ATmega328P at 16 MHz and makes its serial line the\n"
    "pseudo-terminal that LINK (a symbolic link, replaced if there is one) points to.\n"
    "  --real-time      run as fast as a real board; otherwise as fast as the reader reads,\n"
    "                   waiting while nobody has the terminal open\n"
    "  --power-on-open  start the board once a program opens the terminal, as an Arduino\n"
    "                   restarts when its port is opened\n"
    "  --phase          SECONDS long, a turn every TURN ms (0: none; held: the line stays\n"
    "                   active) and a heartbeat every BEAT ms (0: none); both 20 or more\n"
    "  --reset          hold the board in reset for SECONDS, then start it again\n"
    "The steps follow one another from power-on; then both lines stay quiet until SIGTERM or\n"
    "SIGINT. Prints \"pty /dev/pts/N\" once the terminal is there.\n";

struct TOptions {
    std::string ElfPath;
    std::string LinkPath;
    bool RealTime = false;
    bool PowerOnOpen = false;
    TWorkoutScript Script;
};

std::optional<TOptions> ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--real-time") {
            options.RealTime = true;
        } else if (option == "--power-on-open") {
            options.PowerOnOpen = true;
        } else if (!hasValue) {
            return std::nullopt;
        } else if (option == "--elf") {
            options.ElfPath = argv[++i];
        } else if (option == "--pty") {
            options.LinkPath = argv[++i];
        } else if (option == "--phase") {
            const auto phase = TWorkoutScript::ParsePhase(argv[++i]);
            if (!phase) {
                return std::nullopt;
            }
            options.Script.Add(*phase);
        } else if (option == "--reset") {
            const auto reset = TWorkoutScript::ParseReset(argv[++i]);
            if (!reset) {
                return std::nullopt;
            }
            options.Script.Add(*reset);
        } else {
            return std::nullopt;
        }
    }
    if (options.ElfPath.empty() || options.LinkPath.empty()) {
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << Usage;
        return 0;
    }
    const std::optional<TOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << Usage;
        return 2;
    }
    try {
        const TStopRequest stop;
        TSimulatedBoard board(options->ElfPath);
        TBoardPort terminal(options->LinkPath, stop);
        std::cout << "pty " << terminal.DevicePath() << std::endl;
        if (options->PowerOnOpen && !terminal.WaitUntilOpened()) {
            return 0;
        }
        std::optional<TWallClock> wallClock;
        if (options->RealTime) {
            wallClock.emplace();
        }
        TBoardRun run(board, terminal, options->Script, wallClock ? &*wallClock : nullptr, stop);
        run.Run();
    } catch (const std::exception& error) {
        std::cerr << "quorvane_board_sim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
