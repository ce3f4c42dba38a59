// The Outbox without a window: messages to scripted loopback peers on 127.0.0.2 to 127.0.0.5 (the
// fake resolver maps the station names there), the refusals before anything is stored or sent, the
// cap measured on the wire, the row in Sended, the send slots, the favourites, and the order in which
// a send does these things.
#include "app/messaging/outbox.h"

#include "app/core/mod_vellumo.h"
#include "app/messaging/frm_to_send.h"
#include "app/messaging/peer_message.h"
#include "app/store/message_store.h"
#include "cipher/mod_crypt_carrowmere.h"
#include "platform/net/name_resolver.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/store/database.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/fake_registry.h"
#include "tests/support/fake_shell_start.h"
#include "tests/support/recording_sender_reports.h"
#include "tests/support/scoped_database_fault.h"
#include "tests/support/scripted_ui_hooks.h"
#include "tests/support/send_checks.h"
#include "tests/support/test_http_peer.h"
#include "tests/support/test_http_peer_group.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace vellumo {
namespace {

const QString kAccessKey = QStringLiteral("clé du bureau");
const QStringList kAddresses = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")};
const QString kQuietAddress = QStringLiteral("127.0.0.5");
const QString kText = QStringLiteral("Réunion à 10 h, salle €");
const QString kRtf = QStringLiteral("{\\rtf1\\ansi R\\'e9union \\b salle\\b0}");

// Every time a sender lets the event loop run, what the store holds at that moment.
class WatchingUiHooks : public test::ScriptedUiHooks {
public:
    void doEvents() override {
        if (watch)
            seen.push_back(watch());
        ScriptedUiHooks::doEvents();
    }
    std::function<std::pair<int, QStringList>()> watch;
    std::vector<std::pair<int, QStringList>> seen; // rows in Sended, favourites
};

class OutboxTest : public ::testing::Test {
protected:
    OutboxTest() : state(folder.path(), registry, shell) {
        resolver.addHost(QStringLiteral("PC2"), {kAddresses[0]});
        resolver.addHost(QStringLiteral("PC3"), {kAddresses[1]});
        resolver.addHost(QStringLiteral("PC4"), {kAddresses[2]});
        for (const char* name : {"PC5", "PC6", "PC7"})
            resolver.addHost(QString::fromLatin1(name), {kQuietAddress});
    }

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(peers.listen(kAddresses));
        for (int i = 0; i < 3; ++i)
            peers.setReply(kAddresses[i],
                           test::TestHttpPeer::response(200, "MESSAGE:OK:PC" + QByteArray::number(i + 2)));
        state.Settings.Port = peers.port();
        state.Settings.Key = EncryptWithFixedKey(kAccessKey);
        state.Settings.LocalStationName = QStringLiteral("PC1");
        state.Settings.ShowBalloon = false;
        // The station has made the message database before anything is sent.
        MessageStore::openMessages(folder.path()).close();
    }

