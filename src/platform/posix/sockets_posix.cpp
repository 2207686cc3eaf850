// BSD sockets for the native build. getaddrinfo rather than gethostbyname, which is not
// thread-safe here; poll rather than select, which cannot take descriptors past FD_SETSIZE.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Wraps non-blocking IPv4 stream sockets and turns errno into status codes, so that callers need
// not read it. A connection runs from BXI_ResolveHost and BXI_CreateSocket to BXI_StartConnect;
// while that is pending, the caller waits for writability and then asks BXI_FinishConnect for the
// outcome. Sending and receiving report "not now" apart from failure, and the caller waits and
// tries again. An interrupted call counts as "not now" too. The descriptor holds all the state
// between calls.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

bool BXI_StartWinsock() { return true; }

bool BXI_ResolveHost(const char* host, uint32_t* address) {
    if (!host || !*host || !address) return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

BXSocket BXI_CreateSocket() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return BX_NO_SOCKET;
    int flags = fcntl(fd, F_GETFL, 0);
    // Without O_NONBLOCK, connect, send and recv could stall the calling thread. FD_CLOEXEC keeps
    // the descriptor from passing to a program started through exec.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        ::close(fd);
        return BX_NO_SOCKET;
    }
    return fd;
}

BXSocketStatus BXI_StartConnect(BXSocket socket, uint32_t address, uint16_t port) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    // The address is in network byte order already, as BXI_ResolveHost stores it, so only the port
    // is converted.
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    if (::connect(int(socket), reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) return BX_SOCKET_DONE;
    // An interrupted connect carries on in the background, so it is pending like EINPROGRESS and
    // must be waited for, not started again.
    return errno == EINPROGRESS || errno == EINTR ? BX_SOCKET_PENDING : BX_SOCKET_FAILED;
}

bool BXI_FinishConnect(BXSocket socket) {
    int error = 0;
    socklen_t length = sizeof(error);
    // Writability only says that the attempt has ended. SO_ERROR tells how: 0 for connected,
    // otherwise the error, which reading also clears.
    if (getsockopt(int(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
}

BXSocketStatus BXI_WaitSocket(BXSocket socket, BXSocketWait what, int milliseconds) {
    pollfd p;
    p.fd = int(socket);
    p.events = what == BX_WAIT_READ ? POLLIN : POLLOUT;
    p.revents = 0;
    // poll takes a negative timeout as "wait without limit", so it becomes 0, a mere look.
    int n = ::poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
    if (n > 0) return BX_SOCKET_DONE;  // errors and hang-ups are found by the next call
    if (n == 0 || errno == EINTR) return BX_SOCKET_PENDING;
    return BX_SOCKET_FAILED;
}

int BXI_SendSocket(BXSocket socket, const void* data, int length) {
    if (length <= 0) return 0;
    // With MSG_NOSIGNAL a connection closed by the peer gives an error here, not a SIGPIPE that
    // would end the process by default. The count may be below length; the caller sends the rest.
    ssize_t n = ::send(int(socket), data, size_t(length), MSG_NOSIGNAL);
    if (n > 0) return int(n);
    if (n < 0 && WouldBlock(errno)) return 0;
    return -1;
}

int BXI_ReceiveSocket(BXSocket socket, void* buffer, int capacity) {
    // A recv of 0 bytes could return 0, which below means that the peer has closed, so an empty
    // buffer is answered first.
    if (capacity <= 0) return BX_RECEIVE_WOULD_BLOCK;
    ssize_t n = ::recv(int(socket), buffer, size_t(capacity), 0);
    if (n > 0) return int(n);
    if (n == 0) return BX_RECEIVE_CLOSED;
    return WouldBlock(errno) ? BX_RECEIVE_WOULD_BLOCK : BX_RECEIVE_FAILED;
}

void BXI_CloseSocket(BXSocket socket) {
    if (socket != BX_NO_SOCKET) ::close(int(socket));
}
