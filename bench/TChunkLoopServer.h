#pragma once

#include "bench/TLoopbackListener.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// The ceiling for serving a file in 512-byte chunks: per connection, read the request head,
// send the status line and an empty line, then one blocking read() of at most 512 bytes and
// one blocking send() of them after the other until the end of the file, then close. Nothing
// else: no dispatching, no limits, no logging. Listens on 127.0.0.1 and serves with a fixed
// number of threads, each blocking in accept(). Packed, every send carries MSG_MORE and the
// close pushes the rest out with the FIN: the same calls and bytes, the kernel fills segments.
// Created and destroyed on one thread.
class TChunkLoopServer {
public:
    static constexpr std::size_t ChunkBytes = 512;

    // Throws std::system_error when it cannot listen.
    TChunkLoopServer(std::string fileName, int threads, bool packed);
    // Stops accepting and waits for the connections being served.
    ~TChunkLoopServer();

    TChunkLoopServer(const TChunkLoopServer&) = delete;
    TChunkLoopServer& operator=(const TChunkLoopServer&) = delete;

    std::uint16_t Port() const { return FListener.Port; }

private:
    void Accept();
    void Serve(int connection) const;

    const std::string FFileName;
    const int FSendFlags;
    TLoopbackListener FListener;
    std::vector<std::jthread> FThreads;
};
