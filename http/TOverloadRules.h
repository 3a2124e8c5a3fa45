#pragma once

#include "http/TConnectionProgress.h"
#include "http/THandOver.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// What a full server (all ten workers serving and a connection waiting to be accepted) does to
// free a worker. Without it, ten connections that send nothing and reconnect at once, or ten
// clients that read their answers a little every now and then, would hold every worker and nobody
// else would be served. The limits are far from anything a client meets that sends its request at
// once and reads its answer as it comes, and they apply only while the server is full: with a
// free worker only the ordinary head and send limits hold.

// A connection whose request head has not arrived this long after its accept stops being read,
// as at the ordinary head time limit: without a request line it gets no answer and is closed.
// A browser sends its whole head at once.
constexpr auto FullServerHeadGrace = std::chrono::seconds(1);
// An answer whose send waits, whose peer has not acknowledged another step
// (TConnectionProgress::StepBytes, 32 KiB) for this long, and whose peer has fallen more than
// FullServerBehindSlack behind the pace of a step in that time (about 6.4 KiB/s,
// TConnectionProgress::LeadUntil) is ended, the one furthest behind first and no more than
// connections wait. A reader whose system opens its receive window in bursts (about 95 KB every
// 15 s for the default buffer at that pace) is judged by its average, not by its last
// five seconds.
constexpr auto FullServerStallWindow = TConnectionProgress::StepTime;
// Room for the look at the peer once a second and for a reader's own unevenness.
constexpr auto FullServerBehindSlack = std::chrono::seconds(2);

// True when the connection's request head is still awaited FullServerHeadGrace after its accept.
bool HeadOverdueWhenFull(const TConnectionProgress& progress,
                         TConnectionProgress::TClock::time_point now);

// How far the answer's peer is behind the pace now, when its send waits, a look at the peer
// FullServerStallWindow or more after the last step found none, and the peer was more than
// FullServerBehindSlack behind the pace at that look; none for a connection that is not
// answering, whose sends go through or whose peer keeps up. The one furthest behind has made the
// least progress.
std::optional<TConnectionProgress::TClock::duration>
StallWhenFull(const TConnectionProgress& progress, TConnectionProgress::TClock::time_point now);

// A connection being served, as the shedding sees it.
struct TShedCandidate {
    const TConnectionProgress* Progress;
    // Ended already to free its worker, and not yet returned.
    bool Shed;
    TPeerAddress Peer = 0;
};

// The address that crowds out another: the one holding the most workers, when a connection from
// an address holding at least two workers fewer waits (`waitingPeers`, the addresses of the
// connections that wait, where known). None when the workers are shared fairly.
std::optional<TPeerAddress> CrowdingAddress(std::span<const TShedCandidate> serving,
                                            std::span<const TPeerAddress> waitingPeers);

// What a full server does at one look, by the indices of the candidates: stop reading every
// connection whose head is overdue, end the wait of every connection whose whole answer has gone
// and that lingers for its peer, and end the answer furthest behind, one at a time and only
// while fewer are on their way out than `waiting` connections wait. When an address crowds out
// another (CrowdingAddress), its connections are shed before the rest, without waiting for them
// to break a rule: reading stops for those whose head is still awaited, and of those whose send
// waits for the peer, the one furthest behind is ended first.
struct TShedPlan {
    std::vector<std::size_t> StopReading;
    std::vector<std::size_t> EndLingering;
    std::optional<std::size_t> End;
};
TShedPlan PlanShedding(std::span<const TShedCandidate> serving, std::size_t waiting,
                       TConnectionProgress::TClock::time_point now,
                       std::span<const TPeerAddress> waitingPeers = {});
