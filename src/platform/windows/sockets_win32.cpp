// Windows Sockets 1.1. WSAStartup runs once (any thread may come first) and is never undone.
// A non-blocking connect that fails is reported in select's exception set, not the write set.
#include "platform/sockets.h"

#include <winsock2.h>

#include <mutex>

bool BXI_StartWinsock() {
    static std::once_flag started;
    // A thread that arrives while another is still inside WSAStartup waits here until it has
    // returned.
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    });
    return true;
}

bool BXI_ResolveHost(const char* host, uint32_t* address) {
    if (!host || !*host || !address) return false;
    // gethostbyname keeps its result per thread, so concurrent requests do not share it.
    hostent* found = gethostbyname(host);
    // Only a four-byte IPv4 answer passes, which is what makes the fixed copy of 4 bytes below
    // valid.
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list ||
        !found->h_addr_list[0])
        return false;
    u_long value;
    // The bytes stay in network order, ready for BXI_StartConnect to store without a swap.
    memcpy(&value, found->h_addr_list[0], 4);
    *address = uint32_t(value);
    return true;
}

BXSocket BXI_CreateSocket() {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return BX_NO_SOCKET;
    u_long non_blocking = 1;
    // A socket that cannot be made non-blocking is closed and not returned, because a later
    // connect or receive on it could outlast the caller's time slice.
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) {
        closesocket(s);
        return BX_NO_SOCKET;
    }
    return BXSocket(s);
}

BXSocketStatus BXI_StartConnect(BXSocket socket, uint32_t address, uint16_t port) {
    sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    // Only the port is swapped: 80 (0x0050) is stored as the bytes 00 50. The address already
    // comes in network order.
    to.sin_port = htons(port);
    if (::connect(SOCKET(socket), reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) return BX_SOCKET_DONE;
    int error = WSAGetLastError();
    // A non-blocking connect normally ends here with WSAEWOULDBLOCK, which means that the attempt
    // is running.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS ? BX_SOCKET_PENDING : BX_SOCKET_FAILED;
}

bool BXI_FinishConnect(BXSocket socket) {
    int error = 0;
    int length = sizeof(error);
    if (getsockopt(SOCKET(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return false;
    if (error != 0) return false;
    // SO_ERROR can be clear after a failed attempt; only a peer address proves the connection.
    sockaddr_in peer;
    int peer_length = sizeof(peer);
    return getpeername(SOCKET(socket), reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0;
}

BXSocketStatus BXI_WaitSocket(BXSocket socket, BXSocketWait what, int milliseconds) {
    fd_set main_set;
    fd_set failed_set;
    FD_ZERO(&main_set);
    FD_ZERO(&failed_set);
    FD_SET(SOCKET(socket), &main_set);
    FD_SET(SOCKET(socket), &failed_set);
    // A negative time becomes 0, which makes select look once and return at once.
    if (milliseconds < 0) milliseconds = 0;
    timeval wait;
    wait.tv_sec = milliseconds / 1000;
    // The time is split into seconds and microseconds: 1500 ms gives 1 s and 500000 us.
    wait.tv_usec = (milliseconds % 1000) * 1000;
    fd_set* reads = what == BX_WAIT_READ ? &main_set : nullptr;
    // Writing and connecting both wait in the write set, since a finished connection shows up as a
    // writable socket.
    fd_set* writes = what == BX_WAIT_READ ? nullptr : &main_set;
    fd_set* failures = what == BX_WAIT_CONNECT ? &failed_set : nullptr;
    // Windows ignores the first argument, which elsewhere is the highest descriptor plus one. Any
    // socket in a set makes n positive, so a failed connection also ends as DONE and
    // BXI_FinishConnect has to tell the two apart.
    int n = select(0, reads, writes, failures, &wait);
    if (n > 0) return BX_SOCKET_DONE;
    return n == 0 ? BX_SOCKET_PENDING : BX_SOCKET_FAILED;
}

int BXI_SendSocket(BXSocket socket, const void* data, int length) {
    if (length <= 0) return 0;
    int n = ::send(SOCKET(socket), static_cast<const char*>(data), length, 0);
    if (n > 0) return n;
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;
}

int BXI_ReceiveSocket(BXSocket socket, void* buffer, int capacity) {
    // A receive into no space could return 0, which would read as the peer closing the connection.
    if (capacity <= 0) return BX_RECEIVE_WOULD_BLOCK;
    int n = ::recv(SOCKET(socket), static_cast<char*>(buffer), capacity, 0);
    if (n > 0) return n;
    if (n == 0) return BX_RECEIVE_CLOSED;
    return WSAGetLastError() == WSAEWOULDBLOCK ? BX_RECEIVE_WOULD_BLOCK : BX_RECEIVE_FAILED;
}

void BXI_CloseSocket(BXSocket socket) {
    if (socket != BX_NO_SOCKET) closesocket(SOCKET(socket));
}
