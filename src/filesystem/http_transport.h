// The byte stream beneath the HTTP client: connect, send, receive, close. The client speaks
// HTTP over any transport; the socket transport is the real one, tests and the fuzzer give
// their own.
//
// Rules:
// - One transport serves one request at a time; a redirect closes it and connects it again.
// - Every call returns when the cancel check says so, and the socket transport also after
//   its idle time-out without progress or at the deadline the client gives, so no request
//   waits forever on a silent or a dripping peer.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/sockets.h"

// What ends a request early: the caller's flag (only the value 1 cancels) or the shutdown
// signal of the host.
// The deadline is the client's: a wait still going on at that time fails like a time-out.
struct BXHttpCancel {
    const int* flag = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool IsSet() const;
};

// How slow a peer may be, on top of the transport's idle time-out; the client measures it.
struct BXHttpPace {
    int header_ms = 30000;            // the answer header is whole within this time
    int low_speed_window_ms = 30000;  // the body fails when fewer than low_speed_bytes arrive
    int low_speed_bytes = 1024;       // in any window of this length
};

class BXHttpTransport {
public:
    enum ConnectResult { kConnected, kHostNotFound, kNoSocket, kConnectFailed, kConnectCancelled };
    // Results of Send and Receive besides a byte count.
    static constexpr int kClosed = 0;      // Receive: the peer closed in order
    static constexpr int kFailed = -1;     // an error or the idle time-out
    static constexpr int kCancelled = -2;  // the cancel check said so

    BXHttpPace pace;

    virtual ~BXHttpTransport() = default;
    virtual ConnectResult Connect(const char* host, uint16_t port, const BXHttpCancel& cancel) = 0;
    // All length bytes: length on success, else kFailed or kCancelled.
    virtual int Send(const char* data, int length, const BXHttpCancel& cancel) = 0;
    // Up to capacity bytes: a count of at least 1, kClosed, kFailed or kCancelled.
    virtual int Receive(char* buffer, int capacity, const BXHttpCancel& cancel) = 0;
    // Harmless when nothing is open.
    virtual void Close() = 0;
};

// The real transport over TCP. Waits in short slices, checking the cancel flag in each; a
// connect, send or receive that makes no progress for idle_timeout_ms fails. Small reads (the
// header comes byte by byte) are served from a block read ahead, so a header costs one system
// call per block rather than one per byte; a later read takes what is left of the block first.
class BXHttpSocketTransport : public BXHttpTransport {
public:
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    static constexpr int kSliceMs = 100;

    explicit BXHttpSocketTransport(int idle_timeout_ms = kDefaultIdleTimeoutMs, const BXHttpPace& pace = BXHttpPace());
    ~BXHttpSocketTransport() override;
    BXHttpSocketTransport(const BXHttpSocketTransport&) = delete;
    BXHttpSocketTransport& operator=(const BXHttpSocketTransport&) = delete;

    ConnectResult Connect(const char* host, uint16_t port, const BXHttpCancel& cancel) override;
    int Send(const char* data, int length, const BXHttpCancel& cancel) override;
    int Receive(char* buffer, int capacity, const BXHttpCancel& cancel) override;
    void Close() override;

private:
    // DONE when ready, FAILED after the idle time-out or an error, PENDING never; sets
    // cancelled when the cancel check ended the wait.
    BXSocketStatus Wait(BXSocketWait what, const BXHttpCancel& cancel, bool* cancelled);

    static constexpr int kReadAheadBytes = 4096;

    int idle_timeout_ms_;
    BXSocket socket_ = BX_NO_SOCKET;
    char ahead_[kReadAheadBytes];
    int ahead_begin_ = 0;
    int ahead_end_ = 0;
};
