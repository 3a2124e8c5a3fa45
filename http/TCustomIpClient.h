#pragma once

#include "http/TConnectionProgress.h"
#include "http/TFileStream.h"
#include "http/TReadLimits.h"
#include "http/TSocket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/uio.h>

// One accepted connection on a blocking socket. Socket errors are never thrown: reading then
// gives what was gathered and afterwards empty lines, sending reports false. Not thread safe, but
// for Abort, StopReading and Progress: one thread at a time (the worker that accepted it).
class TCustomIpClient {
public:
    // How often a send that waits looks at what the peer has acknowledged.
    static constexpr auto ProgressCheckPeriod = std::chrono::seconds(1);

    // `socket` is the connected socket; the head timeout of `limits` runs from now. A send that
    // waits fails once the peer seems gone: it has answered nothing, neither data nor the
    // system's probes of its closed window, for `sendStallTimeout` (PeerSeemsGone). A peer that
    // pauses its reading is waited for. Where the system does not tell (no TCP), a send fails
    // once it has waited `sendStallTimeout` without the peer acknowledging anything more.
    explicit TCustomIpClient(TSocket socket, TReadLimits limits = {},
                             std::chrono::milliseconds sendStallTimeout = std::chrono::seconds(30));
    // The same for a connection accepted at `accepted`, from which the head timeout runs.
    TCustomIpClient(TSocket socket, TReadLimits limits, std::chrono::milliseconds sendStallTimeout,
                    std::chrono::steady_clock::time_point accepted);

    TCustomIpClient(const TCustomIpClient&) = delete;
    TCustomIpClient& operator=(const TCustomIpClient&) = delete;

    // The bytes before the next `separator`, which is consumed; bytes after it stay for the next
    // call. Once the peer has closed, the bytes since the last separator, and from then on an
    // empty text at once. When receiving fails or a read limit is reached, the bytes of the line
    // gathered so far (at most MaxLineBytes of them), and from then on an empty text at once.
    std::string ReadLine(std::string_view separator);

    // Sends `text` followed by `separator` as one piece, in one call. False when the send failed
    // now or an earlier one did.
    bool SendLine(std::string_view text, std::string_view separator);

    // Sends `bytes` in one call. False when the send failed now or an earlier one did.
    bool Send(std::string_view bytes);

    // Sends the pieces one after the other as one piece, in one call: a whole answer costs one
    // send however many parts it is made of. False when the send failed now or an earlier one did.
    bool SendPieces(std::initializer_list<std::string_view> pieces);

    // Sends `stream` from its current position in chunks of at most 512 bytes, one send each,
    // until the end of the stream or a failed send. The stream is read 32 KiB at a time and the
    // chunks of what was read go out at once. False when a send failed.
    // Throws std::system_error when reading the stream fails.
    bool SendStreamBytes(TFileStream& stream);

    // For an answer that ends with the close of the connection: from now on every send may leave
    // a partly filled segment for the next send or for the close to fill (MSG_MORE), so that the
    // pieces of the answer and its end share segments. The send calls and the bytes stay the
    // same. Nothing is held back for long as long as the close follows the last send.
    void PackUntilClose() { FPackUntilClose = true; }

    // Shuts the connection down in both directions when it is connected, clears the connected
    // flag and closes the socket. Closing again does nothing. After a whole answer to a peer that
    // sent more than was read, it first shuts down the sending side and reads and drops what
    // still comes until the peer closes its side, for up to two seconds and a megabyte
    // ("lingering close"): closed with bytes unread, or with bytes still arriving, the system
    // would reset the connection and drop the end of the answer on its way. A connection whose
    // answer was cut short (a failed send, Abort, CutShort) is reset instead: the answers carry no
    // length, so the orderly end after a cut would pass for a whole answer at the peer.
    void Close();
    // The answer will not be sent whole, though no send failed: Close resets the connection once
    // anything of it was sent.
    void CutShort();
    // Thread safe, also against Close: ends a read or send that is waiting, at once, from
    // another thread; sending fails from then on, and Close resets the connection. The socket
    // stays open until Close.
    void Abort();
    // Thread safe, also against Close: ends reading from another thread as the head time limit
    // does. A read that waits returns what has arrived; sending goes on.
    void StopReading();

    // How far the connection has come. The object may be read from any thread.
    const TConnectionProgress& Progress() const { return FProgress; }

    // The bytes received over the connection so far.
    std::size_t ReceivedBytes() const { return FReceivedTotal; }

    // Set from construction until Close; reading and sending never clear it.
    bool Connected() const { return FConnected; }

private:
    // A send that waits for room: when the peer last acknowledged more, and how much it had.
    struct TSendWait {
        std::chrono::steady_clock::time_point LastMove;
        std::optional<std::uint64_t> Acknowledged;
    };

    bool SendAll(iovec* pieces, std::size_t count);
    bool MaySendAgain(std::optional<TSendWait>& wait);
    bool WaitForRoom(std::optional<TSendWait>& wait);
    bool WaitReadable();
    bool ReceiveMore();
    bool ReadLimitReached(std::size_t separatorSize) const;
    std::string EndReading();
    bool PeerSentMore();
    void LingerForPeer();
    bool EndedEarly() const;
    void ResetLocked();

    // Guards the descriptor against Abort from another thread while Close releases it.
    std::mutex FHandleLock;
    TSocket FSocket;
    TReadLimits FLimits;
    std::chrono::milliseconds FSendStallTimeout;
    TConnectionProgress FProgress;
    std::chrono::steady_clock::time_point FHeadDeadline;
    std::string FReceived;
    std::size_t FReceivedTotal = 0;
    bool FConnected = true;
    bool FReadingEnded = false;
    bool FSendFailed = false;
    bool FPackUntilClose = false;
    bool FCutShort = false;
    // The reading side has ended while a send waited, by the peer or by StopReading.
    bool FReadingShut = false;
    // Set by Abort from another thread.
    std::atomic<bool> FAborted{false};
};
