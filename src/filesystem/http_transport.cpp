/*
 * Carries bytes over one TCP socket whose calls may answer that they cannot go on yet. Connecting,
 * sending and receiving each try the socket first and turn to Wait only when it is not ready, so
 * cancelling and time-outs are handled in one place. Connecting begins by closing, which lets one
 * object serve request after request. The cancel check and the read-ahead block are shared by the
 * calls, so they are meant for one thread at a time.
 */
#include "filesystem/http_transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "filesystem/http_host_hooks.h"

// The caller sets its flag from another thread while the request runs: read it as an atomic
// word, so that the read is not a data race and is done afresh at every check.
bool BXHttpCancel::IsSet() const {
    return (flag && __atomic_load_n(flag, __ATOMIC_RELAXED) == 1) || BXI_IsHttpShutdownSignalled();
}

BXHttpSocketTransport::BXHttpSocketTransport(int idle_timeout_ms, const BXHttpPace& pace)
    : idle_timeout_ms_(idle_timeout_ms) {
    this->pace = pace;
}

BXHttpSocketTransport::~BXHttpSocketTransport() { Close(); }

void BXHttpSocketTransport::Close() {
    BXI_CloseSocket(socket_);
    socket_ = BX_NO_SOCKET;
    // Bytes left in the block belong to the closed connection; kept, they would be handed out as
    // the start of the next answer.
    ahead_begin_ = ahead_end_ = 0;
}

BXSocketStatus BXHttpSocketTransport::Wait(BXSocketWait what, const BXHttpCancel& cancel, bool* cancelled) {
    using Clock = std::chrono::steady_clock;
    // Set anew at each Wait, so the idle time counts from the last progress, while cancel.deadline
    // stays fixed over the whole request.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(idle_timeout_ms_);
    if (cancel.deadline < deadline) deadline = cancel.deadline;
    *cancelled = false;
    for (;;) {
        if (cancel.IsSet()) {
            *cancelled = true;
            return BX_SOCKET_FAILED;
        }
        // Rounded up, so that a wait ending at the deadline is seen as one by the caller.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return BX_SOCKET_FAILED;
        // With 250 ms left the slices are 100, 100 and 50 ms, so a flag set during a wait is
        // noticed after about one slice.
        int slice = left < kSliceMs ? int(left) : kSliceMs;
        BXSocketStatus s = BXI_WaitSocket(socket_, what, slice);
        if (s != BX_SOCKET_PENDING) return s;
    }
}

BXHttpTransport::ConnectResult BXHttpSocketTransport::Connect(const char* host, uint16_t port,
                                                             const BXHttpCancel& cancel) {
    Close();
    BXI_StartWinsock();
    if (cancel.IsSet()) return kConnectCancelled;
    uint32_t address = 0;
    // The lookup is given no cancel check, so the flag is looked at again as soon as it returns.
    if (!BXI_ResolveHost(host, &address)) return kHostNotFound;
    if (cancel.IsSet()) return kConnectCancelled;
    socket_ = BXI_CreateSocket();
    if (socket_ == BX_NO_SOCKET) return kNoSocket;
    if (cancel.IsSet()) return kConnectCancelled;

    BXSocketStatus started = BXI_StartConnect(socket_, address, port);
    if (started == BX_SOCKET_PENDING) {
        bool cancelled = false;
        // Being ready does not yet mean connected: BXI_FinishConnect tells how the attempt ended.
        // On failure socket_ stays set until the next Close.
        if (Wait(BX_WAIT_CONNECT, cancel, &cancelled) == BX_SOCKET_DONE && BXI_FinishConnect(socket_))
            started = BX_SOCKET_DONE;
        else if (cancelled)
            return kConnectCancelled;
        else
            started = BX_SOCKET_FAILED;
    }
    return started == BX_SOCKET_DONE ? kConnected : kConnectFailed;
}

int BXHttpSocketTransport::Send(const char* data, int length, const BXHttpCancel& cancel) {
    int sent = 0;
    while (sent < length) {
        int n = BXI_SendSocket(socket_, data + sent, length - sent);
        if (n < 0) return kFailed;
        if (n > 0) {
            sent += n;
            continue;
        }
        bool cancelled = false;
        // Reached when the socket took nothing; bytes already sent are not reported when the wait
        // fails.
        if (Wait(BX_WAIT_WRITE, cancel, &cancelled) != BX_SOCKET_DONE) return cancelled ? kCancelled : kFailed;
    }
    return length;
}

int BXHttpSocketTransport::Receive(char* buffer, int capacity, const BXHttpCancel& cancel) {
    // A capacity of 0 must fail here, because a result of 0 means kClosed.
    if (!buffer || capacity <= 0) return kFailed;
    if (ahead_begin_ == ahead_end_ && capacity < kReadAheadBytes) {
        ahead_begin_ = ahead_end_ = 0;
        // Calls itself with the full block size, so the inner call skips this branch and reads the
        // socket. A one-byte read may fetch 4096 bytes, and the next 4095 such reads need no
        // system call.
        int n = Receive(ahead_, kReadAheadBytes, cancel);
        if (n <= 0) return n;
        ahead_end_ = n;
    }
    if (ahead_begin_ < ahead_end_) {
        const int n = std::min(capacity, ahead_end_ - ahead_begin_);
        std::memcpy(buffer, ahead_ + ahead_begin_, static_cast<size_t>(n));
        ahead_begin_ += n;
        return n;
    }
    for (;;) {
        // Reading first and waiting only when nothing is there keeps a fast transfer at one
        // system call per block.
        int n = BXI_ReceiveSocket(socket_, buffer, capacity);
        if (n > 0) return n;
        if (n == BX_RECEIVE_CLOSED) return kClosed;
        if (n == BX_RECEIVE_FAILED) return kFailed;
        bool cancelled = false;
        if (Wait(BX_WAIT_READ, cancel, &cancelled) != BX_SOCKET_DONE) return cancelled ? kCancelled : kFailed;
    }
}
