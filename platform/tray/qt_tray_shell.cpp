#include "platform/tray/qt_tray_shell.h"

#include "platform/runtime/windows1252.h"
#include "platform/tray/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>

#include <algorithm>

namespace vellumo {

struct QtTrayShell::Entry {
    // None when the desktop had no notification area as the icon was added.
    std::unique_ptr<QSystemTrayIcon> icon;
    Kind kind = Kind::None;
    QPointer<QMenu> menu;
    // The desktop notification of the balloon shown last.
    quint32 notificationId = 0;
    quint32 callbackMessage = 0;
    QIcon picture;
    QTimer balloonTimer;
    bool balloonShown = false;
    // The balloon to show once the current turn of the event loop is done.
    bool balloonPending = false;
    QString pendingTitle, pendingText;
    quint32 pendingInfoFlags = 0;
    int pendingTimeoutMs = 0;
    // The wait for the tray host to take the icon in, before a balloon drawn at the icon shows.
    QTimer placementTimer;
    int placementWaitedMs = 0;
};

namespace {

// A balloon that Qt draws itself points at the icon's place. The tray host takes a new icon in a
// moment after it is shown; until then the icon stands at the screen's origin, and so would the
// balloon. Where the desktop shows the balloon (a status-notifier tray: no place known) or there is
// no tray at all, there is nothing to wait for.
bool iconPlaced(const QSystemTrayIcon& icon) {
    if (!icon.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return true;
    const QRect place = icon.geometry();
    return !place.isValid() || place.topLeft() != QPoint(0, 0);
}

// The notifications this process put on the desktop that a click may still come from, newest last.
constexpr std::size_t kClickableNotifications = 64;

} // namespace

bool statusNotifierHostRegistered() {
    // Asked with a short time-out each: a session bus that does not answer must not hold start-up.
    constexpr int kTimeoutMs = 1000;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << watcher;
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, kTimeoutMs);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty() ||
        !owned.arguments().constFirst().toBool())
        return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage host = bus.call(get, QDBus::Block, kTimeoutMs);
    if (host.type() != QDBusMessage::ReplyMessage || host.arguments().isEmpty())
        return false;
    return host.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

QtTrayShell::Kind QtTrayShell::currentKind() const {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return Kind::Headless;
    // Asked together with Qt's first look, so that both settle on the same kind for the whole run: a
    // status-notifier host that comes later finds Qt on XEmbed icons.
    static const bool statusNotifier = statusNotifierHostRegistered();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return Kind::None;
    return statusNotifier ? Kind::StatusNotifier : Kind::XEmbed;
}

namespace {
bool isTray(QtTrayShell::Kind kind) {
    return kind == QtTrayShell::Kind::XEmbed || kind == QtTrayShell::Kind::StatusNotifier;
}
} // namespace

bool QtTrayShell::trayAvailable() const {
    return trayWatch_.isActive() ? trayAvailable_ : isTray(currentKind());
}

void QtTrayShell::setIconMenu(WindowHandle hWnd, quint32 uID, QMenu* menu) {
    const auto it = entries_.find(Key{hWnd, uID});
    if (it == entries_.end())
        return;
    Entry& e = *it->second;
    e.menu = menu;
    // An XEmbed icon would pop a menu of its own up on the right click, besides the owner's.
    if (e.icon && e.kind == Kind::StatusNotifier)
        e.icon->setContextMenu(menu);
}

QtTrayShell::QtTrayShell() {
    trayWatch_.setInterval(2000);
    connect(&trayWatch_, &QTimer::timeout, this, &QtTrayShell::watchTray);
}

QtTrayShell::~QtTrayShell() = default;

int QtTrayShell::balloonTimeoutMs(quint32 uTimeout) {
    return static_cast<int>(std::clamp<quint32>(uTimeout, 10000, 30000));
}

bool QtTrayShell::notifyIcon(int message, const NotifyIconData& data) {
    const Key key{data.hWnd, data.uID};
    const auto it = entries_.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != entries_.end() || !MessageWindow::isWindow(data.hWnd))
            return false;
        auto entry = std::make_unique<Entry>();
        entry->kind = currentKind();
        entry->balloonTimer.setSingleShot(true);
        entry->placementTimer.setSingleShot(true);
        entry->placementTimer.setInterval(PlacementPollMs);
        Entry& e = *entry;
        // On X11 an icon added while no tray is there waits for one (Qt embeds it as a tray host
        // comes up); elsewhere there is nothing to wait on.
        if (isTray(e.kind) || (e.kind == Kind::None && QGuiApplication::platformName() == QLatin1String("xcb")))
            e.icon = std::make_unique<QSystemTrayIcon>(this);
        const bool statusNotifier = e.kind == Kind::StatusNotifier;
        if (e.icon) {
            connect(e.icon.get(), &QSystemTrayIcon::activated, this,
                    [this, key, statusNotifier](QSystemTrayIcon::ActivationReason r) {
                        switch (r) {
                        case QSystemTrayIcon::Trigger:
                            // A status-notifier host has one click, for the icon's default action.
                            if (statusNotifier)
                                notify(key, 515), notify(key, 514);
                            else
                                notify(key, 513), notify(key, 514);
                            break;
                        case QSystemTrayIcon::DoubleClick:
                            notify(key, 515), notify(key, 514);
                            break;
                        case QSystemTrayIcon::Context:
                            notify(key, 516), notify(key, 517);
                            break;
                        case QSystemTrayIcon::MiddleClick:
                            notify(key, 519), notify(key, 520);
                            break;
                        default:
                            break;
                        }
                    });
            connect(e.icon.get(), &QSystemTrayIcon::messageClicked, this, [this, key] {
                const auto found = entries_.find(key);
                if (found == entries_.end() || !found->second->balloonShown)
                    return;
                found->second->balloonShown = false;
                found->second->balloonTimer.stop();
                notify(key, NIN_BALLOONUSERCLICK);
            });
        }
        connect(&e.placementTimer, &QTimer::timeout, this, [this, key] { showPendingBalloon(key); });
        connect(&e.balloonTimer, &QTimer::timeout, this, [this, key] {
            const auto found = entries_.find(key);
            if (found == entries_.end() || !found->second->balloonShown)
                return;
            found->second->balloonShown = false;
            notify(key, NIN_BALLOONTIMEOUT);
        });
        entries_.emplace(key, std::move(entry));
        apply(key, e, data);
        if (!trayWatch_.isActive()) {
            trayAvailable_ = isTray(e.kind);
            trayWatch_.start();
        }
        return true;
    }
    case NIM_MODIFY:
        if (it == entries_.end())
            return false;
        apply(key, *it->second, data);
        return true;
    case NIM_DELETE:
        if (it == entries_.end())
            return false;
        entries_.erase(it);
        if (entries_.empty())
            trayWatch_.stop();
        return true;
    default:
        return false;
    }
}

