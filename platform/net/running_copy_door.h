#pragma once
// RunningCopyDoor: how a second start of the program reaches the copy that runs for the same data
// folder. The running copy listens on a local socket beside its instance lock; the second start
// connects, asks for the window and learns the running copy's process id, then ends.
//
//   socket   "<data folder>/Vellumo.door" (a folder whose path is too long for a socket name gives
//            "vellumo-<16 hex digits of the folder's SHA-1>" in the temporary folder)
//   request  "SHOW <token>\n"   token: the desktop's start-up id or activation token of the second
//                                start (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN), possibly empty
//   reply    "<process id>\n"
//
// The running copy answers first, then emits ShowRequested. A stale socket file (a copy that died)
// is removed by the next copy that holds the lock. Everything is bounded in time: a copy that does not
// answer within the time-out counts as not answering. Owned by the station; GUI thread.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;

namespace vellumo {

class RunningCopyDoor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* FileName = "Vellumo.door";
    static constexpr int AnswerTimeoutMs = 3000;

    explicit RunningCopyDoor(QObject* parent = nullptr);
    ~RunningCopyDoor() override;

    // The socket's name for a data folder.
    static QString socketName(const QString& dataFolder);
    // Opens the door; false (with the reason in failure()) when the socket cannot be made.
    bool open(const QString& dataFolder);
    QString failure() const { return failure_; }

    // The second start's side: asks the copy running for dataFolder to show its window; its process
    // id, or nothing when no copy answered in time.
    static std::optional<qint64> askToShow(const QString& dataFolder, const QByteArray& activationToken,
                                           int timeoutMs = AnswerTimeoutMs);

signals:
    void ShowRequested(const QByteArray& activationToken);

private:
    void serve();

    std::unique_ptr<QLocalServer> server_;
    QString failure_;
};

} // namespace vellumo
