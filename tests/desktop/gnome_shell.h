#pragma once
// GnomeShell: GNOME Shell 43 for one scenario, as Debian 12's default desktop runs it, without a
// display of the machine: on X11 on the scenario's Xvfb (`gnome-shell --x11 --replace`), or on Wayland
// headless with a virtual monitor (`gnome-shell --wayland --headless`), which starts Xwayland beside it.
// Optionally with the AppIndicator extension (ubuntu-appindicators@ubuntu.com) enabled: the shell then
// hosts a status-notifier tray (org.kde.StatusNotifierWatcher on its session bus).
//
// The whole session runs in namespaces of its own (unshare): a PID namespace, so that ending the one
// process started here (by its id) ends the shell, its buses and every service they started; and a
// mount namespace with a private /tmp, so that Xwayland, which counts display numbers up from :0 by
// the lock files it sees in /tmp, finds a display of its own beside the other scenarios' X servers
// (their abstract sockets, shared by the network namespace, still tell it which numbers are taken).
// The session's folder is bound back into that /tmp under its own path.
//
// Two buses of its own: a system bus (a dbus-daemon with a configuration written here; without one the
// shell ends in its login-manager code) and the session bus (dbus-run-session), both on sockets in the
// session's folder, reachable from outside. The tests talk to the session bus over Qt D-Bus: the
// shell's screenshot service (callable only by an owner of a name it allows; this connection owns
// org.gnome.Screenshot), mutter's remote-desktop input on Wayland, the status-notifier watcher and the
// menus it hosts. Notifications go to the shell's own service (org.gnome.Shell.Notifications, a gjs
// program); dbus-monitor reads them off the bus (NotificationLog).
//
// Every wait is bounded. The shell's output goes to shell.log in the session's folder, shown when a
// scenario fails.

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

namespace vellumo::desktop {

class GnomeShell {
public:
    // folder: the session's own folder (its HOME, runtime folder and bus sockets below it).
    GnomeShell(const QString& folder, bool wayland, bool indicators, QSize screen);
    ~GnomeShell();
    GnomeShell(const GnomeShell&) = delete;
    GnomeShell& operator=(const GnomeShell&) = delete;

    static bool installed(QString* missing, bool wayland, bool indicators);
    // Starts the session (on X11 on the given display) and waits until the shell runs, its overview is
    // closed, Xwayland answers (Wayland) and the status-notifier tray is up (with indicators).
    bool start(const QString& x11Display, QString* why);

    bool wayland() const { return wayland_; }
    QString busAddress() const;
    // The absolute path of the Wayland socket (empty on X11).
    QString waylandDisplay() const;
    // Xwayland's display (":N") and its cookie file (Wayland only).
    QString xwaylandDisplay() const { return xwaylandDisplay_; }
    QString xauthority() const { return xauthority_; }
    QDBusConnection bus() const;

    // The whole stage as the shell draws it (a null image when the shell cannot take it).
    QImage screenshot() const;
    // One key (an X keysym) pressed and released through mutter's remote-desktop interface: it goes to
    // whatever has the keyboard focus, a Wayland client or an X one.
    bool key(quint32 keysym);
    // The pointer moved to a point of the screen (relative moves from the bottom-right corner: absolute
    // ones need a screen-cast stream), and a click of the left button there.
    bool movePointer(QPoint at);
    bool click(QPoint at);
    QString log() const;

private:
    bool remoteDesktop();
    bool remoteCall(const QString& method, const QVariantList& arguments);
    QString folder_;
    bool wayland_;
    bool indicators_;
    QSize screen_;
    QString connectionName_;
    QString xwaylandDisplay_, xauthority_;
    QString remoteSession_;
    std::unique_ptr<QProcess> runner_;
};

// One org.freedesktop.Notifications Notify call of a program seen on a session bus.
struct Notification {
    QString appName, summary, body;
    int urgency = -1; // the "urgency" hint: 0 low, 1 normal, 2 critical; -1 when not given
    int timeout = 0;
};

// dbus-monitor on a session bus, from construction on, reading the Notify calls.
class NotificationLog {
public:
    NotificationLog(const QString& busAddress, const QString& file);
    ~NotificationLog();
    bool running() const;
    // Waits until dbus-monitor has subscribed (bounded): a call made after this is seen.
    bool ready(int timeoutMs);
    std::vector<Notification> notifications() const;
    QString text() const;

private:
    QString file_;
    std::unique_ptr<QProcess> monitor_;
};

} // namespace vellumo::desktop
