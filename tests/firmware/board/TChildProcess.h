#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A program the test runs, with its standard output on a pipe and its standard error passed
// through to the test's. It gets SIGTERM when the object goes away (SIGKILL if it does not end
// within half a minute) and is reaped; should the test itself die, the system sends it SIGTERM.
class TChildProcess {
public:
    // argv[0] is the program's path; `environment` entries ("NAME=value") are added to the
    // test's own environment.
    TChildProcess(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment = {}) {
        std::vector<std::string> fullEnvironment = environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            fullEnvironment.emplace_back(*entry);
        }
        std::vector<char*> argPointers = Pointers(argv);
        std::vector<char*> environmentPointers = Pointers(fullEnvironment);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        const pid_t parent = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            // Only async-signal-safe calls from here on.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(126);
            }
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::execve(argPointers[0], argPointers.data(), environmentPointers.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        FOutput = pipeEnds[0];
        if (FPid < 0) {
            ::close(FOutput);
            FOutput = -1;
        }
    }

    ~TChildProcess() {
        Stop();
        if (FOutput >= 0) {
            ::close(FOutput);
        }
    }

    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // Ends the program at once with SIGKILL, as a crash would, and reaps it; as Stop otherwise.
    int Kill() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
        }
        return Stop();
    }

    // Ends the program with SIGTERM (SIGKILL when it has not ended after half a minute) and
    // reaps it. Its exit code, 128 + the signal that ended it, or -1 when it never ran; the same
    // again on later calls.
    int Stop() {
        if (FPid <= 0) {
            return FExitCode;
        }
        ::kill(FPid, SIGTERM);
        if (!WaitForExit(std::chrono::seconds(30))) {
            ::kill(FPid, SIGKILL);
        }
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
        FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return FExitCode;
    }

    // The next line of its standard output, without the line end; nullopt when the output ends
    // or nothing comes within `wait`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::size_t end = FBuffered.find('\n');
            if (end != std::string::npos) {
                std::string line = FBuffered.substr(0, end);
                FBuffered.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watched{FOutput, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t got = ::read(FOutput, chunk, sizeof chunk);
            if (got <= 0) {
                return std::nullopt;
            }
            FBuffered.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // All of its standard output up to its end, waiting up to `wait`.
    std::string ReadAll(std::chrono::milliseconds wait) {
        std::string all;
        while (std::optional<std::string> line = ReadLine(wait)) {
            all += *line + "\n";
        }
        return all + FBuffered;
    }

private:
    static std::vector<char*> Pointers(const std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (const std::string& text : texts) {
            pointers.push_back(const_cast<char*>(text.c_str()));
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    bool WaitForExit(std::chrono::seconds wait) const {
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
        if (process < 0) {
            return false;
        }
        pollfd watched{process, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(wait.count() * 1000));
        ::close(process);
        return ready > 0;
    }

    pid_t FPid = -1;
    int FExitCode = -1;
    int FOutput = -1;
    std::string FBuffered;
};