void QtTrayShell::apply(const Key& key, Entry& e, const NotifyIconData& data) {
    const bool extended = data.cbSize >= static_cast<quint32>(SizeV2);
    if (data.uFlags & NIF_MESSAGE)
        e.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
        e.picture = data.hIcon;
        if (e.icon) {
            e.icon->setIcon(data.hIcon);
            // Qt shows no icon without a picture; the entry stays and shows once it has one.
            e.icon->setVisible(!data.hIcon.isNull());
        }
    }
    if ((data.uFlags & NIF_TIP) && e.icon)
        e.icon->setToolTip(cp1252::decode(extended ? data.szTip.left(127) : data.szTip.left(63)));
    if (!(data.uFlags & NIF_INFO) || !extended)
        return;
    if (data.szInfo.isEmpty()) {
        // A balloon not shown yet is simply not shown.
        e.balloonPending = false;
        // The desktop cannot take back a notification it shows; the balloon ends for the owner.
        if (e.balloonShown) {
            e.balloonShown = false;
            e.balloonTimer.stop();
            notify(key, NIN_BALLOONHIDE);
        }
        return;
    }
    e.pendingTitle = cp1252::decode(data.szInfoTitle.left(63));
    e.pendingText = cp1252::decode(data.szInfo.left(255));
    e.pendingInfoFlags = data.dwInfoFlags;
    e.pendingTimeoutMs = balloonTimeoutMs(data.uTimeoutOrVersion);
    if (e.balloonPending)
        return; // already on its way, with the texts just taken
    e.balloonPending = true;
    e.placementWaitedMs = 0;
    QMetaObject::invokeMethod(
        this, [this, key] { showPendingBalloon(key); }, Qt::QueuedConnection);
}

