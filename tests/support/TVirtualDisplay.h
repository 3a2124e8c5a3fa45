#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// An X server of the test's own (Xvfb), reachable only through its local socket. It is stopped
// and reaped when the object goes away. Display() is empty when Xvfb could not be started.
class TVirtualDisplay {
public:
    TVirtualDisplay() {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        // Xvfb writes the display number it took to this descriptor once it accepts clients.
        const int childEnd = ::fcntl(pipeEnds[1], F_DUPFD, 3);
        const std::string fdText = std::to_string(childEnd);
        const char* argv[] = {"Xvfb",    "-displayfd", fdText.c_str(), "-nolisten", "tcp",
                              "-screen", "0",          "1280x1024x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&FPid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(childEnd);
        ::close(pipeEnds[1]);
        if (spawned != 0) {
            FPid = -1;
            ::close(pipeEnds[0]);
            return;
        }
        FDisplay = ReadDisplayNumber(pipeEnds[0]);
        ::close(pipeEnds[0]);
    }

    ~TVirtualDisplay() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int status = 0;
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // ":<number>", or empty.
    const std::string& Display() const { return FDisplay; }

private:
    static std::string ReadDisplayNumber(int fd) {
        std::string number;
        // Generous: a loaded machine may take a while to start the server.
        pollfd watched{fd, POLLIN, 0};
        while (::poll(&watched, 1, 60'000) > 0) {
            char byte = 0;
            if (::read(fd, &byte, 1) != 1 || byte == '\n') {
                break;
            }
            number += byte;
        }
        return number.empty() ? std::string() : ":" + number;
    }

    pid_t FPid = -1;
    std::string FDisplay;
};
