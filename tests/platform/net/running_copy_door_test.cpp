// The door a second start knocks at: the running copy answers with its process id and then hands on
// the start's token; a folder whose path is too long for a socket still has a door; a stale socket
// file of a dead copy does not keep the next copy out; nobody at the door is an answer too.

#include "platform/net/running_copy_door.h"

#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace vellumo {
namespace {

// Asks from another thread, as a second process would, while this one's loop runs.
std::optional<qint64> askWhileServing(const QString& folder, const QByteArray& token) {
    std::optional<qint64> pid;
    bool done = false;
    std::thread asker([&] {
        pid = RunningCopyDoor::askToShow(folder, token);
        done = true;
    });
    test::waitUntil([&] { return done; }, 10000);
    asker.join();
    return pid;
}

struct DoorCase {
    const char* name;
    int folderNameLength; // of one folder level below the temporary folder
    QByteArray token;
};

class Door : public ::testing::TestWithParam<DoorCase> {};

TEST_P(Door, AnswersWithItsProcessAndHandsOnTheToken) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString folder = base.filePath(QString(GetParam().folderNameLength, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(folder));
    RunningCopyDoor door;
    ASSERT_TRUE(door.open(folder)) << qPrintable(door.failure());
    QList<QByteArray> tokens;
    QObject::connect(&door, &RunningCopyDoor::ShowRequested, [&](const QByteArray& t) { tokens << t; });

    const auto pid = askWhileServing(folder, GetParam().token);
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(*pid, QCoreApplication::applicationPid());
    ASSERT_TRUE(test::waitUntil([&] { return !tokens.isEmpty(); }, 5000));
    EXPECT_EQ(tokens, QList<QByteArray>({GetParam().token}));
}

INSTANTIATE_TEST_SUITE_P(RunningCopyDoor, Door,
                         ::testing::Values(DoorCase{"startup_id", 8,
                                                    QByteArrayLiteral("gnome-shell-1234-host-vellumo-0_TIME5678")},
                                           DoorCase{"no_token", 8, QByteArray()},
                                           DoorCase{"folder_too_long_for_a_socket", 150, QByteArrayLiteral("abc")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunningCopyDoor, AStaleSocketFileDoesNotKeepTheNextCopyOut) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile stale(RunningCopyDoor::socketName(folder.path()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    RunningCopyDoor door;
    EXPECT_TRUE(door.open(folder.path())) << qPrintable(door.failure());
}

TEST(RunningCopyDoor, NobodyAtTheDoorIsNoAnswer) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(RunningCopyDoor::askToShow(folder.path(), QByteArray(), 500).has_value());
}

TEST(RunningCopyDoor, TheDoorIsBesideTheLock) {
    EXPECT_EQ(RunningCopyDoor::socketName(QStringLiteral("/home/anne/.local/share/vellumo")),
              QStringLiteral("/home/anne/.local/share/vellumo/Vellumo.door"));
}

} // namespace
} // namespace vellumo
