// TCP over IPv4 for the HTTP client: Windows Sockets on Windows, BSD sockets elsewhere.
//
// Rules:
// - Sockets are non-blocking. No call here waits longer than the slice its caller gives, so the
//   caller can poll for cancellation and measure time without progress between slices.
// - Addresses are IPv4 in network byte order; ports are in host byte order.
// - Sends never raise SIGPIPE.
// - Any thread may call any function; sockets are owned by one caller at a time.
#pragma once

#include <cstdint>

using BXSocket = intptr_t;  // a SOCKET on Windows, a descriptor elsewhere
constexpr BXSocket BX_NO_SOCKET = -1;

// Starts Windows Sockets 1.1 once per process (never stopped); always true.
bool BXI_StartWinsock();

// The first IPv4 address of a host name (or dotted address); false when it cannot be resolved.
bool BXI_ResolveHost(const char* host, uint32_t* address);

// A non-blocking TCP socket, or BX_NO_SOCKET.
BXSocket BXI_CreateSocket();

enum BXSocketStatus { BX_SOCKET_DONE = 1, BX_SOCKET_PENDING = 0, BX_SOCKET_FAILED = -1 };

// Starts a connection: DONE when connected at once, PENDING while it runs (then wait with
// BX_WAIT_CONNECT and ask BXI_FinishConnect), FAILED.
BXSocketStatus BXI_StartConnect(BXSocket socket, uint32_t address, uint16_t port);
// After a wait for BX_WAIT_CONNECT said DONE: whether the connection stands.
bool BXI_FinishConnect(BXSocket socket);

enum BXSocketWait { BX_WAIT_READ, BX_WAIT_WRITE, BX_WAIT_CONNECT };
// Waits at most milliseconds: DONE when the socket is ready (a connection that failed also
// counts as ready), PENDING when the time passed, FAILED on an error of the wait itself.
BXSocketStatus BXI_WaitSocket(BXSocket socket, BXSocketWait what, int milliseconds);

// Bytes sent (at least 1), 0 when nothing can be sent now, -1 on an error.
int BXI_SendSocket(BXSocket socket, const void* data, int length);

constexpr int BX_RECEIVE_CLOSED = 0;       // the peer closed the connection in order
constexpr int BX_RECEIVE_FAILED = -1;      // reset or another error
constexpr int BX_RECEIVE_WOULD_BLOCK = -2; // nothing to read now
// Bytes received (at least 1), or one of the values above.
int BXI_ReceiveSocket(BXSocket socket, void* buffer, int capacity);

void BXI_CloseSocket(BXSocket socket);
