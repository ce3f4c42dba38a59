// start_bench: how long the real program takes to start with a long history. It makes one message
// store of N rows (default 1,000,000) with the store's own schema, and starts the program from a copy
// of each program folder, once on an empty store and once on that one, in rounds that alternate:
//   - start to listening: from the start of the process until its port takes a connection;
//   - listening to the first reply: a request sent at once is answered when the loop first runs, after
//     the main window has loaded and shown the newest message: an upper bound of the time the newest
//     message takes to show once the program listens.
// The medians are printed per program folder, with the ratio of the long start to the empty one.
//
//   start_bench [--program DIR]... [--rows N] [--rounds R] [--folder DIR]
//
// DIR is a program folder (VELLUMO_PROGRAM_DIR in the environment, else the build's); given more than
// once, each is measured in the same rounds, to put another build beside this one. The store is made
// in a temporary folder under --folder (default: the system's temporary folder). Every wait is bounded;
// each program is stopped by its id. Loopback only.
#include "app/store/message_store.h"
#include "bench/common/figures.h"
#include "platform/runtime/runtime_error.h"
#include "tests/support/peer_requests.h"
#include "tests/support/program_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace vellumo;
using vellumo::bench::loadAverage;
using vellumo::bench::median;

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "start_bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A store of `rows` received messages: the store's own file and schema, filled in one transaction.
void makeStore(const QString& path, int rows) {
    MessageStore::createFile(path, MessageStore::Kind::Messages);
    if (rows == 0)
        return;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Recived (\"FROM\", \"TO\", OnDate, ReceiptDate, Text, RTF) "
                             "VALUES (?1, 'ME;', ?2, ?3, ?4, ?5)",
                             -1, &insert, nullptr),
          db, "prepare");
    const QDateTime first = QDateTime::currentDateTime().addSecs(-qint64(rows) * 60);
    for (int i = 0; i < rows; ++i) {
        const QDateTime when = first.addSecs(qint64(i) * 60);
        const QByteArray from = "STATION-" + QByteArray::number(i % 40);
        const QByteArray onDate = when.toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss")).toUtf8();
        const QByteArray receipt = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
        const QByteArray text = "Message " + QByteArray::number(i) + ": " + QByteArray(90, 't');
        const QByteArray rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + text + "\\par " + QByteArray(200, 'r') + "}";
        sqlite3_bind_text(insert, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, onDate.constData(), int(onDate.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, receipt.constData(), int(receipt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, rtf.constData(), int(rtf.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Closing folds the journal into the file, which then stands alone.
    sqlite3_close(db);
}

// A connection to 127.0.0.1:port, or -1 while nothing listens there.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    ::close(fd);
    return -1;
}

struct Start {
    double listeningMs = 0, firstReplyMs = 0;
};

// One start of the program of `folder` on a copy of the store at storePath.
std::optional<Start> startOnce(const QString& folder, const QString& storePath) {
    test::ProgramProcess program(folder);
    // A link, not a copy: the program only reads the store here, and a copy would cost more than the start.
    const QString target = program.folder().file(QString::fromLatin1(MessageStore::MessageDatabase));
    if (::link(QFile::encodeName(storePath).constData(), QFile::encodeName(target).constData()) != 0) {
        std::fprintf(stderr, "start_bench: cannot link the store into %s\n", qPrintable(program.folder().path()));
        return std::nullopt;
    }
    QProcess& process = program.process();
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program.folder().file(QStringLiteral("vellumo")), {});
    int fd = -1;
    while ((fd = connectTo(program.port())) < 0) {
        if (clock.elapsed() > 60000 || process.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "start_bench: the program of %s did not listen\n", qPrintable(folder));
            return std::nullopt;
        }
        QThread::usleep(200);
    }
    Start s;
    s.listeningMs = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray request = test::authorisedPost("/TEST");
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return std::nullopt;
    }
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    s.firstReplyMs = double(clock.nsecsElapsed()) / 1e6 - s.listeningMs;
    ::close(fd);
    if (got != 1) {
        std::fprintf(stderr, "start_bench: the program of %s did not answer\n", qPrintable(folder));
        return std::nullopt;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList programs;
    int rows = 1000000, rounds = 5;
    QString folder = QDir::tempPath();
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == "--program" && !value.isEmpty())
            programs << value;
        else if (args[i] == "--rows" && !value.isEmpty())
            rows = value.toInt();
        else if (args[i] == "--rounds" && !value.isEmpty())
            rounds = value.toInt();
        else if (args[i] == "--folder" && !value.isEmpty())
            folder = value;
        else {
            std::fprintf(stderr, "usage: start_bench [--program DIR]... [--rows N] [--rounds R] [--folder DIR]\n");
            return 2;
        }
        ++i;
    }
    if (rows <= 0 || rounds <= 0) {
        std::fprintf(stderr, "start_bench: rows and rounds must be positive\n");
        return 2;
    }
    if (programs.isEmpty())
        programs << (qEnvironmentVariableIsSet("VELLUMO_PROGRAM_DIR") ? qEnvironmentVariable("VELLUMO_PROGRAM_DIR")
                                                                      : QStringLiteral(VELLUMO_PROGRAM_DIR));

    QTemporaryDir stores(QDir(folder).filePath("start-bench-XXXXXX"));
    const QString empty = QDir(stores.path()).filePath("empty.dbo");
    const QString full = QDir(stores.path()).filePath("full.dbo");
    QElapsedTimer made;
    made.start();
    try {
        makeStore(empty, 0);
        makeStore(full, rows);
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "start_bench: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "start_bench: a store of %d rows made in %.1f s\n", rows, double(made.elapsed()) / 1000);

    struct Figures {
        std::vector<double> emptyListening, fullListening, emptyReply, fullReply;
    };
    std::vector<Figures> figures(std::size_t(programs.size()));
    const double loadBefore = loadAverage();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < programs.size(); ++k) {
            // Each round in the other order of programs and of stores.
            const int i = r % 2 ? programs.size() - 1 - k : k;
            Figures& f = figures[std::size_t(i)];
            for (const bool isFull : {r % 2 == 0, r % 2 != 0}) {
                const std::optional<Start> s = startOnce(programs[i], isFull ? full : empty);
                if (!s)
                    continue;
                (isFull ? f.fullListening : f.emptyListening).push_back(s->listeningMs);
                (isFull ? f.fullReply : f.emptyReply).push_back(s->firstReplyMs);
            }
        }
    }
    std::printf("start of the program, empty store vs %d stored messages: %d rounds alternating, medians; load "
                "average %.1f -> %.1f\n",
                rows, rounds, loadBefore, loadAverage());
    std::printf("                                  start to listening (ms)        listening to first reply (ms)\n");
    std::printf("  program folder                  empty     %7d   ratio      empty     %7d\n", rows, rows);
    for (int i = 0; i < programs.size(); ++i) {
        const Figures& f = figures[std::size_t(i)];
        const double e = median(f.emptyListening), l = median(f.fullListening);
        std::printf("  %-30s %7.1f   %7.1f   %5.2f x    %7.1f   %7.1f\n", qPrintable(programs[i].right(30)), e, l,
                    e > 0 ? l / e : 0, median(f.emptyReply), median(f.fullReply));
    }
    std::printf("  goals: start with the history < 1.2 x the empty start; the newest message shown < 50 ms after "
                "listening\n");
    return 0;
}
