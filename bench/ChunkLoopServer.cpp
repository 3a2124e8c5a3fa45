// The reference for serving a file in 512-byte chunks: prints "port=N" once it listens on
// 127.0.0.1, serves <file> to every request, and ends on SIGTERM or SIGINT. "packed" sends every
// chunk with MSG_MORE.
//   quorvane_bench_chunkloop <file> [threads [packed]]
#include "bench/TChunkLoopServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

int main(int argc, char* argv[]) {
    const bool packed = argc == 4 && std::string_view(argv[3]) == "packed";
    if (argc < 2 || argc > 4 || (argc == 4 && !packed)) {
        std::fprintf(stderr, "usage: %s <file> [threads [packed]]\n", argv[0]);
        return 2;
    }
    const int threads = argc >= 3 ? std::atoi(argv[2]) : 10;
    if (threads < 1 || threads > 1000) {
        std::fprintf(stderr, "threads: 1 to 1000\n");
        return 2;
    }
    // Blocked before any thread starts, so that every thread inherits the mask and only sigwait
    // below takes the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        const TChunkLoopServer server(argv[1], threads, packed);
        std::printf("port=%u\n", static_cast<unsigned>(server.Port()));
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