void QtTrayShell::showPendingBalloon(const Key& key) {
    const auto it = entries_.find(key);
    if (it == entries_.end() || !it->second->balloonPending)
        return;
    Entry& e = *it->second;
    // Qt draws the balloon itself only at an XEmbed icon while the tray is there.
    const bool drawnAtIcon = e.icon && e.kind == Kind::XEmbed && trayAvailable();
    // Start-up's other steps go on meanwhile: the balloon alone waits, and not for long.
    if (drawnAtIcon && !iconPlaced(*e.icon) && e.placementWaitedMs < MaxPlacementWaitMs) {
        e.placementWaitedMs += PlacementPollMs;
        e.placementTimer.start();
        return;
    }
    e.balloonPending = false;
    if (currentKind() == Kind::Headless) {
        // Nothing is shown on this platform; the owner sees the balloon come and go as anywhere.
    } else if (drawnAtIcon) {
        showNotification(*e.icon, e.pendingTitle, e.pendingText, e.pendingInfoFlags, e.picture, e.pendingTimeoutMs);
    } else {
        DesktopNotifications& service = desktopNotifications();
        QPointer<QtTrayShell> self(this);
        service.onClosed = [self](quint32 id, quint32 reason) {
            if (self)
                self->notificationClosed(id, reason);
        };
        service.onAction = [self](quint32 id, const QString&) {
            if (self)
                self->notificationAction(id);
        };
        DesktopNotification n;
        n.summary = e.pendingTitle;
        n.body = e.pendingText;
        n.picture = e.picture;
        // Critical only for an error, which the desktop keeps until the user has seen it.
        n.urgency = (e.pendingInfoFlags & NIIF_ICON_MASK) == NIIF_ERROR ? 2 : 1;
        n.timeoutMs = e.pendingTimeoutMs;
        // A balloon takes the place of the one still shown, as on the classic shell.
        n.replacesId = e.balloonShown ? e.notificationId : 0;
        e.notificationId = service.notify(n);
        if (e.notificationId != 0) {
            notifications_.emplace_back(e.notificationId, key);
            if (notifications_.size() > kClickableNotifications)
                notifications_.erase(notifications_.begin());
        }
    }
    e.balloonShown = true;
    e.balloonTimer.start(e.pendingTimeoutMs);
    notify(key, NIN_BALLOONSHOW);
}

void QtTrayShell::showNotification(QSystemTrayIcon& icon, const QString& title, const QString& text, quint32 infoFlags,
                                   const QIcon& picture, int timeoutMs) {
    switch (infoFlags & NIIF_ICON_MASK) {
    case NIIF_INFO:
        icon.showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
        break;
    case NIIF_WARNING:
        icon.showMessage(title, text, QSystemTrayIcon::Warning, timeoutMs);
        break;
    case NIIF_ERROR:
        icon.showMessage(title, text, QSystemTrayIcon::Critical, timeoutMs);
        break;
    case NIIF_USER:
        icon.showMessage(title, text, picture, timeoutMs);
        break;
    default:
        icon.showMessage(title, text, QSystemTrayIcon::NoIcon, timeoutMs);
        break;
    }
}

void QtTrayShell::notify(const Key& key, qintptr code) {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    MessageWindow::postMessage(key.first, it->second->callbackMessage, static_cast<qintptr>(key.second), code);
}

QtTrayShell::Entry* QtTrayShell::entryOfNotification(quint32 id, Key* key) {
    for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it) {
        if (it->first != id)
            continue;
        const auto found = entries_.find(it->second);
        if (found == entries_.end())
            return nullptr;
        *key = it->second;
        return found->second.get();
    }
    return nullptr;
}

void QtTrayShell::notificationClosed(quint32 id, quint32 reason) {
    Key key;
    Entry* e = entryOfNotification(id, &key);
    if (!e || e->notificationId != id || !e->balloonShown)
        return;
    // Taken away by the desktop's time-out or by the user: the balloon's end, as the shell's own.
    if (reason != DesktopNotifications::Expired && reason != DesktopNotifications::Dismissed)
        return;
    e->balloonShown = false;
    e->balloonTimer.stop();
    notify(key, NIN_BALLOONTIMEOUT);
}

void QtTrayShell::notificationAction(quint32 id) {
    Key key;
    Entry* e = entryOfNotification(id, &key);
    if (!e)
        return;
    // A notification stays in the desktop's list after its balloon ended: a click there counts too.
    if (e->notificationId == id && e->balloonShown) {
        e->balloonShown = false;
        e->balloonTimer.stop();
    }
    notify(key, NIN_BALLOONUSERCLICK);
}

void QtTrayShell::watchTray() {
    const bool available = isTray(currentKind());
    const bool cameBack = available && !trayAvailable_;
    const bool wentAway = !available && trayAvailable_;
    trayAvailable_ = available;
    if (wentAway)
        MessageWindow::broadcastMessage(MessageWindow::registerWindowMessage(QString::fromLatin1(TrayGone)), 0, 0);
    if (!cameBack)
        return;
    // The new tray knows none of the icons: drop them and let their owners add them again.
    entries_.clear();
    MessageWindow::broadcastMessage(MessageWindow::registerWindowMessage(QString::fromLatin1(TaskbarCreated)), 0, 0);
}

} // namespace vellumo
