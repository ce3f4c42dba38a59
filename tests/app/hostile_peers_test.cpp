// Hostile peers against the real program, without the key: floods of refused and malformed requests,
// connections held open, empty lines and bodies sent without end. The station goes on answering,
// with its memory bounded. Peers at other addresses are 127.x.y.z source addresses of loopback.
#include "app/messaging/peer_message.h"
#include "cipher/mod_crypt_carrowmere.h"
#include "platform/runtime/windows1252.h"
#include "tests/support/event_loop.h"
#include "tests/support/peer_requests.h"
#include "tests/support/program_process.h"
#include "tests/support/tcp_test_client.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellumo {
namespace {

using test::postRequest;

// A message with the right key (the default key of a fresh installation).
QByteArray authorisedMessage() {
    PeerMessage message;
    message.FROM = QStringLiteral("PC-A");
    message.OnDate = QStringLiteral("10/12/2026 à 09:00:00");
    message.TO = QStringLiteral("PC-B;");
    message.Text = QStringLiteral("still there?");
    return test::authorisedPost("/MESSAGE", message.Body(false).toUtf8());
}

QByteArray accepted() {
    return "HTTP/1.1 200 MESSAGE:OK:" + cp1252::encode(QHostInfo::localHostName());
}

// The authorised message sent from a station of its own; its reply's status line.
QByteArray sendMessageFrom(int port, const char* station) {
    test::TcpTestClient c(port, station);
    c.send(authorisedMessage());
    const auto reply = c.nextResponse(30000);
    return reply ? test::statusLine(*reply) : QByteArray();
}

TEST(HostilePeers, FloodsOfRefusedAndMalformedRequestsLeaveTheStationAnswering) {
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    const qint64 before = program.residentKiB();

    // 1000 unauthorised POSTs, 100 pipelined on each of 10 connections from 10 stations: each gets
    // its one 401, and the refusal ends the connection with the 99 behind it unread.
    const QByteArray refused = postRequest("/MESSAGE", "", QByteArray(1024, 'x'));
    for (int c = 0; c < 10; ++c) {
        const QByteArray station = "127.0.3." + QByteArray::number(c + 1);
        test::TcpTestClient s(program.port(), station.constData());
        ASSERT_TRUE(s.connected());
        s.send(refused.repeated(100));
        ASSERT_TRUE(s.waitForClose(30000)) << "connection " << c;
        EXPECT_EQ(s.received.count(cp1252::encode(QStringLiteral("HTTP/1.1 401 Utilisateur non autorisé !"))), 1)
            << "connection " << c;
    }

    // Malformed requests, each on its own connection, sent and left behind: the server closes what
    // it cannot parse, keeps the half requests until their time-outs, and goes on.
    const QByteArray malformed[] = {
        "\r\n\r\n",
        "POST\r\n\r\n",
        "POST /MESSAGE HTTP/1.1\r\nContent-Length: nope\r\n\r\n",
        "POST /MESSAGE HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
        "POST /MESSAGE HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /MESSAGE HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
        "POST /MESSAGE HTTP/1.1\r\n" + QByteArray(70000, 'h') + "\r\n\r\n",
        QByteArray(5000, '\0'),
        "BREW /pot HTTP/1.1\r\n\r\n",
    };
    for (int round = 0; round < 25; ++round) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const QByteArray& m : malformed) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(program.port()));
            if (s->waitForConnected(5000)) {
                s->write(m);
                s->waitForBytesWritten(2000);
            }
            sockets.push_back(std::move(s));
        }
        for (auto& s : sockets)
            s->abort();
    }

    // Still answering a station that has the key, and it stored nothing of all that.
    EXPECT_EQ(sendMessageFrom(program.port(), "127.0.4.1"), accepted());
    EXPECT_TRUE(program.running());

    const qint64 after = program.residentKiB();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 64 * 1024) << "resident memory grew from " << before << " to " << after << " KiB";
}

TEST(HostilePeers, ConnectionsHeldOpenByOneStationLeaveRoomForTheOthers) {
    // 32 connections from one station, each asking for the page again and again: the refusal ends
    // each one and frees its slot, so that another station is served meanwhile.
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    std::vector<std::unique_ptr<test::TcpTestClient>> holders;
    for (int i = 0; i < 32; ++i) {
        holders.push_back(std::make_unique<test::TcpTestClient>(program.port(), "127.0.5.1"));
        holders.back()->send("GET / HTTP/1.1\r\n\r\n");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& h : holders)
            h->send("GET / HTTP/1.1\r\n\r\n");
        EXPECT_EQ(sendMessageFrom(program.port(), "127.0.5.2"), accepted()) << "round " << round;
    }
    for (auto& h : holders) {
        EXPECT_TRUE(h->waitForClose(30000));
        EXPECT_LE(h->received.count("HTTP/1.1 403 "), 1);
    }
}

