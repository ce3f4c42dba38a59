// The real program, started from a temporary copy of the program folder on a free loopback port.
#include "tests/support/event_loop.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

class VellumoProcess : public ::testing::Test {
protected:
    VellumoProcess() : folder(QStringLiteral(VELLUMO_PROGRAM_DIR)), port(test::freeLoopbackPort()) {
        folder.writeSettings(port);
    }
    // Stops each copy still running: a polite terminate with a scaled 5 s grace, then kill, then
    // one more wait so the process has ended before the QProcess and the folder go away.
    ~VellumoProcess() override {
        for (QProcess* p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(test::scaledMs(5000)))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The offscreen platform lets the program open its windows with no display, and its standard
    // error goes straight to the test's output.
    void startProgram(QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(folder.file(QStringLiteral("vellumo")), {});
        ASSERT_TRUE(p.waitForStarted(test::scaledMs(10000)));
    }

    // Connects to the program's port once it listens; a program that does not come up says why.
    ::testing::AssertionResult connectToProgram(QProcess& p, QTcpSocket& s) {
        ::testing::AssertionResult listening = test::waitUntilListening(p, port, test::scaledMs(30000));
        // The failure from waitUntilListening is handed back as it is, so the message says why the
        // program did not come up.
        if (!listening)
            return listening;
        s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (!s.waitForConnected(test::scaledMs(5000)))
            return ::testing::AssertionFailure() << "port " << port << " listens, but refused this connection";
        return ::testing::AssertionSuccess();
    }

    test::ProgramFolder folder;
    int port;
    QProcess first, second;
};

// A copy started twice from the same folder: the first answers HTTP, and the second returns with
// code 0 while the first keeps running.
TEST_F(VellumoProcess, AnswersGetWith403AndASecondCopyEndsAtOnce) {
    ASSERT_NE(port, 0) << "no free port for the program was found";
    startProgram(first);
    QTcpSocket s;
    ASSERT_TRUE(connectToProgram(first, s));
    s.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Waits for a whole status line, which ends with CRLF within the first 64 bytes, and not just
    // for any first byte.
    ASSERT_TRUE(
        test::waitUntil([&] { return s.bytesAvailable() > 0 && s.peek(64).contains("\r\n"); }, test::scaledMs(10000)));
    EXPECT_TRUE(s.readAll().startsWith("HTTP/1.1 403 "));

    startProgram(second);
    // Twenty scaled seconds bound "at once"; a second copy that kept running would fail here
    // rather than hang the test.
    ASSERT_TRUE(second.waitForFinished(test::scaledMs(20000)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A second start asks the running copy for its window and says, in one line, where that copy runs.
TEST_F(VellumoProcess, ASecondStartSaysWhereTheRunningCopyIs) {
    ASSERT_NE(port, 0) << "no free port for the program was found";
    startProgram(first);
    ASSERT_TRUE(test::waitUntilListening(first, port, test::scaledMs(30000)));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("test-launch_TIME1234"));
    // The start is written out here instead of calling startProgram, since a forwarded error
    // channel would leave readAllStandardError empty.
    second.setProcessEnvironment(env);
    second.start(folder.file(QStringLiteral("vellumo")), {});
    ASSERT_TRUE(second.waitForFinished(test::scaledMs(20000)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QStringList lines;
    // The empty piece after the last newline and any line without the prefix are both dropped.
    for (const QByteArray& line : second.readAllStandardError().split('\n')) {
        // Qt's own notes about the environment are not the program's.
        if (line.startsWith("vellumo:"))
            lines << QString::fromUtf8(line);
    }
    // Exactly one line, naming the folder path and the first copy's process id.
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("vellumo: a copy already runs for %1 (process %2); its window is shown.")
                               .arg(folder.path())
                               .arg(first.processId())}));
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
} // namespace vellumo
