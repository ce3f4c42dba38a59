// The station without any window, in process on the offscreen platform with the recording tray: it
// starts, listens, stores what peers send, keeps what failed for a window to show (a port it cannot
// take named by its cause), says once where it listens, and tells a lock file it cannot take in the
// language the settings name.
#include "app/station/station.h"

#include "app/core/mod_vellumo.h"
#include "app/messaging/peer_message.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "http_server/gossamer.h"
#include "platform/store/database.h"
#include "platform/store/recordset.h"
#include "tests/support/event_loop.h"
#include "tests/support/peer_requests.h"
#include "tests/support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

// WindowFixture supplies the program folder, the recording ui and tray, the registry and shell
// fakes, and the state made by makeState, which must be called after the settings are written.
class StationTest : public ::testing::Test, protected test::WindowFixture {
protected:
    // The first recorded tray icon or null, so tests can check that an icon was added and later
    // removed.
    const test::RecordingTrayShell::Icon* trayIcon() const {
        return tray.icons.empty() ? nullptr : &tray.icons.begin()->second;
    }
};

TEST_F(StationTest, RunsWithoutAWindowListensAndStoresWhatAPeerSends) {
    // The settings name a currently free loopback port, so the station is expected to bind exactly
    // there.
    const int port = test::freeLoopbackPort();
    folder.writeSettings(port);
    makeState();
    Station station(*state);
    QStringList notices;
    // Collects every listening line; the expectation below requires exactly one, equal to
    // ListeningNotice for the port and data folder.
    station.setListeningNotice([&](const QString& line) { notices << line; });
    ASSERT_TRUE(station.Start());
    EXPECT_TRUE(station.StartReports().isEmpty());
    EXPECT_TRUE(station.server().ConnectedToPort);
    EXPECT_EQ(station.server().Port, port);
    EXPECT_EQ(station.listeningPort(), port);
    ASSERT_NE(station.receivedMessages(), nullptr);
    ASSERT_NE(trayIcon(), nullptr);
    EXPECT_EQ(trayIcon()->tip, QStringLiteral("Vellumo"));
    EXPECT_EQ(notices, QStringList{Station::ListeningNotice(port, state->DataFolder())});

    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("Bonjour"), QStringLiteral("{\\rtf1 Bonjour}")};
    // The message is posted with the key from the settings; a 200 status means it was stored,
    // which the received recordset then confirms.
    EXPECT_EQ(test::postMessageToHost(station, m, state->Settings.Key).status, 200);
    EXPECT_EQ(station.receivedMessages()->count(), 1);
    EXPECT_EQ(station.receivedMessages()->current().Text, QStringLiteral("Bonjour"));
}

TEST_F(StationTest, APortInUseAndAnUnreachableStoreAreKeptForTheStatusLineAndLogged) {
    // Holds the configured port, and the directory created at the database's file path keeps the
    // store from opening: two failures at once.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    folder.writeSettings(squatter.serverPort());
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Vellumo.dbo")))); // a folder where the file goes
    makeState();
    Station station(*state);
    int notices = 0;
    station.setListeningNotice([&](const QString&) { ++notices; });
    // Start still succeeds; both failures go into StartReports in order, store first and then
    // port, each logged as a ui event with no box and no listening notice.
    ASSERT_TRUE(station.Start());
    EXPECT_EQ(station.receivedMessages(), nullptr);
    EXPECT_FALSE(station.server().ConnectedToPort);
    ASSERT_EQ(station.StartReports().size(), 2);
    EXPECT_TRUE(station.StartReports()[0].startsWith(QStringLiteral("Message database unreachable: ")))
        << station.StartReports()[0].toStdString();
    EXPECT_EQ(station.StartReports()[1],
              QStringLiteral("Port %1 is already in use: no message can be received.").arg(squatter.serverPort()));
    EXPECT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(ui.boxes.empty());

    // Without a store, a peer's message is refused as an internal error, and nothing is lost silently.
    PeerMessage m{QStringLiteral("PC-A"), QString(), QStringLiteral("ME;"), QStringLiteral("x"), QString()};
    // With no store, the peer gets 500 instead of a success for a message that could not be kept.
    EXPECT_EQ(test::postMessageToHost(station, m, state->Settings.Key).status, 500);

    // The port freed: the station listens again and says so, once.
    squatter.close();
    // Closing the squatter frees the port; the station binds on its own, polled with a bound of
    // 20000, and only then says where it listens.
    ASSERT_TRUE(test::waitUntil([&] { return station.server().ConnectedToPort; }, 20000));
    EXPECT_EQ(notices, 1);
}