TEST(HostilePeers, EmptyLinesWithoutEndAreCutAtTheHeadCapWhileOthersAreServed) {
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    // 6 MB of empty lines: the connection ends once they pass the head's cap.
    test::TcpTestClient lines(program.port(), "127.0.6.1");
    const QByteArray megabyte = QByteArray("\r\n").repeated(512 * 1024);
    for (int i = 0; i < 6 && !lines.peerClosed; ++i) {
        lines.send(megabyte);
        lines.waitForClose(0);
    }
    EXPECT_TRUE(lines.waitForClose(60000));
    EXPECT_TRUE(lines.received.isEmpty());
    EXPECT_EQ(sendMessageFrom(program.port(), "127.0.6.2"), accepted());
}

TEST(HostilePeers, BodiesWithoutTheKeyAreNeverHeldInMemory) {
    // Sixteen peers without the key announce 32 MiB bodies and send 8 MiB of each: they are refused
    // on the head, and what they send is thrown away as it comes.
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    [[maybe_unused]] const qint64 before = program.residentKiB();
    std::vector<std::unique_ptr<test::TcpTestClient>> peers;
    for (int i = 0; i < 16; ++i) {
        const QByteArray station = "127.0.7." + QByteArray::number(i + 1);
        peers.push_back(std::make_unique<test::TcpTestClient>(program.port(), station.constData()));
        peers.back()->send("POST /MESSAGE HTTP/1.1\r\nContent-Length: 33554432\r\n\r\n");
    }
    const QByteArray piece(256 * 1024, 'b');
    for (int i = 0; i < 32; ++i) {
        for (auto& p : peers)
            p->send(piece);
    }
    [[maybe_unused]] qint64 peak = 0;
    for (auto& p : peers) {
        EXPECT_TRUE(p->waitFor([](const QByteArray& r) { return test::completeResponseLength(r) > 0; }, 30000));
        EXPECT_TRUE(p->received.startsWith("HTTP/1.1 401 ")) << p->received.left(80).constData();
        peak = std::max(peak, program.residentKiB());
    }
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer keeps freed memory in quarantine: the figure says nothing there
    EXPECT_LT(peak - before, 32 * 1024) << "resident memory grew from " << before << " to " << peak << " KiB";
#endif
    EXPECT_EQ(sendMessageFrom(program.port(), "127.0.7.100"), accepted());
}

// ---- an office behind one address, and holders from many ----

QByteArray wrongKeyPost(const QByteArray& extraHead = {}) {
    return postRequest("/MESSAGE",
                       test::keyHeaderLine(EncryptWithFixedKey(QStringLiteral("pas la bonne clé"))) + extraHead,
                       "FROM#Separator#x");
}

QByteArray loopbackAddress(int group, int station) {
    return "127.0." + QByteArray::number(group) + "." + QByteArray::number(station);
}

TEST(HostilePeers, StationsBehindOneAddressAreAllServed) {
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    // Eight stations behind one gateway send at the same moment, the pool otherwise empty.
    std::vector<std::unique_ptr<test::TcpTestClient>> gateway;
    for (int i = 0; i < 8; ++i)
        gateway.push_back(std::make_unique<test::TcpTestClient>(program.port(), "127.0.9.1"));
    for (auto& c : gateway)
        c->send(authorisedMessage());
    for (std::size_t i = 0; i < gateway.size(); ++i) {
        const auto reply = gateway[i]->nextResponse(30000);
        ASSERT_TRUE(reply) << "sender " << i << " closed: " << gateway[i]->peerClosed;
        EXPECT_EQ(test::statusLine(*reply), accepted()) << i;
    }
    // 2,000 messages over 8 keep-alive connections of one address, each sent once the one before is
    // stored.
    std::vector<std::unique_ptr<test::TcpTestClient>> host;
    for (int i = 0; i < 8; ++i)
        host.push_back(std::make_unique<test::TcpTestClient>(program.port(), "127.0.9.2"));
    int stored = 0;
    for (int round = 0; round < 250; ++round) {
        for (auto& c : host)
            c->send(authorisedMessage());
        for (auto& c : host) {
            const auto reply = c->nextResponse(30000);
            ASSERT_TRUE(reply) << "round " << round << ", closed: " << c->peerClosed;
            stored += test::statusLine(*reply) == accepted();
        }
    }
    EXPECT_EQ(stored, 2000);
}

