/*
 * Lets a second start of the program reach the running copy over a local socket whose name both
 * sides derive from the data folder through socketName. The running copy's open makes the
 * listener, and serve gives each connection a reader that takes one line "SHOW token", answers
 * with the process id and emits ShowRequested. Any other verb aborts the connection, and so does a
 * peer that sends too much without a newline. askToShow is the caller's side: it connects, writes
 * the request and reads the reply under one deadline, then parses the process id.
 */
#include "platform/net/running_copy_door.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vellumo {

namespace {
// sockaddr_un holds 108 bytes with its NUL; a name that would not fit goes to the temporary folder.
constexpr qsizetype kMaxSocketPath = 100;
// Longest request the door waits for; a peer that sends more bytes without a newline is aborted.
constexpr qsizetype kMaxRequest = 1024;
const QByteArray kShow = QByteArrayLiteral("SHOW");
} // namespace

RunningCopyDoor::RunningCopyDoor(QObject* parent) : QObject(parent) {}

RunningCopyDoor::~RunningCopyDoor() {
    if (server_)
        server_->close(); // removes the socket file
}

QString RunningCopyDoor::socketName(const QString& dataFolder) {
    const QString beside = QDir(dataFolder).filePath(QString::fromLatin1(FileName));
    if (QFile::encodeName(beside).size() <= kMaxSocketPath)
        return beside;
    // The first 16 hex digits of the absolute path's SHA-1 keep the name short, and the same
    // folder always gives the same name.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(QDir(dataFolder).absolutePath()), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("vellumo-") + QString::fromLatin1(hash.left(16));
}

bool RunningCopyDoor::open(const QString& dataFolder) {
    const QString name = socketName(dataFolder);
    server_ = std::make_unique<QLocalServer>();
    // The socket is opened to the current user only.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the copy that holds the lock gets here: a socket file left is a dead copy's.
    QLocalServer::removeServer(name);
    // On failure the server is dropped, so the destructor has nothing to close.
    if (!server_->listen(name)) {
        failure_ = server_->errorString();
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &RunningCopyDoor::serve);
    return true;
}

void RunningCopyDoor::serve() {
    // One newConnection signal can stand for several pending connections, so all of them are
    // taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Nothing is done until a whole line has come.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequest).trimmed();
            const qsizetype space = line.indexOf(' ');
            const QByteArray verb = space < 0 ? line : line.left(space);
            if (verb != kShow) {
                socket->abort();
                return;
            }
            const QByteArray token = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
            // The reply goes out before the signal, so the asking start has its answer however
            // long the slot takes.
            socket->write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
            socket->flush();
            socket->disconnectFromServer();
            emit ShowRequested(token);
        });
        // A peer that says nothing is not kept.
        QPointer<QLocalSocket> guard(socket);
        // Bound to the socket: after AnswerTimeoutMs, a connection still alive is aborted.
        QTimer::singleShot(AnswerTimeoutMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}

std::optional<qint64> RunningCopyDoor::askToShow(const QString& dataFolder, const QByteArray& activationToken,
                                                 int timeoutMs) {
    // One deadline covers connecting, writing and reading, so timeoutMs bounds the whole exchange.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketName(dataFolder));
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    QByteArray token = activationToken;
    // A newline inside the token would end the request early; it becomes a space.
    token.replace('\n', ' ');
    socket.write(kShow + ' ' + token + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 64) {
        // An expired deadline gives 0, not a negative wait, which Qt would take as waiting without
        // limit.
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        answer += socket.readAll();
    }
    bool ok = false;
    const qint64 pid = answer.trimmed().toLongLong(&ok);
    // An answer that is no number, or is 0 or below, counts as no copy answering.
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace vellumo
