#pragma once

#include "devicesim/TDeadline.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// The real simulator binary, run as a child with pipes on its standard input, output and error.
// A child still running when the object goes is killed and reaped. One thread only.
class TSimProcess {
public:
    explicit TSimProcess(const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        int errors[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
            ::pipe2(errors, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<char*> argv;
        std::string program = QUORVANE_DEVICE_SIM;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        if (::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            FPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        ::close(errors[1]);
        FInput = input[1];
        FOutput = output[0];
        FErrors = errors[0];
        // Through syscall(): the C library's wrapper has no C linkage for C++ in this version.
        FPidFd = FPid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0U)) : -1;
    }

    ~TSimProcess() {
        if (FPid > 0 && !FExitCode) {
            ::kill(FPid, SIGKILL);
            int status = 0;
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        for (const int fd : {FInput, FOutput, FErrors, FPidFd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    bool Started() const { return FPid > 0 && FPidFd >= 0; }

    // Writes one command line.
    void Send(std::string_view command) {
        const std::string line = std::string(command) + "\n";
        if (FInput >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(FInput, line.data(), line.size());
        }
    }

    void CloseInput() {
        if (FInput >= 0) {
            ::close(std::exchange(FInput, -1));
        }
    }

    void Signal(int signalNumber) const { ::kill(FPid, signalNumber); }

    // The next line on standard output, after the lines found before, that holds `text`; nothing
    // at the deadline or at the end of the output.
    std::optional<std::string> WaitForLine(std::string_view text,
                                           std::chrono::milliseconds timeout = Generous) {
        const TDeadline deadline(timeout);
        while (true) {
            for (; FNextLine < FLines.size(); ++FNextLine) {
                if (FLines[FNextLine].find(text) != std::string::npos) {
                    return FLines[FNextLine++];
                }
            }
            if (!ReadOutput(deadline)) {
                return std::nullopt;
            }
        }
    }

    // Whether such a line has come by now, without waiting.
    bool HasSaid(std::string_view text) {
        return WaitForLine(text, std::chrono::milliseconds(0)).has_value();
    }

    // The exit code once the child has ended; nothing at the deadline or when a signal ended it.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = Generous) {
        if (!Started()) {
            return std::nullopt;
        }
        if (!FExitCode) {
            pollfd child{FPidFd, POLLIN, 0};
            if (::poll(&child, 1, TDeadline(timeout).PollTimeout()) != 1) {
                return std::nullopt;
            }
            int status = 0;
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
            FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (*FExitCode < 0) {
            return std::nullopt;
        }
        return FExitCode;
    }

    // Everything written to standard output; once the child has ended, all of it.
    const std::vector<std::string>& OutputLines() {
        while (ReadOutput(TDeadline(std::chrono::milliseconds(0)))) {
        }
        return FLines;
    }

    // Everything written to standard error; call once the child has ended.
    std::string ErrorOutput() {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(FErrors, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    // Adds what standard output holds to the lines; false at the deadline or the end.
    bool ReadOutput(const TDeadline& deadline) {
        pollfd output{FOutput, POLLIN, 0};
        if (::poll(&output, 1, deadline.PollTimeout()) != 1) {
            return false;
        }
        char buffer[4096];
        const ssize_t count = ::read(FOutput, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        for (const char byte : std::string_view(buffer, static_cast<std::size_t>(count))) {
            if (byte == '\n') {
                FLines.push_back(std::exchange(FPartial, std::string()));
            } else {
                FPartial += byte;
            }
        }
        return true;
    }

    pid_t FPid = -1;
    int FPidFd = -1;
    int FInput = -1;
    int FOutput = -1;
    int FErrors = -1;
    std::optional<int> FExitCode;
    std::string FPartial;
    std::vector<std::string> FLines;
    std::size_t FNextLine = 0;
};