TEST(HostilePeers, RefusedRequestsTricklingTheirBodiesDoNotKeepStationsOut) {
    // 32 requests without the key from 8 addresses, GETs and POSTs, announce 32 MiB and send a byte
    // now and then: each is answered and ends, and the stations are served meanwhile.
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    std::vector<std::unique_ptr<test::TcpTestClient>> tricklers;
    for (int i = 0; i < 32; ++i) {
        tricklers.push_back(
            std::make_unique<test::TcpTestClient>(program.port(), loopbackAddress(10, 1 + i % 8).constData()));
        const QByteArray head =
            i % 2 ? "POST /MESSAGE HTTP/1.1\r\n" + test::keyHeaderLine(EncryptWithFixedKey(QStringLiteral("devinette")))
                  : QByteArray("GET / HTTP/1.1\r\n");
        tricklers.back()->send(head + "Content-Length: 33554432\r\n\r\nx");
    }
    for (int round = 0; round < 10; ++round) {
        for (auto& t : tricklers)
            t->send("x");
        EXPECT_EQ(sendMessageFrom(program.port(), "127.0.10.100"), accepted()) << "round " << round;
    }
    for (auto& t : tricklers) {
        EXPECT_TRUE(t->waitFor([](const QByteArray& r) { return test::completeResponseLength(r, true) > 0; }, 10000));
        EXPECT_TRUE(t->received.contains("\r\nConnection:close\r\n")) << t->received.left(200).constData();
        EXPECT_TRUE(t->waitForClose(10000));
    }
}

TEST(HostilePeers, IdleHoldersFromManyAddressesDoNotKeepStationsOut) {
    // 39 addresses hold 4 connections each without sending, and come back as soon as one is closed.
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    const auto holderAddress = [](std::size_t i) { return loopbackAddress(11, 1 + static_cast<int>(i / 4)); };
    std::vector<std::unique_ptr<test::TcpTestClient>> holders;
    for (std::size_t i = 0; i < 39 * 4; ++i)
        holders.push_back(std::make_unique<test::TcpTestClient>(program.port(), holderAddress(i).constData()));
    for (int round = 0; round < 10; ++round) {
        test::TcpTestClient station(program.port(), "127.0.11.200");
        station.send(authorisedMessage());
        std::optional<QByteArray> reply;
        test::waitUntil(
            [&] {
                for (std::size_t i = 0; i < holders.size(); ++i) {
                    if (holders[i]->waitForClose(0))
                        holders[i] =
                            std::make_unique<test::TcpTestClient>(program.port(), holderAddress(i).constData());
                }
                if (station.waitFor([](const QByteArray& r) { return test::completeResponseLength(r) > 0; }, 0))
                    reply = station.nextResponse(0);
                return reply.has_value() || station.peerClosed;
            },
            10000);
        ASSERT_TRUE(reply) << "round " << round << ", closed: " << station.peerClosed;
        EXPECT_EQ(test::statusLine(*reply), accepted());
    }
}

TEST(HostilePeers, DelayedRefusalsDoNotShutOutAStationOfTheSameAddress) {
    // A guesser on a host where a station with the key also sends: the guesses past the first few
    // are answered ever more slowly, and the station's message is taken meanwhile.
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    for (int i = 0; i < 3; ++i) {
        test::TcpTestClient guess(program.port(), "127.0.12.1");
        guess.send(wrongKeyPost());
        const auto reply = guess.nextResponse(10000);
        ASSERT_TRUE(reply) << i;
        EXPECT_TRUE(reply->startsWith("HTTP/1.1 401 "));
    }
    std::vector<std::unique_ptr<test::TcpTestClient>> pending;
    for (int i = 0; i < 6; ++i) {
        pending.push_back(std::make_unique<test::TcpTestClient>(program.port(), "127.0.12.1"));
        pending.back()->send(wrongKeyPost());
    }
    test::runEventLoopFor(200);
    EXPECT_EQ(sendMessageFrom(program.port(), "127.0.12.1"), accepted());
    int stillHeld = 0;
    for (auto& p : pending)
        stillHeld += p->received.isEmpty() && !p->waitForClose(0);
    EXPECT_GE(stillHeld, 3); // the longer delays were still running while the station was served
}