    void TearDown() override {
        // Senders still out (a test that failed half way, or a quiet peer) end before the state goes.
        quiet.reset();
        for (int i = 0; i < SendSlots::Count; ++i) {
            if (!state.Slots.Sender(i))
                state.Slots.Release(i); // held by the test itself, or by a sender that has gone
        }
        test::waitUntil([&] { return allSlotsFree(); }, 15000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Outbox::Outcome send(const QString& line, const QStringList& stations, const QString& text = kText,
                         const QString& rtf = kRtf, qint64 cap = PeerMessage::MaxBodyBytes) {
        Outbox outbox(state, reports);
        outbox.MaxBodyBytes = cap;
        return outbox.Send(line, stations, text, rtf);
    }

    int sentRows() {
        Database db = Database::open(folder.filePath(QStringLiteral("Vellumo.dbo")));
        return db.openRecordset(QStringLiteral("Sended"))->recordCount();
    }

    QStringList favourites() { return test::storedFavourites(folder.path()); }

    bool allSlotsFree() const { return test::allSlotsFree(state.Slots); }

    // A peer on 127.0.0.5 that reads every request and never answers, on the port of the settings.
    void listenQuietly() {
        quiet = std::make_unique<test::TestHttpPeer>();
        ASSERT_TRUE(quiet->listen(QHostAddress(kQuietAddress)));
        quiet->neverAnswer();
        state.Settings.Port = quiet->port();
    }

    QTemporaryDir folder;
    test::FakeRegistry registry;
    test::FakeShellStart shell;
    modVellumo state;
    WatchingUiHooks ui;
    ScopedUiHooks uiScope{ui};
    test::FakeNameResolver resolver;
    ScopedNameResolver resolverScope{resolver};
    test::TestHttpPeerGroup peers;
    std::unique_ptr<test::TestHttpPeer> quiet;
    test::RecordingSenderReports reports;
};

TEST_F(OutboxTest, SendsOneStoredMessageToEveryStationAndRecordsThemAsFavourites) {
    // A favourite already there in another case stays as it is.
    Outbox(state, reports).AddCorrespondent(QStringLiteral("pc3"));
    const QString line = QStringLiteral("PC2; PC3;PC4");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Outbox::Outcome sent = send(line, {QStringLiteral("PC2"), QStringLiteral("PC3"), QStringLiteral("PC4")});
    EXPECT_EQ(sent.result, Outbox::Result::Started);
    EXPECT_EQ(sent.started, 3);

    // One row, whatever the number of stations, with the line as typed.
    {
        Database db = Database::open(folder.filePath(QStringLiteral("Vellumo.dbo")));
        auto rs = db.openRecordset(QStringLiteral("Sended"));
        ASSERT_EQ(rs->recordCount(), 1);
        rs->moveFirst();
        EXPECT_EQ(rs->text(QStringLiteral("FROM")), QStringLiteral("PC1"));
        EXPECT_EQ(rs->text(QStringLiteral("TO")), line);
        EXPECT_TRUE(rs->text(QStringLiteral("OnDate"))
                        .contains(QRegularExpression(QStringLiteral("^\\d\\d.\\d\\d.\\d{4} à \\d\\d.\\d\\d.\\d\\d$"))))
            << rs->text(QStringLiteral("OnDate")).toStdString();
        EXPECT_GE(rs->dateTime(QStringLiteral("SendedDate")), before);
        EXPECT_LE(rs->dateTime(QStringLiteral("SendedDate")), QDateTime::currentDateTime().addSecs(1));
        EXPECT_EQ(rs->text(QStringLiteral("Text")), kText);
        EXPECT_EQ(rs->text(QStringLiteral("RTF")), kRtf);
    }
    EXPECT_EQ(favourites(), (QStringList{QStringLiteral("PC2"), QStringLiteral("pc3"), QStringLiteral("PC4")}));

    ASSERT_TRUE(test::waitUntil([&] { return peers.requests.size() == 3u && allSlotsFree(); }, 10000));
    QStringList addresses;
    for (const auto& request : peers.requests) {
        addresses << request.address;
        const std::optional<PeerMessage> message = PeerMessage::FromText(QString::fromUtf8(request.body()));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->FROM, QStringLiteral("PC1"));
        EXPECT_EQ(message->TO, line);
        EXPECT_EQ(message->Text, kText);
        EXPECT_EQ(message->RTF, kRtf);
    }
    addresses.sort();
    EXPECT_EQ(addresses, kAddresses);
    ASSERT_TRUE(test::waitUntil([&] { return reports.statusLines.size() == 3u; }, 10000));
    EXPECT_EQ(reports.statusLines.back().text, QStringLiteral("3 sur 3 postes ont reçu le message"));
    EXPECT_TRUE(ui.boxes.empty());
}

// The row is in Sended before the first sender runs, and each station joins the favourites once its
// own sender has started: at each sender's turn of the event loop, the stations before it are there.
TEST_F(OutboxTest, StoresTheRowBeforeTheSendersAndEachFavouriteAfterItsSender) {
    ui.watch = [&] { return std::make_pair(sentRows(), favourites()); };
    send(QStringLiteral("PC2;PC3;PC4;"), {QStringLiteral("PC2"), QStringLiteral("PC3"), QStringLiteral("PC4")});
    ui.watch = nullptr;
    const std::vector<std::pair<int, QStringList>> expected = {
        {1, {}},
        {1, {QStringLiteral("PC2")}},
        {1, {QStringLiteral("PC2"), QStringLiteral("PC3")}},
    };
    EXPECT_EQ(ui.seen, expected);
    ASSERT_TRUE(test::waitUntil([&] { return peers.requests.size() == 3u && allSlotsFree(); }, 10000));
}

struct RefusalCase {
    const char* name;
    QString line;
    QString text;
    QString rtf;
    QString station; // LocalStationName
    qint64 cap;
    Outbox::Result result;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"SeparatorInTheText", QStringLiteral("PC2;"), QStringLiteral("avant #Separator# après"), kRtf,
     QStringLiteral("PC1"), PeerMessage::MaxBodyBytes, Outbox::Result::HoldsSeparator},
    {"SeparatorInTheRtf", QStringLiteral("PC2;"), kText, QStringLiteral("{\\rtf1 #Separator#}"), QStringLiteral("PC1"),
     PeerMessage::MaxBodyBytes, Outbox::Result::HoldsSeparator},
    {"SeparatorInTheLine", QStringLiteral("PC2;#Separator#;"), kText, kRtf, QStringLiteral("PC1"),
     PeerMessage::MaxBodyBytes, Outbox::Result::HoldsSeparator},
    {"SeparatorInTheStationName", QStringLiteral("PC2;"), kText, kRtf, QStringLiteral("PC#Separator#1"),
     PeerMessage::MaxBodyBytes, Outbox::Result::HoldsSeparator},
    // The separator is told before the size: it cannot be mended by shortening.
    {"SeparatorInAMessageOverTheCap", QStringLiteral("PC2;"), QStringLiteral("#Separator#"), kRtf,
     QStringLiteral("PC1"), 10, Outbox::Result::HoldsSeparator},
    {"OverTheCap", QStringLiteral("PC2;"), kText, kRtf, QStringLiteral("PC1"), 10, Outbox::Result::TooLarge},
};

