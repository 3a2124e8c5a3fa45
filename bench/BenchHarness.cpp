// Runs the real main window on any Qt platform (offscreen for the benchmark) with its server
// started the way the operator starts it: "localhost" selected, a port typed, "Start" clicked.
// Prints "port=N" once it serves, then keeps running until SIGTERM or SIGINT (or --seconds).
//   SIGUSR2  begins a measuring window: prints "begun".
//   SIGUSR1  ends it and prints "window key=value ...": the event log entries applied in the
//            window, the CPU time of the UI thread and of the process, and how late the UI
//            thread's event loop ran a 5 ms timer.
//
//   quorvane_bench_harness <document-root> [--port TEXT] [--seconds S] [--serial DEVICE]
//                          [--workouts FOLDER]
// An empty or missing port lets the system choose one; --serial reads the training values from
// DEVICE, as the program's own option does, and with --workouts records its workouts in FOLDER
// (without it, none are recorded).
#include "app/TFormMain.h"
#include "bench/TLagProbe.h"
#include "bench/TLogProgress.h"
#include "bench/TSignalWatch.h"
#include "common/TFixedHostLookup.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/resource.h>

namespace {

using TSteadyClock = std::chrono::steady_clock;

struct THarnessOptions {
    std::string DocumentRoot;
    std::string PortText;
    int Seconds = 0;
    std::string SerialDevice;
    std::string WorkoutFolder;
};

bool ParseOptions(int argc, char* argv[], THarnessOptions& options) {
    if (argc < 2) {
        return false;
    }
    options.DocumentRoot = argv[1];
    if (!options.DocumentRoot.ends_with('/')) {
        options.DocumentRoot += '/';
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--port") {
            options.PortText = argv[i + 1];
        } else if (name == "--serial") {
            options.SerialDevice = argv[i + 1];
        } else if (name == "--workouts") {
            options.WorkoutFolder = argv[i + 1];
        } else if (name == "--seconds") {
            options.Seconds = std::atoi(argv[i + 1]);
        } else {
            return false;
        }
    }
    return argc % 2 == 0 && options.Seconds >= 0;
}

double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Milliseconds(std::chrono::microseconds duration) {
    return static_cast<double>(duration.count()) / 1000.0;
}

// What SIGUSR2 and SIGUSR1 measure. UI thread only.
class TMeasuringWindow {
public:
    // A window is open from the start, so that an end without a begin still reports sense.
    explicit TMeasuringWindow(const TFormMain& window) : FWindow(window) {
        FProgress.Mark(FWindow.EventLog());
        FUiCpu = CpuSeconds(RUSAGE_THREAD);
        FProcessCpu = CpuSeconds(RUSAGE_SELF);
    }

    void Begin() {
        FProgress.Mark(FWindow.EventLog());
        FStart = TSteadyClock::now();
        FUiCpu = CpuSeconds(RUSAGE_THREAD);
        FProcessCpu = CpuSeconds(RUSAGE_SELF);
        FProbe.Start();
        std::printf("begun\n");
        std::fflush(stdout);
    }

    void End() {
        FProbe.Stop();
        // No draining here: entries still waiting for the UI thread are what this shows.
        const double wall = std::chrono::duration<double>(TSteadyClock::now() - FStart).count();
        std::printf("window wall_s=%.3f applied=%lld ui_cpu_s=%.3f process_cpu_s=%.3f "
                    "lag_p99_ms=%.3f lag_max_ms=%.3f log_lines=%zu\n",
                    wall, FProgress.AppliedSince(FWindow.EventLog()),
                    CpuSeconds(RUSAGE_THREAD) - FUiCpu, CpuSeconds(RUSAGE_SELF) - FProcessCpu,
                    Milliseconds(FProbe.P99Lag()), Milliseconds(FProbe.MaxLag()),
                    FWindow.EventLog().Lines().size());
        std::fflush(stdout);
    }

private:
    const TFormMain& FWindow;
    TLogProgress FProgress;
    TLagProbe FProbe;
    TSteadyClock::time_point FStart = TSteadyClock::now();
    double FUiCpu = 0;
    double FProcessCpu = 0;
};

bool StartServer(TFormMain& window, const std::string& portText) {
    window.SelectAddress("localhost");
    window.SetPortText(portText);
    window.PressStart();
    return window.TcpServer().Active();
}

} // namespace

int main(int argc, char* argv[]) {
    // Before Qt or the server start any thread.
    TSignalWatch::BlockWatchedSignals();
    THarnessOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s <document-root> [--port TEXT] [--seconds S] [--serial DEVICE] "
                     "[--workouts FOLDER]\n",
                     argv[0]);
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);

    TFormMainServices services = TFormMainServices::System();
    // The benchmark always serves on "localhost"; the address offered here is from the
    // documentation range and is never bound.
    services.HostLookup =
        std::make_shared<TFixedHostLookup>("benchhost", std::vector<std::string>{"192.0.2.10"});
    services.ProgramFolder = options.DocumentRoot;
    services.SerialDevice = options.SerialDevice;
    services.WorkoutFolder = options.WorkoutFolder;
    TFormMain window(std::move(services));
    window.show();
    if (!StartServer(window, options.PortText)) {
        for (const TLogLine& line : window.EventLog().Lines()) {
            std::fprintf(stderr, "%s\n", line.Text.c_str());
        }
        return 1;
    }
    std::printf("port=%u\n", static_cast<unsigned>(window.TcpServer().BoundPort()));
    std::fflush(stdout);

    TMeasuringWindow measuring(window);
    TSignalWatch watch;
    QObject::connect(&watch, &TSignalWatch::Received, &window, [&](int number) {
        if (number == SIGUSR2) {
            measuring.Begin();
        } else if (number == SIGUSR1) {
            measuring.End();
        } else {
            window.close();
        }
    });
    if (options.Seconds > 0) {
        QTimer::singleShot(std::chrono::seconds(options.Seconds), &window, [&] { window.close(); });
    }
    return QApplication::exec();
}
