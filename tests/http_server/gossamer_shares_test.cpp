#include "http_server/gossamer.h"

#include "tests/support/event_loop.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vellumo {
namespace {

using test::RecordedRequest;
using test::RecordingHost;
using test::Reply;

// One station: a keep-alive connection from its own loopback address that sends its next message as
// soon as the reply to the last one came, until told to stop. Counts its replies.
class Station {
public:
    Station(int n, int port, std::atomic<int>& total, std::atomic<bool>& stop)
        : thread_([this, n, port, &total, &stop] { run(n, port, total, stop); }) {}
    ~Station() { thread_.join(); }
    int replies() const { return replies_; }
    bool done() const { return done_; }
    bool failed() const { return failed_; }

private:
    void run(int n, int port, std::atomic<int>& total, std::atomic<bool>& stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000002u + std::uint32_t(n)); // 127.0.0.2, .3, ...
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            failed_ = true;
        }
        const QByteArray request = "POST /MESSAGE HTTP/1.1\r\nHost: station\r\nContent-Length: 7\r\n\r\nmessage";
        QByteArray received;
        while (!failed_ && !stop) {
            if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
                failed_ = true;
                break;
            }
            // The reply: its head, then the two bytes of its body.
            qsizetype end = -1;
            while (!failed_ && ((end = received.indexOf("\r\n\r\n")) < 0 || received.size() < end + 4 + 2)) {
                char bytes[4096];
                const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
                if (got <= 0)
                    failed_ = true;
                else
                    received.append(bytes, got);
            }
            if (failed_)
                break;
            received.remove(0, end + 4 + 2);
            ++replies_;
            ++total;
        }
        ::close(fd);
        done_ = true;
    }

    std::atomic<int> replies_{0};
    std::atomic<bool> done_{false}, failed_{false};
    std::thread thread_;
};

// Eight stations sending at once, each over one keep-alive connection from an address of its own, and
// each waiting for its reply before its next message: whichever order the loop notices their requests
// in, each is served in turn, so none gets much less than its share of 2,000 messages. (The margin is
// one no busy machine reaches by chance: the fault it guards against gave two of them half a share.)
TEST(GossamerShares, KeepAliveStationsFromTheirOwnAddressesAreServedInTurn) {
    Gossamer server;
    RecordingHost host;
    host.onRequest = [](const RecordedRequest&, Reply& reply) {
        // About what storing a message costs, so that requests come in while one is served.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        while (std::chrono::steady_clock::now() < until) {
        }
        reply.Status = 200;
        reply.StatusText = QStringLiteral("MESSAGE:OK:PC");
        reply.Body = "OK";
    };
    server.setHost(&host);
    server.StartListening(0, QStringLiteral("0.0.0.0"));
    ASSERT_TRUE(server.ConnectedToPort);

    constexpr int stations = 8, messages = 2000;
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Station>> senders;
    for (int n = 0; n < stations; ++n)
        senders.push_back(std::make_unique<Station>(n, server.LocalPort(), total, stop));
    const bool reached = test::waitUntil([&] { return total >= messages; }, 60000);
    stop = true;
    // The loop keeps serving until every station has had the reply it waits for.
    test::waitUntil(
        [&] {
            for (const auto& s : senders)
                if (!s->done())
                    return false;
            return true;
        },
        20000);
    ASSERT_TRUE(reached) << total << " replies in 60 s";
    double mean = 0;
    for (const auto& s : senders) {
        EXPECT_FALSE(s->failed());
        mean += s->replies();
    }
    mean /= stations;
    QString shares;
    for (const auto& s : senders)
        shares += QString::number(s->replies()) + u' ';
    for (const auto& s : senders)
        EXPECT_GE(s->replies(), 0.7 * mean) << "replies per station: " << shares.toStdString();
}

} // namespace
} // namespace vellumo