class OutboxRefusals : public OutboxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OutboxRefusals, StoreSendAndRecordNothing) {
    const RefusalCase& c = GetParam();
    state.Settings.LocalStationName = c.station;
    const Outbox::Outcome sent = send(c.line, {QStringLiteral("PC2")}, c.text, c.rtf, c.cap);
    EXPECT_EQ(sent.result, c.result);
    EXPECT_EQ(sent.started, 0);
    EXPECT_TRUE(allSlotsFree());
    EXPECT_EQ(sentRows(), 0);
    EXPECT_TRUE(favourites().isEmpty());
    test::runEventLoopFor(100);
    EXPECT_TRUE(peers.requests.empty());
    EXPECT_TRUE(reports.statusLines.empty());
    EXPECT_TRUE(ui.boxes.empty()); // the boxes are the caller's
}

INSTANTIATE_TEST_SUITE_P(Refused, OutboxRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

class OutboxCap : public OutboxTest, public ::testing::WithParamInterface<bool> {};

// The cap is compared with the body as the wire carries it, plain or enciphered: one byte over is
// refused with that size, the size itself goes.
TEST_P(OutboxCap, ComparesTheBodyOnTheWire) {
    state.Settings.CryptAll = GetParam();
    const QString text = kText + QString(5000, QLatin1Char('z')) + QStringLiteral("\U0001F600");
    ASSERT_EQ(send(QStringLiteral("PC2;"), {QStringLiteral("PC2")}, text).result, Outbox::Result::Started);
    ASSERT_TRUE(test::waitUntil([&] { return peers.requests.size() == 1u && allSlotsFree(); }, 10000));
    const qint64 size = peers.requests[0].body().size();
    EXPECT_EQ(peers.requests[0].body().startsWith("CRYPT-----"), GetParam());

    const Outbox::Outcome over = send(QStringLiteral("PC2;"), {QStringLiteral("PC2")}, text, kRtf, size - 1);
    EXPECT_EQ(over.result, Outbox::Result::TooLarge);
    EXPECT_EQ(over.bodySize, size);
    EXPECT_EQ(over.cap, size - 1);
    EXPECT_EQ(sentRows(), 1);

    EXPECT_EQ(send(QStringLiteral("PC2;"), {QStringLiteral("PC2")}, text, kRtf, size).result, Outbox::Result::Started);
    ASSERT_TRUE(test::waitUntil([&] { return peers.requests.size() == 2u && allSlotsFree(); }, 10000));
    EXPECT_EQ(peers.requests[1].body().size(), size);
    EXPECT_EQ(sentRows(), 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, OutboxCap, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("enciphered") : std::string("plain");
});

struct SlotCase {
    const char* name;
    int busy; // slots 0 .. busy-1 held by senders still out
    Outbox::Result result;
    int started;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

const SlotCase kSlots[] = {
    {"NoneFree", SendSlots::Count, Outbox::Result::NoFreeSlot, 0},
    {"TwoFree", SendSlots::Count - 2, Outbox::Result::NoFreeSlot, 2},
    {"ThreeFree", SendSlots::Count - 3, Outbox::Result::Started, 3},
};

class OutboxSlots : public OutboxTest, public ::testing::WithParamInterface<SlotCase> {};

// Three stations whose peer never answers, with only some slots free: each sender holds the lowest
// free slot, the stations past the last free one get nothing, and the row stays stored.
TEST_P(OutboxSlots, EachSenderHoldsTheLowestFreeSlotUntilItEnds) {
    const SlotCase& c = GetParam();
    listenQuietly();
    for (int i = 0; i < c.busy; ++i)
        state.Slots.Take(i, nullptr);
    const QStringList stations = {QStringLiteral("PC5"), QStringLiteral("PC6"), QStringLiteral("PC7")};

    const Outbox::Outcome sent = send(QStringLiteral("PC5;PC6;PC7;"), stations);
    EXPECT_EQ(sent.result, c.result);
    EXPECT_EQ(sent.started, c.started);
    EXPECT_EQ(state.Slots.FindFreeSendSlot(), -1);
    for (int i = 0; i < c.started; ++i) {
        const auto* sender = state.Slots.SenderAs<frmToSend>(c.busy + i);
        ASSERT_NE(sender, nullptr) << i;
        EXPECT_EQ(sender->UserSendTo, stations[i]);
        EXPECT_EQ(sender->Index, c.busy + i);
    }
    EXPECT_EQ(sentRows(), 1);
    EXPECT_EQ(favourites(), stations.mid(0, c.started));
    ASSERT_TRUE(test::waitUntil([&] { return quiet->requests.size() == c.started; }, 10000));

    // The quiet peer goes: every sender ends and frees its slot, and the whole is told for the
    // stations that were sent to.
    for (int i = 0; i < c.busy; ++i)
        state.Slots.Release(i);
    quiet.reset();
    ASSERT_TRUE(test::waitUntil([&] { return allSlotsFree(); }, 10000));
    if (c.started > 1) {
        ASSERT_TRUE(test::waitUntil([&] { return reports.statusLines.size() == std::size_t(c.started); }, 10000));
        EXPECT_TRUE(reports.statusLines.back().text.startsWith(
            QStringLiteral("0 sur %1 postes ont reçu le message").arg(c.started)))
            << reports.statusLines.back().text.toStdString();
    } else {
        EXPECT_TRUE(reports.statusLines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, OutboxSlots, ::testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.name); });

// A store that cannot take the row loses the copy, not the message.
TEST_F(OutboxTest, AStoreThatFailsLosesTheCopyAndSendsAnyway) {
    {
        test::ScopedDatabaseFault fault("open");
        EXPECT_EQ(send(QStringLiteral("PC2;"), {QStringLiteral("PC2")}).result, Outbox::Result::Started);
        EXPECT_TRUE(fault.fired());
    }
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].type, EventLogType::Error);
    EXPECT_TRUE(ui.events[0].text.startsWith(QStringLiteral("Sent message not stored: ")))
        << ui.events[0].text.toStdString();
    EXPECT_EQ(sentRows(), 0);
    EXPECT_EQ(favourites(), QStringList{QStringLiteral("PC2")});
    ASSERT_TRUE(test::waitUntil([&] { return peers.requests.size() == 1u && allSlotsFree(); }, 10000));
}

} // namespace
} // namespace vellumo