TEST_F(StationTest, QuittingRemovesTheIconAndFreesTheFolder) {
    folder.writeSettings(test::freeLoopbackPort());
    makeState();
    Station station(*state);
    ASSERT_TRUE(station.Start());
    ASSERT_NE(trayIcon(), nullptr);
    // Removing the icon must empty the tray, and releasing the lock must delete the lock file, so
    // a second station on the same folder can start.
    station.RemoveTrayIcon();
    EXPECT_EQ(trayIcon(), nullptr);
    station.ReleaseLock();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Vellumo.lock"))));
    modVellumo next(folder.path(), registry, shell);
    Station second(next);
    EXPECT_TRUE(second.Start());
}

// error is the code passed to PortFailureText; an empty language keeps the built-in French texts.
struct PortFailureCase {
    const char* name;
    std::int32_t error;
    const char* language; // "" for the built-in texts
    const char* expected;
};

class PortFailure : public ::testing::TestWithParam<PortFailureCase> {};

// PortFailureText needs only the texts, the port and the code, so no station or socket is built
// here.
TEST_P(PortFailure, NamesTheCause) {
    const PortFailureCase& c = GetParam();
    modLocalisation texts(QStringLiteral(VELLUMO_SOURCE_DIR "/data"));
    if (*c.language)
        texts.LoadStrings(QString::fromLatin1(c.language));
    EXPECT_EQ(Station::PortFailureText(texts, 32666, c.error), QString::fromUtf8(c.expected));
}

// Codes without a named cause fall back to a generic text that quotes the code, as 10050 shows in
// both languages.
INSTANTIATE_TEST_SUITE_P(
    Causes, PortFailure,
    ::testing::Values(
        PortFailureCase{"in_use", 10048, "", "Le port 32666 est déjà utilisé : aucun message ne peut être reçu."},
        PortFailureCase{"refused", 10013, "", "L'accès au port 32666 est refusé : aucun message ne peut être reçu."},
        PortFailureCase{"address_not_available", 10049, "",
                        "L'adresse d'écoute du port 32666 n'est pas disponible : aucun message ne peut être reçu."},
        PortFailureCase{"other", 10050, "",
                        "Le port 32666 ne peut pas être ouvert (erreur 10050) : aucun message ne peut être reçu."},
        PortFailureCase{"refused_english", 10013, "English",
                        "Access to port 32666 is refused: no message can be received."},
        PortFailureCase{"other_english", 10050, "English",
                        "Port 32666 cannot be opened (error 10050): no message can be received."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, ALockFileThatCannotBeTakenIsShownAndIsNotASecondCopy) {
    folder.writeSettings(test::freeLoopbackPort());
    // A directory at the lock file's path means the lock cannot be taken: Start fails, records the
    // failure, and shows one critical box naming the file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Vellumo.lock")));
    makeState();
    Station station(*state);
    EXPECT_FALSE(station.Start());
    EXPECT_FALSE(station.StartFailure().isEmpty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].prompt.contains(QStringLiteral("Vellumo.lock")));
    EXPECT_EQ(ui.boxes[0].style & mb::IconMask, mb::Critical);
}

// The lock is taken before the settings are read; its failure is told in the user's language all the
// same, and in French where no language is chosen.
struct LockBoxCase {
    // settings is the settings file's whole text; begins is the expected start of the lock-failure
    // prompt.
    const char* name;
    const char* settings;
    const char* begins;
};

void PrintTo(const LockBoxCase& c, std::ostream* os) {
    *os << c.name;
}

class LockFailureBox : public StationTest, public ::testing::WithParamInterface<LockBoxCase> {};

TEST_P(LockFailureBox, SpeaksTheLanguageOfTheSettings) {
    // The settings are written before the lock directory so that only the language differs between
    // cases.
    folder.writeSettings(test::freeLoopbackPort(), QString::fromUtf8(GetParam().settings));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Vellumo.lock")));
    makeState();
    Station station(*state);
    EXPECT_FALSE(station.Start());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].prompt.startsWith(QString::fromUtf8(GetParam().begins)))
        << ui.boxes[0].prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LockFailureBox,
                         ::testing::Values(LockBoxCase{"english", "[Vellumo]\r\nLanguage=English\r\n",
                                                       "Vellumo cannot start: the file "},
                                           LockBoxCase{"french", "[Vellumo]\r\nLanguage=French\r\n",
                                                       "Vellumo ne peut pas démarrer : le fichier "}),
                         [](const auto& info) { return std::string(info.param.name); });

// One line joining the port and the data folder in a fixed format.
TEST(StationNotice, IsOneLineWithThePortAndTheFolder) {
    EXPECT_EQ(Station::ListeningNotice(32666, QStringLiteral("/home/u/.local/share/vellumo")),
              QStringLiteral("vellumo: listening on port 32666; messages are kept in /home/u/.local/share/vellumo"));
}

} // namespace
} // namespace vellumo