TEST(HostilePeers, AKeepAliveClientIsToldWhenItsConnectionEnds) {
    test::ProgramProcess program(QStringLiteral(VELLUMO_PROGRAM_DIR));
    ASSERT_TRUE(program.start());
    // A refusal ends the connection, and its reply says so: the client's next request goes on a new one.
    test::TcpTestClient client(program.port(), "127.0.13.1");
    client.send(wrongKeyPost("Connection: keep-alive\r\n"));
    auto reply = client.nextResponse(10000);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->startsWith("HTTP/1.1 401 "));
    EXPECT_TRUE(reply->contains("\r\nConnection:close\r\n"));
    EXPECT_TRUE(client.waitForClose(10000));
    // A request that asks to close hears it back; one that does not keeps its connection.
    test::TcpTestClient closing(program.port(), "127.0.13.2");
    QByteArray message = authorisedMessage();
    message.insert(message.indexOf("\r\n") + 2, "Connection: close\r\n");
    closing.send(message);
    reply = closing.nextResponse(10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(test::statusLine(*reply), accepted());
    EXPECT_TRUE(reply->contains("\r\nConnection:close\r\n"));
    EXPECT_TRUE(closing.waitForClose(10000));
    test::TcpTestClient keeping(program.port(), "127.0.13.3");
    keeping.send(authorisedMessage());
    reply = keeping.nextResponse(10000);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->contains("Connection:"));
    keeping.send(authorisedMessage());
    EXPECT_TRUE(keeping.nextResponse(10000));
}

// ---- a pool no one can empty ----

// The program folder these cases run: the build's, or an older build's given in VELLUMO_PROGRAM_DIR.
QString programFolder() {
    return qEnvironmentVariable("VELLUMO_PROGRAM_DIR", QStringLiteral(VELLUMO_PROGRAM_DIR));
}

// Connections opened from one source address without waiting for them to be taken (as a crowd of
// idle holders does), and closed together.
class ConnectionCrowd {
public:
    ConnectionCrowd(int port, const char* sourceAddress, int count) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, sourceAddress, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<std::uint16_t>(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
                ::close(fd);
                continue;
            }
            fds_.push_back(fd);
        }
    }
    ~ConnectionCrowd() {
        for (int fd : fds_)
            ::close(fd);
    }
    ConnectionCrowd(const ConnectionCrowd&) = delete;
    ConnectionCrowd& operator=(const ConnectionCrowd&) = delete;
    int size() const { return static_cast<int>(fds_.size()); }

private:
    std::vector<int> fds_;
};

// Sends the authorised message from a station of its own and waits for its reply at most waitMs.
bool servedWithin(int port, const char* station, int waitMs) {
    test::TcpTestClient c(port, station);
    c.send(authorisedMessage());
    const auto reply = c.nextResponse(waitMs);
    return reply && test::statusLine(*reply) == accepted();
}

// A generous bound for "at once" on a loaded machine: a fresh station waits well under a second
// when the pool is fair to it, and tens of seconds when it is not.
constexpr int kFreshWaitMs = 8000;

class IdleCrowd : public ::testing::TestWithParam<int> {};

TEST_P(IdleCrowd, AStationOfAnotherAddressIsServedAtOnce) {
    // One address opens thousands of connections and sends nothing: more than the pool, its waiting
    // room and the system's queue together. A station of another address is served meanwhile.
    test::ProgramProcess program(programFolder());
    ASSERT_TRUE(program.start());
    ConnectionCrowd crowd(program.port(), "127.0.20.1", GetParam());
    ASSERT_EQ(crowd.size(), GetParam());
    test::runEventLoopFor(500);
    for (int i = 0; i < 3; ++i) {
        const QByteArray station = "127.0.20." + QByteArray::number(10 + i);
        EXPECT_TRUE(servedWithin(program.port(), station.constData(), kFreshWaitMs)) << station.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(HostilePeers, IdleCrowd, ::testing::Values(1000, 4300),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Connections" + std::to_string(info.param);
                         });

TEST(HostilePeers, AFloodOfDeadConnectionsLeavesStationsServed) {
    // One address connects, sends 64 KiB of one-letter headers and leaves, again and again, as fast
    // as it can; stations of other addresses send meanwhile, and after it.
    test::ProgramProcess program(programFolder());
    ASSERT_TRUE(program.start());
    QByteArray head = "POST /MESSAGE HTTP/1.1\r\n";
    while (head.size() < 64 * 1024 - 16)
        head += "a: b\r\n";
    head += "\r\n";
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.21.1", &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<std::uint16_t>(program.port()));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QElapsedTimer clock;
        clock.start();
        while (!stop && clock.elapsed() < 20000 && sent < 200000) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            // The port is chosen at connect, where the system may reuse one of the thousands this
            // address left in TIME_WAIT (a flood just before, of this test or another, leaves them
            // for a minute); chosen at bind, every one of them stays taken and the flood dwindles.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 || errno == EINPROGRESS)) {
                // What the system takes at once goes; the rest is left behind with the connection.
                ::send(fd, head.constData(), static_cast<size_t>(head.size()), MSG_NOSIGNAL);
                ++sent;
            }
            ::close(fd);
        }
    });
    test::runEventLoopFor(1000);
    for (int i = 0; i < 3; ++i) {
        const QByteArray station = "127.0.21." + QByteArray::number(10 + i);
        EXPECT_TRUE(servedWithin(program.port(), station.constData(), kFreshWaitMs)) << "during, " << i;
    }
    stop = true;
    flood.join();
    EXPECT_GT(sent.load(), 1000);
    EXPECT_TRUE(servedWithin(program.port(), "127.0.21.20", kFreshWaitMs)) << "after";
}

