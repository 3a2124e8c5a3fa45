#include "common/VelmorGlobal.h"

#include "common/TFileHandle.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stop_token>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// Where the kernel offers no pidfd, finished children are looked for this often.
constexpr int ReapIntervalWithoutPidFdMs = 100;

// Through syscall(): the wrapper's header of this C library lacks C linkage for C++.
int OpenPidFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0U));
}

std::string ExitFailure(int code) {
    return code == 0 ? std::string() : "xdg-open endete mit Code " + std::to_string(code);
}

std::string SignalFailure(int signal) {
    return "xdg-open durch Signal " + std::to_string(signal) + " beendet";
}

std::string SpawnFailure(int error) {
    switch (error) {
    case ENOENT:
        return "xdg-open nicht gefunden";
    case EACCES:
    case EPERM:
        return "kein Recht, xdg-open zu starten";
    default:
        return "xdg-open startet nicht: " + std::generic_category().message(error);
    }
}

// Waits for the children that ShellOpen starts, on a thread of its own, so that the caller never
// waits for xdg-open (which may stay as long as the browser it starts) and no zombie is left.
// One process-wide object; at exit its thread is stopped and joined, and a child still running
// then is left to init. Adopt is thread safe.
class TChildReaper {
public:
    TChildReaper()
        : FWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          FThread([this](std::stop_token stop) { Run(stop); }) {}

    // `onFailure` is told, on the reaper's thread, when the child ends with another code than 0
    // or by a signal.
    void Adopt(pid_t pid, TShellOpenFailure onFailure) {
        // A pidfd names this very child even if someone else reaps it and the number is reused.
        TFileHandle pidFd(OpenPidFd(pid));
        {
            const std::lock_guard lock(FLock);
            FIncoming.push_back(TChild{pid, std::move(pidFd), std::move(onFailure)});
        }
        Wake();
    }

private:
    struct TChild {
        pid_t Pid;
        TFileHandle PidFd;
        TShellOpenFailure OnFailure;
    };

    // How a child ended, once it has.
    struct TEnding {
        bool Ended = false;
        std::string Failure; // empty for code 0, and for a child someone else reaped
    };

    void Wake() {
        if (FWakeFd.Valid()) {
            const eventfd_t one = 1;
            eventfd_write(FWakeFd.Handle(), one);
        }
    }

    void Run(const std::stop_token& stop) {
        const std::stop_callback wakeOnStop(stop, [this] { Wake(); });
        std::vector<TChild> children;
        while (!stop.stop_requested()) {
            TakeIncoming(children);
            ReapFinished(children);
            WaitForChange(children);
        }
    }

    void TakeIncoming(std::vector<TChild>& children) {
        const std::lock_guard lock(FLock);
        for (TChild& child : FIncoming) {
            children.push_back(std::move(child));
        }
        FIncoming.clear();
    }

    static TEnding Reap(const TChild& child) {
        if (child.PidFd.Valid()) {
            siginfo_t info{};
            const int result =
                waitid(P_PIDFD, static_cast<id_t>(child.PidFd.Handle()), &info, WEXITED | WNOHANG);
            if (result < 0) {
                return TEnding{errno == ECHILD, {}};
            }
            if (info.si_pid == 0) {
                return {};
            }
            return TEnding{true, info.si_code == CLD_EXITED ? ExitFailure(info.si_status)
                                                            : SignalFailure(info.si_status)};
        }
        int status = 0;
        const pid_t result = waitpid(child.Pid, &status, WNOHANG);
        if (result < 0) {
            return TEnding{errno == ECHILD, {}};
        }
        if (result != child.Pid) {
            return {};
        }
        return TEnding{true, WIFEXITED(status) ? ExitFailure(WEXITSTATUS(status))
                                               : SignalFailure(WTERMSIG(status))};
    }

    static void ReapFinished(std::vector<TChild>& children) {
        std::vector<std::pair<TShellOpenFailure, std::string>> failures;
        std::erase_if(children, [&failures](TChild& child) {
            TEnding ending = Reap(child);
            if (ending.Ended && !ending.Failure.empty() && child.OnFailure) {
                failures.emplace_back(std::move(child.OnFailure), std::move(ending.Failure));
            }
            return ending.Ended;
        });
        for (const auto& [onFailure, reason] : failures) {
            onFailure(reason);
        }
    }

    void WaitForChange(const std::vector<TChild>& children) {
        std::vector<pollfd> watched;
        bool anyWithoutPidFd = !FWakeFd.Valid();
        if (FWakeFd.Valid()) {
            watched.push_back(pollfd{FWakeFd.Handle(), POLLIN, 0});
        }
        for (const TChild& child : children) {
            if (child.PidFd.Valid()) {
                watched.push_back(pollfd{child.PidFd.Handle(), POLLIN, 0});
            } else {
                anyWithoutPidFd = true;
            }
        }
        const int timeoutMs = anyWithoutPidFd ? ReapIntervalWithoutPidFdMs : -1;
        if (poll(watched.data(), watched.size(), timeoutMs) > 0 && FWakeFd.Valid() &&
            (watched.front().revents & POLLIN) != 0) {
            eventfd_t ignored = 0;
            eventfd_read(FWakeFd.Handle(), &ignored);
        }
    }

    TFileHandle FWakeFd;
    std::mutex FLock;
    std::vector<TChild> FIncoming;
    // Last, so that it is stopped and joined before the members it uses go.
    std::jthread FThread;
};

TChildReaper& Reaper() {
    static TChildReaper reaper;
    return reaper;
}

class TSpawnFileActions {
public:
    TSpawnFileActions() { posix_spawn_file_actions_init(&FActions); }
    ~TSpawnFileActions() { posix_spawn_file_actions_destroy(&FActions); }
    TSpawnFileActions(const TSpawnFileActions&) = delete;
    TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &FActions; }

private:
    posix_spawn_file_actions_t FActions{};
};

class TSpawnAttributes {
public:
    TSpawnAttributes() { posix_spawnattr_init(&FAttributes); }
    ~TSpawnAttributes() { posix_spawnattr_destroy(&FAttributes); }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &FAttributes; }

private:
    posix_spawnattr_t FAttributes{};
};

} // namespace

void ShellOpen(const std::string& target, TShellOpenFailure onFailure) {
    TSpawnFileActions actions;
    // The opened program must never read the terminal the program was started from.
    posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // Whatever this thread blocks or this process ignores is not the opened program's business.
    TSpawnAttributes attributes;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(attributes.Get(), &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigdefault(attributes.Get(), &defaultSignals);
    posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char program[] = "xdg-open";
    std::string argument = target.c_str();
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program, actions.Get(), attributes.Get(), argv, environ);
    if (error == 0) {
        Reaper().Adopt(pid, std::move(onFailure));
    } else if (onFailure) {
        onFailure(SpawnFailure(error));
    }
}
