#include "app/station/station.h"

#include "app/core/mod_vellumo.h"
#include "app/core/text_ids.h"
#include "app/messaging/receive_handler.h"
#include "app/station/mod_update.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "http_server/gossamer.h"
#include "operations_fichiers/operations_fichiers.h"
#include "platform/lan/curl_ftp_client.h"
#include "platform/net/running_copy_door.h"
#include "platform/net/socket_errors.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/shell/shell_start.h"
#include "tray/c_systray.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QScopeGuard>
#include <QTimer>

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");
// The waiting balloon shows the icon's own picture.
constexpr qint32 kIconOwnPicture = 4;
constexpr std::int16_t kFailureColour = 192;
} // namespace

Station::Station(modVellumo& state, QObject* parent)
    : QObject(parent), state_(state), lock_(state.DataFolder()),
      receiveHandler_(std::make_unique<ReceiveHandler>(state.Settings, *this)),
      ChilkatFtp21(std::make_unique<CurlFtpClient>()),
      update_(std::make_unique<modUpdate>(state, *ChilkatFtp21, this)) {}

Station::~Station() {
    // The server goes first: no request reaches the handler or the store while they go.
    Gossamer1.reset();
    received_.reset();
}

QIcon Station::ProgramIcon(const QString& programFolder) {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        const QString file = QDir(programFolder).filePath(QStringLiteral("System/Vellumo%1.png").arg(size));
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

// ---- start-up -------------------------------------------------------------------------------------

bool Station::Start() {
    // The single copy: one per data folder; a second start asks this one for its window.
    if (!takeLock())
        return false;
    door_ = std::make_unique<RunningCopyDoor>();
    if (door_->open(state_.DataFolder())) {
        connect(door_.get(), &RunningCopyDoor::ShowRequested, this, [this](const QByteArray& token) {
            if (view_)
                view_->ShowRequested(token);
        });
    } else {
        ui().logEvent(EventLogType::Warning, kTitle,
                      QStringLiteral("A second start cannot reach this copy: ") + door_->failure());
        door_.reset();
    }

    // The settings: the language, read only when a language file is there (the language menu then
    // lists it), and its string table; Port (with its registry copy), Key and the five flags.
    AppSettings& settings = state_.Settings;
    const bool hasLanguages = !state_.Localisation.Languages().isEmpty();
    settings.LoadAtStartUp(hasLanguages, state_.RegistryService);
    if (hasLanguages && !settings.CurrentLanguage.isEmpty())
        state_.Localisation.LoadStrings(settings.CurrentLanguage);

    // The message store.
    QString storeFailure;
    try {
        openMessageDatabase();
    } catch (const RuntimeError& e) {
        storeFailure = e.description();
    }

    // The station's own name, FROM of what it sends.
    settings.LocalStationName = QHostInfo::localHostName();

    // Listening: the HTTP server on the port.
    startServer();

    // The tray: the icon and its waiting balloon.
    createSystray();

    // The failures the station would otherwise keep to itself: the program keeps running in the tray.
    if (!storeFailure.isEmpty()) {
        ui().logEvent(EventLogType::Error, kTitle, QStringLiteral("Message database: ") + storeFailure);
        storeReport_ = state_.GetString(txt::StoreUnreachableAt) + storeFailure;
        startReports_ << storeReport_;
    }
    if (Gossamer1->ConnectedToPort) {
        announceListening();
    } else {
        const QString text = PortFailureText(state_.Localisation, Gossamer1->Port, Gossamer1->BindError);
        ui().logEvent(EventLogType::Error, kTitle, text);
        startReports_ << text;
    }
    return true;
}

// Only a lock held by another copy means that one runs; a lock file that cannot be taken at all is a
// failure the user must see.
bool Station::takeLock() {
    switch (lock_.tryAcquire()) {
    case InstanceLock::Result::Acquired:
        return true;
    case InstanceLock::Result::HeldByAnother:
        return false;
    case InstanceLock::Result::Failed:
        break;
    }
    startFailure_ = lock_.path() + QStringLiteral(": ") + lock_.failure();
    // The settings are not read yet, but the user who must read this box reads it in the language the
    // settings file names, when there is a language file to give it.
    if (!state_.Localisation.Languages().isEmpty()) {
        const QString language = OperationsFichiers::IniRead(QStringLiteral("Vellumo"), QStringLiteral("Language"),
                                                             QStringLiteral("English"), state_.Settings.SettingsFile());
        if (!language.isEmpty())
            state_.Localisation.LoadStrings(language);
    }
    ui().messageBox(state_.GetString(txt::LockFailed).arg(lock_.path(), lock_.failure()), mb::Critical | mb::OkOnly,
                    kTitle);
    return false;
}

QString Station::PortFailureText(const modLocalisation& texts, std::int32_t port, std::int32_t bindError) {
    QString text;
    switch (bindError) {
    case sockerr::AddressInUse:
        text = texts.GetString(txt::PortInUse);
        break;
    case sockerr::AccessDenied:
        text = texts.GetString(txt::PortRefused);
        break;
    case sockerr::AddressNotAvailable:
        text = texts.GetString(txt::PortAddressMissing);
        break;
    default:
        text = texts.GetString(txt::PortFailed);
        break;
    }
    return text.replace(QStringLiteral("%1"), QString::number(port))
        .replace(QStringLiteral("%2"), QString::number(bindError));
}

std::int32_t Station::listeningPort() const {
    return Gossamer1 ? Gossamer1->Port : state_.Settings.Port;
}

QString Station::ListeningNotice(std::int32_t port, const QString& dataFolder) {
    return QStringLiteral("vellumo: listening on port %1; messages are kept in %2")
        .arg(port)
        .arg(QDir::toNativeSeparators(dataFolder));
}

void Station::announceListening() {
    if (announced_)
        return;
    announced_ = true;
    if (listeningNotice_)
        listeningNotice_(ListeningNotice(Gossamer1->Port, state_.DataFolder()));
}

void Station::openMessageDatabase() {
    received_ =
        std::make_unique<ReceivedMessages>(MessageStore::openMessages(state_.DataFolder(), state_.ProgramFolder()));
}

void Station::startServer() {
    Gossamer1 = std::make_unique<Gossamer>();
    Gossamer1->setHost(this);
    Gossamer1->Port = state_.Settings.Port;
    try {
        Gossamer1->StartListening();
    } catch (const RuntimeError& e) {
        ui().logEvent(EventLogType::Error, kTitle, e.description());
    }
}

void Station::createSystray() {
    f_cSystray = std::make_unique<cSystray>();
    connect(f_cSystray.get(), &cSystray::MouseDblClick, this, [this](qint16& Button) {
        if (view_)
            view_->f_cSystray_MouseDblClick(Button);
    });
    connect(f_cSystray.get(), &cSystray::MouseUp, this, [this](qint16& Button) {
        if (Button == 2 && f_cSystray)
            f_cSystray->BeforePopup();
        if (view_)
            view_->f_cSystray_MouseUp(Button);
    });
    connect(f_cSystray.get(), &cSystray::BalloonClick, this, [this] {
        if (view_)
            view_->f_cSystray_BalloonClick();
    });
    connect(f_cSystray.get(), &cSystray::TrayGone, this, [this] {
        if (view_)
            view_->TrayGone();
    });
    const QString waiting = state_.GetString(txt::Waiting);
    const bool balloons = f_cSystray->IsBalloonCapable();
    if (balloons) {
        f_cSystray->setBalloonIcon(kIconOwnPicture);
        f_cSystray->setBalloonText(waiting);
        f_cSystray->setBalloonTitle(kTitle);
    }
    // The icon of the main window's picture (32 by 32).
    f_cSystray->SysTrayIconFromHandle(QIcon(ProgramIcon(state_.ProgramFolder()).pixmap(32, 32)));
    f_cSystray->setSysTrayToolTip(kTitle);
    f_cSystray->SysTrayShow(true);
    if (balloons)
        f_cSystray->BalloonShow(true, BalloonTimeoutMs, false);
}

// ---- the tray -------------------------------------------------------------------------------------

void Station::ShowSystrayMessage(const QString& Message, const QString& Title, int TTicon) {
    const QString Titre = Title.isEmpty() ? kTitle : Title;
    if (!f_cSystray || !f_cSystray->IsBalloonCapable())
        return;
    f_cSystray->setBalloonIcon(TTicon);
    f_cSystray->setBalloonText(Message);
    f_cSystray->setBalloonTitle(Titre);
    f_cSystray->BalloonShow(true, BalloonTimeoutMs, false);
}

void Station::setTrayMenu(QMenu* menu) {
    if (f_cSystray)
        f_cSystray->SetMenu(menu);
}

void Station::RemoveTrayIcon() {
    if (!f_cSystray)
        return;
    f_cSystray->SysTrayShow(false);
    ui().doEvents();
    f_cSystray.reset();
}

bool Station::TrayIconVisible() const {
    return f_cSystray && f_cSystray->TrayAvailable();
}

// ---- quitting -------------------------------------------------------------------------------------

void Station::ReleaseLock() {
    // The door goes with the lock: a copy started now takes both.
    door_.reset();
    lock_.release();
}

void Station::StartLauncherForRestart() {
    QString directory;
    try {
        ShellExecuteOpen(this, state_.ProgramFile(QStringLiteral("kippler")), QStringLiteral("/t"), directory, 1, false,
                         state_.Shell);
    } catch (const RuntimeError&) {
        // Not raised without RaiseErrors; the program ends without restart.
    }
}

// ---- the HTTP server's host side ------------------------------------------------------------------

void Station::HeadComplete(const QString& Method, const QString& URI, const HeaderCollection& ReqHeaders,
                           const QString& RemoteIP, HeadReply& Reply, std::int16_t ClientIndex) {
    receiveHandler_->HeadComplete(Method, URI, ReqHeaders, RemoteIP, Reply, ClientIndex);
}

void Station::DynamicRequest(QString& Method, QString& URI, QByteArray& Params, HeaderCollection& ReqHeaders,
                             std::int16_t& RespStatus, QString& RespStatusText, QString& RespMIME,
                             QString& RespExtraHeaders, QByteArray& RespBody, std::int16_t& ClientIndex) {
    receiveHandler_->DynamicRequest(Method, URI, Params, ReqHeaders, RespStatus, RespStatusText, RespMIME,
                                    RespExtraHeaders, RespBody, ClientIndex);
}

void Station::ListenerFailed(std::int32_t Number, const QString& Description) {
    ui().logEvent(EventLogType::Error, kTitle,
                  QStringLiteral("The server stopped listening on port %1 (%2 %3); it tries again.")
                      .arg(Gossamer1 ? Gossamer1->Port : state_.Settings.Port)
                      .arg(Number)
                      .arg(Description));
    if (view_)
        view_->StatusBar1_SimpleText(state_.GetString(txt::ListenerInterrupted).arg(Description), kFailureColour, true);
}

void Station::ListenerRestored() {
    ui().logEvent(
        EventLogType::Information, kTitle,
        QStringLiteral("The server listens on port %1 again.").arg(Gossamer1 ? Gossamer1->Port : state_.Settings.Port));
    announceListening();
    if (!view_)
        return;
    // Listening again is no waiting for messages while every one of them would be refused for want of
    // the store: the status line keeps saying why.
    if (!received_ && !storeReport_.isEmpty())
        view_->StatusBar1_SimpleText(storeReport_, kFailureColour, false);
    else
        view_->StatusBar1_SimpleText(state_.GetString(txt::Waiting), 0, false);
}

// ---- a peer's message -----------------------------------------------------------------------------

void Station::StoreReceived(const PeerMessage& message, const QDateTime& receiptDate) {
    if (!received_)
        throw RuntimeError(3051, QStringLiteral("DAO.Recordset"), QStringLiteral("The message database is not open"));
    // The moves below reposition the viewer; it only marks the row to be shown after the reply.
    storingReceived_ = true;
    const auto storing = qScopeGuard([this] { storingReceived_ = false; });
    Received row;
    row.FROM = message.FROM;
    row.TO = message.TO;
    row.OnDate = message.OnDate;
    row.ReceiptDate = receiptDate;
    row.Text = message.Text;
    row.RTF = message.RTF;
    received_->add(row);
    if (view_)
        view_->ReceivedRowStored();
    received_->moveLast();
}

// The server writes a reply once the request's handler has returned, so a show run from a timer runs
// after that write. It runs a frame after it is asked for (and several asked for within that frame,
// once): the display keeps up with what a person can see, and a peer sending message after message
// does not find its next request waiting behind a show that runs each time its reply has left.
void Station::ShowAfterReceipt() {
    if (receiptShowScheduled_)
        return;
    receiptShowScheduled_ = true;
    QTimer::singleShot(ShowAfterMs, this, [this] {
        receiptShowScheduled_ = false;
        if (view_)
            view_->ShowReceived();
    });
}

} // namespace vellumo