TEST(HostilePeers, SlowButSteadyStationsAreDeliveredUnderHoldersFromManyAddresses) {
    // 40 addresses hold 4 connections each without sending, and come back as soon as one is closed.
    // Meanwhile a station sends its head in three parts 0.7 s apart, one its body in two parts 2.5 s
    // apart, and one keeps its connection and sends a message a second: all are delivered.
    test::ProgramProcess program(programFolder());
    ASSERT_TRUE(program.start());
    const auto holderAddress = [](std::size_t i) { return loopbackAddress(22, 1 + static_cast<int>(i / 4)); };
    std::vector<std::unique_ptr<test::TcpTestClient>> holders;
    for (std::size_t i = 0; i < 40 * 4; ++i)
        holders.push_back(std::make_unique<test::TcpTestClient>(program.port(), holderAddress(i).constData()));
    const auto keepHolding = [&] {
        for (std::size_t i = 0; i < holders.size(); ++i) {
            if (holders[i]->waitForClose(0))
                holders[i] = std::make_unique<test::TcpTestClient>(program.port(), holderAddress(i).constData());
        }
    };
    const auto hold = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            keepHolding();
            test::runEventLoopFor(20);
        }
    };
    hold(1500); // the holders have filled the pool and its waiting room

    const QByteArray message = authorisedMessage();
    const qsizetype headEnd = message.indexOf("\r\n\r\n") + 4;
    test::TcpTestClient slowHead(program.port(), "127.0.22.200");
    test::TcpTestClient slowBody(program.port(), "127.0.22.201");
    test::TcpTestClient keepAlive(program.port(), "127.0.22.202");
    hold(300);
    slowHead.send(message.first(headEnd / 3));
    slowBody.send(message.first(headEnd + (message.size() - headEnd) / 2));
    int keptAlive = 0;
    for (int second = 0; second < 5; ++second) {
        // Each part comes a second or more after the one before: a pause past the pool's grace.
        if (second == 1)
            slowHead.send(message.sliced(headEnd / 3, headEnd / 3));
        if (second == 2)
            slowHead.send(message.sliced(2 * (headEnd / 3)));
        if (second == 3)
            slowBody.send(message.sliced(headEnd + (message.size() - headEnd) / 2));
        keepAlive.send(message);
        std::optional<QByteArray> reply;
        test::waitUntil(
            [&] {
                keepHolding();
                if (keepAlive.waitFor([](const QByteArray& r) { return test::completeResponseLength(r) > 0; }, 0))
                    reply = keepAlive.nextResponse(0);
                return reply.has_value() || keepAlive.peerClosed;
            },
            kFreshWaitMs);
        keptAlive += reply && test::statusLine(*reply) == accepted();
        hold(1000);
    }
    EXPECT_EQ(keptAlive, 5) << "closed: " << keepAlive.peerClosed;
    for (auto* station : {&slowHead, &slowBody}) {
        std::optional<QByteArray> reply;
        test::waitUntil(
            [&] {
                keepHolding();
                if (station->waitFor([](const QByteArray& r) { return test::completeResponseLength(r) > 0; }, 0))
                    reply = station->nextResponse(0);
                return reply.has_value() || station->peerClosed;
            },
            kFreshWaitMs);
        ASSERT_TRUE(reply) << (station == &slowHead ? "head" : "body") << ", closed: " << station->peerClosed;
        EXPECT_EQ(test::statusLine(*reply), accepted()) << (station == &slowHead ? "head" : "body");
    }
}

