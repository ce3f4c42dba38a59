/*
 * Checks an FTP server for a newer version of the program and, if the user agrees, downloads its
 * installer into a folder under the data folder and starts it. CheckForUpdate drives the whole
 * run: it connects (offering retries), opens the remote folder, reads the version file and
 * compares its first "|"-separated piece with the local version. It then downloads the installer
 * and offers to install it. An UpdateScope keeps the busy flag raised for the run, so a second
 * call made during it returns at once, and it disconnects on every way out.
 */
#include "app/station/mod_update.h"

#include "app/core/text_ids.h"
#include "cipher/mod_crypt_carrowmere.h"
#include "operations_fichiers/operations_fichiers.h"
#include "platform/lan/ftp_client.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/shell/shell_start.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <functional>

#ifndef VELLUMO_VERSION_TEXT
#error "VELLUMO_VERSION_TEXT (major.minor.revision) comes from the build"
#endif

namespace vellumo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Closes the FTP session and lowers the busy flag on every way out of the update.
class UpdateScope {
public:
    // Raises the busy flag for the scope's lifetime; the destructor runs the close action first,
    // then lowers the flag.
    UpdateScope(bool& running, std::function<void()> close) : running_(running), close_(std::move(close)) {
        running_ = true;
    }
    ~UpdateScope() {
        close_();
        running_ = false;
    }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    bool& running_;
    std::function<void()> close_;
};

} // namespace

// Fixed at build time; the build stops when the macro is not defined.
QString modUpdate::LocalVersion() {
    return QStringLiteral(VELLUMO_VERSION_TEXT);
}

modUpdate::modUpdate(modVellumo& state, FtpClient& ChilkatFtp21, QObject* owner, UpdateServer server,
                     QString localVersion)
    : state_(state), ftp_(ChilkatFtp21), owner_(owner), server_(std::move(server)),
      localVersion_(std::move(localVersion)) {}

QString modUpdate::DownloadFolder() const {
    return OperationsFichiers::PathWithSlash(state_.DataFolder()) + TempFolder();
}

// The text before the first "|", trimmed: " 2.4.1 |notes" gives "2.4.1". A text with no "|" is
// taken whole.
QString modUpdate::RemoteVersion(const QString& versionText) {
    return versionText.section(u'|', 0, 0).trimmed();
}

namespace {
// The number a part of a version starts with, as decimal digits without leading zeros ("" for 0, or
// for a part that starts with no digit). Kept as digits so that no length of number overflows.
QString leadingNumber(const QString& part) {
    // Counts the leading digits, then skips their leading zeros: "007b" gives "7", and "000" gives
    // "".
    qsizetype end = 0;
    while (end < part.size() && part.at(end) >= u'0' && part.at(end) <= u'9')
        ++end;
    qsizetype start = 0;
    while (start < end && part.at(start) == u'0')
        ++start;
    return part.mid(start, end - start);
}
} // namespace

