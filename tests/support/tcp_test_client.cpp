/*
 * Drives a client socket over loopback without blocking, so that the server under test keeps
 * running on the same thread. The send and wait routines turn the event loop in small steps and
 * drain the socket into received between them. A socket that fails to bind or connect is closed
 * and left with fd_ at -1, which every later call checks and connected() reports. nextResponse
 * cuts whole HTTP responses off the front of received, measured by completeResponseLength.
 */
#include "tests/support/tcp_test_client.h"

#include "tests/support/event_loop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumo::test {

TcpTestClient::TcpTestClient(int port, const char* sourceAddress) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // local is zeroed, so its port stays 0 and the kernel chooses it; only the source address is
    // fixed.
    if (sourceAddress) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, sourceAddress, &local.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback the kernel completes the handshake from the backlog, before the server accepts.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Non-blocking mode is set only after the connect, so the connect itself waits. TCP_NODELAY
    // sends small writes at once instead of holding them back.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

TcpTestClient::~TcpTestClient() {
    close();
}

void TcpTestClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TcpTestClient::shutdownWrite() {
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

void TcpTestClient::reset() {
    if (fd_ < 0)
        return;
    // A linger of zero seconds makes close() send a reset and drop any unsent data instead of
    // ending with FIN.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
}

void TcpTestClient::send(QByteArrayView bytes) {
    qsizetype done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // With the send buffer full, the server must run to read. Draining the client's side
            // too lets a server that is blocked writing its answers go on.
            runEventLoopFor(1);
            drain();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A zero return or any other error ends the send without a report; the test sees it in
            // what comes back.
            return;
        }
    }
}

void TcpTestClient::drain() {
    // Once the peer has closed, nothing more can arrive, so the socket is not read again.
    if (fd_ < 0 || peerClosed)
        return;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            received.append(chunk, n);
            continue;
        }
        // A read of 0 is the peer's end of stream, and any error other than would-block or an
        // interrupt is taken as a close too. An interrupted read also stops here, and reading
        // resumes on the next call.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            peerClosed = true;
        return;
    }
}

bool TcpTestClient::waitFor(const std::function<bool(const QByteArray&)>& pred, int timeoutMs) {
    return waitUntil(
        [&] {
            drain();
            return pred(received);
        },
        timeoutMs);
}

bool TcpTestClient::waitForClose(int timeoutMs) {
    return waitUntil(
        [&] {
            drain();
            return peerClosed;
        },
        timeoutMs);
}

std::optional<QByteArray> TcpTestClient::nextResponse(int timeoutMs, bool headOnly) {
    if (!waitFor([&](const QByteArray& r) { return completeResponseLength(r, headOnly) > 0; }, timeoutMs))
        return std::nullopt;
    // Computed again on received, since the predicate's result is not kept; nothing has changed
    // received since then.
    const qsizetype n = completeResponseLength(received, headOnly);
    QByteArray response = received.left(n);
    received.remove(0, n);
    return response;
}

qsizetype completeResponseLength(const QByteArray& bytes, bool headOnly) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    // For "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", the blank line starts at 34, the
    // head is 38 bytes and the whole response is 43. Fewer bytes than that give 0.
    const qsizetype headLength = headEnd + 4;
    if (headOnly)
        return headLength;
    qsizetype bodyLength = 0;
    const QByteArray head = bytes.left(headEnd).toLower();
    // Searching after a line break skips the status line, and lowercasing first matches the header
    // in any letter case. 17 is the length of the searched text. A response without the header
    // counts as its head alone.
    const qsizetype at = head.indexOf("\r\ncontent-length:");
    if (at >= 0) {
        qsizetype p = at + 17;
        qsizetype end = head.indexOf("\r\n", p);
        if (end < 0)
            end = head.size();
        bodyLength = head.mid(p, end - p).trimmed().toLongLong();
    }
    return bytes.size() >= headLength + bodyLength ? headLength + bodyLength : 0;
}

} // namespace vellumo::test