// Connections that push a stream as fast as the program takes it and never read what comes back.
class Pushers {
public:
    // count connections from the addresses 127.0.group.1 to .8 in turn, each opened with head.
    Pushers(int port, int group, int count, const QByteArray& head, QByteArray stream) : stream_(std::move(stream)) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, loopbackAddress(group, 1 + i % 8).constData(), &local.sin_addr);
            sockaddr_in remote{};
            remote.sin_family = AF_INET;
            remote.sin_port = htons(static_cast<std::uint16_t>(port));
            remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            ::send(fd, head.constData(), static_cast<size_t>(head.size()), MSG_NOSIGNAL);
            fds_.push_back(fd);
            offsets_.push_back(0);
        }
    }
    ~Pushers() {
        for (int fd : fds_)
            ::close(fd);
    }
    Pushers(const Pushers&) = delete;
    Pushers& operator=(const Pushers&) = delete;
    int size() const { return static_cast<int>(fds_.size()); }
    // Pushes what each connection takes without waiting; the stream starts again at its end.
    void push() {
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            const ssize_t n = ::send(fds_[i], stream_.constData() + offsets_[i],
                                     static_cast<size_t>(stream_.size() - offsets_[i]), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                offsets_[i] = (offsets_[i] + n) % stream_.size();
        }
    }

private:
    QByteArray stream_;
    std::vector<int> fds_;
    std::vector<qsizetype> offsets_;
};

struct MemoryShape {
    const char* name;
    // An authorised message of this many bytes of text, enciphered, keeps the host busy meanwhile.
    qsizetype busyMessageBytes;
    // What the pushers open with, and what they then push without end.
    QByteArray head;
    QByteArray stream;
};

void PrintTo(const MemoryShape& shape, std::ostream* os) {
    *os << shape.name;
}

class MemoryUnderPushers : public ::testing::TestWithParam<MemoryShape> {};

TEST_P(MemoryUnderPushers, StaysWithinTheBudget) {
    const MemoryShape& shape = GetParam();
    test::ProgramProcess program(programFolder());
    ASSERT_TRUE(program.start());
    [[maybe_unused]] const qint64 before = program.residentKiB();
    std::optional<test::TcpTestClient> busy;
    if (shape.busyMessageBytes > 0) {
        PeerMessage message;
        message.FROM = QStringLiteral("PC-A");
        message.OnDate = QStringLiteral("10/12/2026 à 09:00:00");
        message.TO = QStringLiteral("PC-B;");
        message.Text = QString(shape.busyMessageBytes, u'x');
        busy.emplace(program.port(), "127.0.25.1");
        busy->send(test::authorisedPost("/MESSAGE", message.Body(true).toUtf8()));
    }
    Pushers pushers(program.port(), 26, 32, shape.head, shape.stream);
    ASSERT_EQ(pushers.size(), 32);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000) {
        pushers.push();
        test::runEventLoopFor(5);
    }
    [[maybe_unused]] const qint64 peak = program.peakResidentKiB();
    // A station is still served, and the busy message was taken.
    EXPECT_TRUE(servedWithin(program.port(), "127.0.25.2", 60000));
    if (busy) {
        const auto reply = busy->nextResponse(120000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(test::statusLine(*reply), accepted());
    }
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer keeps freed memory in quarantine: the figure says nothing there
    // The budget of bodies (256 MiB) is not even reached here: what a pusher may make the program
    // hold is a read's worth beyond its request.
    EXPECT_LT(peak - before, 320 * 1024) << "resident memory went from " << before << " to " << peak << " KiB";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    HostilePeers, MemoryUnderPushers,
    ::testing::Values(
        // Requests without the key wait for the host's turn while a big enciphered message is read.
        MemoryShape{"BodiesWithoutTheKeyWhileTheHostIsBusy", 12 * 1024 * 1024,
                    "POST /MESSAGE HTTP/1.1\r\nContent-Length: 33554432\r\n\r\n", QByteArray(1024 * 1024, 'b')},
        // Authorised requests pipelined by peers that never read the replies.
        MemoryShape{"PipelinedRequestsWhoseRepliesAreNotRead", 0, QByteArray(),
                    test::authorisedPost("/TEST").repeated(8192)}),
    [](const ::testing::TestParamInfo<MemoryShape>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumo
