#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// What the peer of a TCP connection has answered, as the system counts it: what a waiting send
// needs to tell a peer that reads slowly or pauses from one that is gone.
struct TPeerReplies {
    // The bytes the peer has acknowledged so far.
    std::uint64_t Acknowledged = 0;
    // Since the peer last acknowledged anything: data, or a probe of its closed receive window.
    std::chrono::milliseconds SinceLastReply{0};
    // Window probes sent since the peer last answered one.
    unsigned UnansweredProbes = 0;
    // Segments sent and not acknowledged yet.
    unsigned InFlight = 0;
};

// One system call; none for a socket that is not TCP or a system that does not count the bytes.
std::optional<TPeerReplies> PeerRepliesOf(int handle);

// A peer that has stopped reading still answers the system's window probes, however long it
// pauses; a peer that is gone (switched off, out of range, its program or system ended without a
// word) answers nothing. True when it has answered nothing for `silence` although it was sent
// data or several probes meanwhile. Three probes, not one: the system's probes come up to two
// minutes apart, and a look right after a probe went out, behind one that was lost, must not
// count an answer still on its way as missing.
bool PeerSeemsGone(const TPeerReplies& replies, std::chrono::milliseconds silence);