// Compares dotted parts by their leading numbers, with a missing part counting as 0. A longer
// digit string is larger, and equal lengths compare as text, which for digits is numeric order. So
// "1.10" against "1.9" gives 1 ("10" is longer than "9"), and "1.0" against "1" gives 0.
int modUpdate::CompareVersions(const QString& localVersion, const QString& remoteVersion) {
    const QStringList local = localVersion.trimmed().split(u'.');
    const QStringList remote = remoteVersion.trimmed().split(u'.');
    for (qsizetype i = 0; i < std::max(local.size(), remote.size()); ++i) {
        const QString a = i < local.size() ? leadingNumber(local.at(i)) : QString();
        const QString b = i < remote.size() ? leadingNumber(remote.at(i)) : QString();
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        if (const int order = QString::compare(a, b); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

void modUpdate::CheckForUpdate() {
    if (running_)
        return;
    // Made before connecting so that a failed connection still lowers the flag;
    // disconnectFromServer does nothing when no connection was made.
    UpdateScope scope(running_, [this] { disconnectFromServer(); });
    if (!connectToServer())
        return;

    const QString connectionError = state_.GetString(txt::UpdateConnectionTitle);
    const QString folderMissing = state_.GetString(txt::UpdateFolderMissing);
    if (!ftp_.changeRemoteFolder(RemoteFolder())) {
        ui().messageBox(folderMissing, mb::OkOnly | mb::Exclamation | mb::SystemModal, connectionError);
        return;
    }
    const QString versionText = ftp_.readRemoteText(VersionFile());
    // An unreadable or empty version file is reported like a missing folder.
    if (versionText.isEmpty()) {
        ui().messageBox(folderMissing, mb::OkOnly | mb::Exclamation | mb::SystemModal, connectionError);
        return;
    }

    const int order = CompareVersions(localVersion_, RemoteVersion(versionText));
    const QString title = state_.GetString(txt::UpdateTitle);
    const QString latest = state_.GetString(txt::UpdateLatest) + QStringLiteral(" ") + localVersion_;
    // A positive order means the local version is newer than the remote one. Equal versions ask
    // before downloading again, and a negative order goes straight to the download.
    if (order > 0) {
        ui().messageBox(latest, mb::OkOnly | mb::Information, title);
        return;
    }
    if (order == 0) {
        const QString again = latest + kCrLf + state_.GetString(txt::UpdateDownloadAgain);
        if (ui().messageBox(again, mb::YesNo | mb::Question, title) != mb::Yes)
            return;
    }

    const QString target = DownloadFolder() + InstallerFile();
    if (!download(target))
        return;
    offerInstall(target);
}

bool modUpdate::connectToServer() {
    ui().doEvents();
    ftp_.setHostName(server_.HostName);
    ftp_.setPort(server_.Port);
    ftp_.setUserName(DecryptWithFixedKey(LoginCipher()));
    ftp_.setPassword(DecryptWithFixedKey(PasswordCipher()));
    ftp_.setPassive(true);
    // Each failed attempt asks Retry or Cancel, and any answer but Retry gives up. connected_
    // keeps the last result so that disconnecting knows whether there is a session.
    while (!(connected_ = ftp_.connectToServer())) {
        const int answer = ui().messageBox(state_.GetString(txt::UpdateNoConnection),
                                           mb::RetryCancel | mb::Exclamation | mb::SystemModal,
                                           state_.GetString(txt::UpdateConnectionTitle));
        if (answer != mb::Retry)
            return false;
    }
    return true;
}

void modUpdate::disconnectFromServer() {
    if (!connected_)
        return;
    connected_ = false;
    ftp_.disconnectFromServer();
}

bool modUpdate::download(const QString& target) {
    OperationsFichiers::MakePath(DownloadFolder());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    emit DownloadRunning(true);
    const bool done = ftp_.download(InstallerFile(), target);
    if (!done) {
        ui().messageBox(state_.GetString(txt::UpdateNotFound), mb::OkOnly | mb::Exclamation | mb::SystemModal,
                        state_.GetString(txt::UpdateConnectionTitle));
    }
    // Disconnects whether or not the transfer succeeded, so the scope's disconnect later does
    // nothing. The wait cursor and the DownloadRunning signal bracket the transfer on both
    // outcomes.
    disconnectFromServer();
    QGuiApplication::restoreOverrideCursor();
    emit DownloadRunning(false);
    return done;
}

void modUpdate::offerInstall(const QString& target) {
    const QString prompt = state_.GetString(txt::UpdateDownloaded) + kCrLf + DownloadFolder() + kCrLf +
                           state_.GetString(txt::UpdateInstallAsk);
    if (ui().messageBox(prompt, mb::YesNo | mb::Question | mb::SystemModal, state_.GetString(txt::UpdateTitle)) !=
        mb::Yes)
        return;
    // A downloaded file carries no right to run; the user has just asked to run this one.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner);
    QString directory;
    try {
        ShellExecuteOpen(owner_, target, QString(), directory, 1, false, state_.Shell);
    } catch (const RuntimeError&) {
        // Not raised without RaiseErrors.
    }
}

} // namespace vellumo
