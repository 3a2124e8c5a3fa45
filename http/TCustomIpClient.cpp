#include "http/TCustomIpClient.h"

#include "http/TPeerReplies.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

// Waits until `events` are signalled on `handle` or `deadline` has passed. False on time out or
// when polling itself fails; hang-ups and errors count as signalled, the next call reports them.
bool WaitFor(int handle, short events, TClock::time_point deadline) {
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
        if (remaining.count() <= 0) {
            return false;
        }
        pollfd entry{handle, events, 0};
        const int timeout = static_cast<int>(std::min<long long>(remaining.count(), INT_MAX));
        const int result = ::poll(&entry, 1, timeout);
        if (result > 0) {
            return true;
        }
        if (result < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

TCustomIpClient::TCustomIpClient(TSocket socket, TReadLimits limits,
                                 std::chrono::milliseconds sendStallTimeout)
    : TCustomIpClient(std::move(socket), limits, sendStallTimeout, TClock::now()) {}

TCustomIpClient::TCustomIpClient(TSocket socket, TReadLimits limits,
                                 std::chrono::milliseconds sendStallTimeout,
                                 TClock::time_point accepted)
    : FSocket(std::move(socket)), FLimits(limits), FSendStallTimeout(sendStallTimeout),
      FProgress(accepted), FHeadDeadline(accepted + limits.HeadTimeout) {}

std::string TCustomIpClient::ReadLine(std::string_view separator) {
    std::size_t searchFrom = 0;
    for (;;) {
        const auto position = FReceived.find(separator, searchFrom);
        if (position != std::string::npos && position <= FLimits.MaxLineBytes) {
            std::string line = FReceived.substr(0, position);
            FReceived.erase(0, position + separator.size());
            if (line.empty()) {
                FProgress.HeadEnded();
            }
            return line;
        }
        if (position != std::string::npos || FReadingEnded || ReadLimitReached(separator.size())) {
            return EndReading();
        }
        // Only a separator that reaches into the bytes still to come can be new; searching the
        // whole buffer again would cost quadratic time for a peer that sends a byte at a time.
        searchFrom =
            FReceived.size() >= separator.size() ? FReceived.size() - separator.size() + 1 : 0;
        if (!ReceiveMore()) {
            FReadingEnded = true;
        }
    }
}

bool TCustomIpClient::ReadLimitReached(std::size_t separatorSize) const {
    return FReceivedTotal >= FLimits.MaxHeadBytes ||
           FReceived.size() >= FLimits.MaxLineBytes + separatorSize ||
           TClock::now() >= FHeadDeadline;
}

std::string TCustomIpClient::EndReading() {
    FReadingEnded = true;
    FProgress.HeadEnded();
    std::string gathered = std::exchange(FReceived, std::string());
    // A line over the limit ends as if receiving had failed right at the limit, however the
    // bytes happened to arrive.
    if (gathered.size() > FLimits.MaxLineBytes) {
        gathered.resize(FLimits.MaxLineBytes);
    }
    return gathered;
}

bool TCustomIpClient::ReceiveMore() {
    char chunk[4096];
    // Never take in more than the head limit allows, so bytes beyond it are not served as lines.
    const std::size_t wanted = std::min(sizeof chunk, FLimits.MaxHeadBytes - FReceivedTotal);
    while (FSocket.Valid()) {
        // Asked first, waited for only when nothing is there: a request head has mostly arrived
        // by the time it is read, and a poll for every read was a system call per request.
        const ssize_t count = ::recv(FSocket.Handle(), chunk, wanted, MSG_DONTWAIT);
        if (count > 0) {
            FReceived.append(chunk, static_cast<std::size_t>(count));
            FReceivedTotal += static_cast<std::size_t>(count);
            return true;
        }
        if (count == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
            !WaitFor(FSocket.Handle(), POLLIN, FHeadDeadline)) {
            return false;
        }
    }
    return false;
}

bool TCustomIpClient::SendLine(std::string_view text, std::string_view separator) {
    // Two pieces in one call, so the line is neither copied together nor sent in two.
    iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()},
                       {const_cast<char*>(separator.data()), separator.size()}};
    return text.empty() ? SendAll(pieces + 1, 1) : SendAll(pieces, 2);
}

bool TCustomIpClient::SendPieces(std::initializer_list<std::string_view> pieces) {
    // Every caller gives a handful; a longer list would go out in several calls.
    constexpr std::size_t MaxPiecesPerCall = 8;
    std::array<iovec, MaxPiecesPerCall> vectors{};
    std::size_t count = 0;
    for (const std::string_view piece : pieces) {
        if (count == vectors.size()) {
            if (!SendAll(vectors.data(), count)) {
                return false;
            }
            count = 0;
        }
        vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    return SendAll(vectors.data(), count);
}

bool TCustomIpClient::Send(std::string_view bytes) {
    iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
    return SendAll(&piece, 1);
}

bool TCustomIpClient::SendStreamBytes(TFileStream& stream) {
    // The file is read a block at a time and sent 512 bytes at a time: the chunks and the sends
    // stay as they are, and a read call per chunk was half of all calls for a large file.
    constexpr std::size_t ChunkBytes = 512;
    char block[64 * ChunkBytes];
    for (;;) {
        const std::size_t count = stream.Read(block, sizeof block);
        if (count == 0) {
            return true;
        }
        for (std::size_t offset = 0; offset < count; offset += ChunkBytes) {
            iovec piece{block + offset, std::min(ChunkBytes, count - offset)};
            if (!SendAll(&piece, 1)) {
                return false;
            }
        }
    }
}

bool TCustomIpClient::SendAll(iovec* pieces, std::size_t count) {
    if (FSendFailed || !FSocket.Valid()) {
        return false;
    }
    // Abort leaves the sending side open, so that no orderly end can go out before the reset.
    if (FAborted.load(std::memory_order_relaxed)) {
        FSendFailed = true;
        return false;
    }
    // MSG_NOSIGNAL: a peer that went away must never raise SIGPIPE in the whole program.
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (FPackUntilClose ? MSG_MORE : 0);
    // Begun at the first send that could not proceed. Neither the clock nor the peer's progress
    // is looked at before: for every 512-byte chunk that cost a few per cent of sending a file.
    std::optional<TSendWait> wait;
    while (count > 0) {
        if (pieces->iov_len == 0) {
            ++pieces;
            --count;
            continue;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        const ssize_t sent =
            count == 1 ? ::send(FSocket.Handle(), pieces->iov_base, pieces->iov_len, flags)
                       : ::sendmsg(FSocket.Handle(), &message, flags);
        if (sent < 0) {
            if (MaySendAgain(wait)) {
                continue;
            }
            FSendFailed = true;
            return false;
        }
        if (wait) {
            wait.reset();
            FProgress.SendGoesOn();
        }
        FProgress.Sent();
        // A partial send leaves the rest of the pieces for the next call.
        auto left = static_cast<std::size_t>(sent);
        while (left > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (left > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

// After a send that failed with errno set: true when it is worth trying again, having waited
// for room in the socket's buffer as long as the peer keeps taking the answer.
bool TCustomIpClient::MaySendAgain(std::optional<TSendWait>& wait) {
    if (errno == EINTR) {
        return true;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
    }
    return WaitForRoom(wait);
}

// Waits until the socket's buffer has room. False when the peer seems gone: it has answered
// nothing, neither data nor the system's probes of its closed window, for the send stall limit
// (PeerSeemsGone). A peer that only pauses its reading keeps answering the probes and is waited
// for, however long; a full server judges it by its pace instead (TOverloadRules.h). Where the
// system does not tell, false once the peer has acknowledged nothing more for the limit, counted
// from the wait's begin. False also when waiting fails. Looks at the peer at the begin and then
// every ProgressCheckPeriod, for the limit and for the judging of a full server.
bool TCustomIpClient::WaitForRoom(std::optional<TSendWait>& wait) {
    for (;;) {
        const auto now = TClock::now();
        const std::optional<TPeerReplies> replies = PeerRepliesOf(FSocket.Handle());
        const std::optional<std::uint64_t> acknowledged =
            replies ? std::optional(replies->Acknowledged) : std::nullopt;
        if (!wait) {
            wait = TSendWait{now, acknowledged};
        } else if (acknowledged && (!wait->Acknowledged || *acknowledged > *wait->Acknowledged)) {
            wait->LastMove = now;
            wait->Acknowledged = acknowledged;
        }
        FProgress.SendWaits(acknowledged, now);
        TClock::duration slice = ProgressCheckPeriod;
        if (replies) {
            if (PeerSeemsGone(*replies, FSendStallTimeout)) {
                return false;
            }
        } else {
            const auto left = wait->LastMove + FSendStallTimeout - now;
            if (left <= TClock::duration::zero()) {
                return false;
            }
            slice = std::min(slice, left);
        }
        // Abort ends reading, which POLLRDHUP reports at once. Once the reading side has ended
        // otherwise (the peer's half close, StopReading), it would report it for good, so
        // Abort is then seen at the next look.
        pollfd entry{FSocket.Handle(), static_cast<short>(POLLOUT | (FReadingShut ? 0 : POLLRDHUP)),
                     0};
        const int result =
            ::poll(&entry, 1,
                   static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
        if (FAborted.load(std::memory_order_relaxed) || (result < 0 && errno != EINTR)) {
            return false;
        }
        // Hang-ups and errors count as room; the next send reports them.
        if (result > 0 && (entry.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return true;
        }
        if (result > 0) {
            FReadingShut = true;
        }
    }
}

namespace {

// How long and how much a close waits for and drops from a peer that is still sending. Long
// enough for the peer to see the end of the answer behind what its system holds of it and to
// close its side; a full server ends the wait earlier (TOverloadRules.h).
constexpr auto LingerTime = std::chrono::seconds(2);
constexpr std::size_t MaxLingerBytes = 1024 * 1024;

} // namespace

// Bytes from the peer that nobody read make the system reset the connection on close, and a
// reset throws away the end of the answer still on its way. Only a peer that sent more than was
// read can be in that state; a plain request costs no wait.
bool TCustomIpClient::PeerSentMore() {
    if (!FReceived.empty()) {
        return true;
    }
    char byte = 0;
    const ssize_t count = ::recv(FSocket.Handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return count > 0;
}

// Ends sending, so that the peer sees the end of the answer, then reads and drops what the peer
// still sends until it closes its side, for a short while at most. The socket stays open
// meanwhile: once closed, the system answers any byte that still arrives with a reset, which
// drops what the peer has not yet been sent or, on some systems, not yet read of the answer.
// StopReading ends the wait at once, as the peer's end does.
void TCustomIpClient::LingerForPeer() {
    FProgress.Lingers();
    FSocket.Shutdown(SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + LingerTime;
    char buffer[16 * 1024];
    std::size_t dropped = 0;
    while (dropped < MaxLingerBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd entry{FSocket.Handle(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return;
        }
        const ssize_t count = ::recv(FSocket.Handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        dropped += static_cast<std::size_t>(count);
    }
}

void TCustomIpClient::Close() {
    FProgress.Closing();
    const bool endedEarly = EndedEarly();
    if (!endedEarly && FConnected && FSocket.Valid() && PeerSentMore()) {
        LingerForPeer();
    }
    {
        const std::lock_guard lock(FHandleLock);
        if (FConnected && FSocket.Valid()) {
            if (endedEarly) {
                ResetLocked();
            } else {
                FSocket.Shutdown(SHUT_RDWR);
            }
        }
        FConnected = false;
        FSocket.Close();
    }
    FReceived.clear();
    FReadingEnded = true;
    FSendFailed = true;
}

void TCustomIpClient::CutShort() {
    FCutShort = true;
}

// A failed send means the peer is gone or was given up on; either way the answer is not whole.
bool TCustomIpClient::EndedEarly() const {
    return FSendFailed || (FCutShort && FProgress.AnswerBegun()) ||
           FAborted.load(std::memory_order_relaxed);
}

// Called with FHandleLock held, right before the close. The close then drops what is still
// queued and resets the connection, without the orderly end of an answer.
void TCustomIpClient::ResetLocked() {
    const linger abortive{1, 0};
    ::setsockopt(FSocket.Handle(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

void TCustomIpClient::Abort() {
    const std::lock_guard lock(FHandleLock);
    FAborted.store(true, std::memory_order_relaxed);
    if (FSocket.Valid()) {
        // Only the reading side: it wakes a read or a send that waits, and the worker resets
        // the connection when it closes it. Shutting the sending side down would send the
        // orderly end as soon as what is queued has gone, before that.
        FSocket.Shutdown(SHUT_RD);
    }
}

void TCustomIpClient::StopReading() {
    const std::lock_guard lock(FHandleLock);
    if (FSocket.Valid()) {
        // Wakes a poll() or recv() that waits, which then sees the end of the stream; nothing
        // goes to the peer.
        FSocket.Shutdown(SHUT_RD);
    }
}
