#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process, for what must not touch the test process itself (a mount
// namespace of its own, another user). The child returns what went wrong, empty when nothing did,
// or Skipped with the reason why it could not try.
struct TChildResult {
    bool Skipped = false;
    std::string Problem;
};

struct TChildSkip {
    std::string Reason;
};

inline TChildResult RunInChild(const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {false, "no pipe"};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return {false, "no fork"};
    }
    if (child == 0) {
        ::close(pipe[0]);
        int code = 0;
        std::string text;
        try {
            text = body();
            code = text.empty() ? 0 : 1;
        } catch (const TChildSkip& skip) {
            text = skip.Reason;
            code = 77;
        } catch (const std::exception& error) {
            text = error.what();
            code = 1;
        }
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t done = ::write(pipe[1], text.data() + sent, text.size() - sent);
            if (done <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(done);
        }
        ::_exit(code);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return {true, text};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {false, text.empty() ? "the child failed" : text};
    }
    return {};
}
