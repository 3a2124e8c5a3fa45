/*
 * Reads the kernel's TCP counters for a socket and judges from such a snapshot whether the peer is
 * still there.
 */
#include "http/TPeerReplies.h"

// The system's own definition: the C library's copy of tcp_info stops before the byte counts.
#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr unsigned ProbesForGone = 3;

} // namespace

std::optional<TPeerReplies> PeerRepliesOf(int handle) {
    tcp_info info{};
    socklen_t length = sizeof info;
    // The kernel reports how much it filled in; a shorter structure would leave the acknowledged
    // bytes at zero, as if the peer had taken nothing.
    if (::getsockopt(handle, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) {
        return std::nullopt;
    }
    TPeerReplies replies;
    replies.Acknowledged = info.tcpi_bytes_acked;
    replies.SinceLastReply = std::chrono::milliseconds(info.tcpi_last_ack_recv);
    replies.UnansweredProbes = info.tcpi_probes;
    replies.InFlight = info.tcpi_unacked;
    return replies;
}

bool PeerSeemsGone(const TPeerReplies& replies, std::chrono::milliseconds silence) {
    // Silence alone is not enough: with nothing in flight and two unanswered probes the peer still
    // counts as present.
    return replies.SinceLastReply >= silence &&
           (replies.InFlight > 0 || replies.UnansweredProbes >= ProbesForGone);
}
