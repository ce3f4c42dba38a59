/*
 * Starts a GNOME Shell session in its own PID and mount namespaces through unshare and a small sh
 * script, then drives it over the session bus with Qt D-Bus. start writes two bus configurations
 * and the script into the session folder, launches the runner with all output in shell.log, polls
 * that log for the shell's start line, and only then connects a named bus connection. It then
 * closes the overview, opens remote-desktop input and finds Xwayland on Wayland, and waits for the
 * tray when indicators are asked for. Screenshots and input all go through that named connection,
 * input through the one cached remote-desktop session. NotificationLog runs dbus-monitor into a
 * file and parses Notify calls out of that file's text each time it is asked.
 */
#include "tests/desktop/gnome_shell.h"

#include "tests/desktop/x_session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace vellumo::desktop {

namespace {

// Used twice: as the folder name checked under the system extensions folder by installed(), and as
// the argument of EnableExtension in start().
const QString ExtensionUuid = QStringLiteral("ubuntu-appindicators@ubuntu.com");

// A bus that lets everything through: the session's own, reached only by the scenario.
QByteArray busConfiguration(const char* type, const QString& socket, bool services) {
    // Only the session bus gets the standard session service folders, so services can be activated
    // on demand there; the system bus only carries what connects to it. Both listen on a socket
    // path inside the session folder, which busAddress() and the script's DBUS_SYSTEM_BUS_ADDRESS
    // repeat.
    return QByteArray("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n<type>") +
           type + "</type>\n<listen>unix:path=" + socket.toUtf8() + "</listen>\n<auth>EXTERNAL</auth>\n" +
           (services ? "<standard_session_servicedirs/>\n" : "") +
           "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow send_type=\"method_call\"/>"
           "<allow send_type=\"signal\"/><allow send_type=\"method_return\"/><allow send_type=\"error\"/>"
           "<allow receive_type=\"method_call\"/><allow receive_type=\"method_return\"/>"
           "<allow receive_type=\"error\"/><allow receive_type=\"signal\"/></policy>\n</busconfig>\n";
}

// Runs inside the namespaces: the private /tmp with the session's folder bound back into it, the
// system bus, then the shell on the session bus (dbus-run-session ends the bus when the shell ends).
const char* const SessionScript = R"(S=$1; shift
mount --bind "$S" /mnt && mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -p "$S" &&
  mount --bind /mnt "$S" && umount /mnt && mkdir -m 1777 /tmp/.X11-unix || exit 3
export HOME="$S/home" XDG_RUNTIME_DIR="$S/home/run" XDG_CONFIG_HOME="$S/home/.config"
export XDG_DATA_HOME="$S/home/.local/share" XDG_CACHE_HOME="$S/home/.cache"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$S/system_bus" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
dbus-daemon --config-file="$S/system.conf" --nofork &
exec dbus-run-session --config-file="$S/session.conf" -- "$@"
)";

// A file that cannot be opened reads as an empty string, so polling a log that does not exist yet
// simply keeps waiting instead of failing.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The connection name includes this object's address, so two sessions alive in one process get
// distinct Qt D-Bus connections.
GnomeShell::GnomeShell(const QString& folder, bool wayland, bool indicators, QSize screen)
    : folder_(folder), wayland_(wayland), indicators_(indicators), screen_(screen),
      connectionName_(QStringLiteral("vellumo-desktop-%1").arg(reinterpret_cast<quintptr>(this))) {}

GnomeShell::~GnomeShell() {
    // Drops the named connection before the bus it points to goes away with the runner.
    QDBusConnection::disconnectFromBus(connectionName_);
    if (runner_ && runner_->state() != QProcess::NotRunning) {
        // The runner's end takes its child, the namespace's first process, and with it every process
        // of the namespace. unshare ignores SIGTERM while it waits for its child: SIGKILL.
        runner_->kill();
        // Bounded: a runner that does not end within 5 s is left behind rather than blocking the
        // destructor.
        runner_->waitForFinished(5000);
    }
}

// Checks run in order and stop at the first failure, whose text goes into *missing; missing must
// therefore not be null. Xwayland is only needed on Wayland and the extension folder only with
// indicators; root comes last.
bool GnomeShell::installed(QString* missing, bool wayland, bool indicators) {
    QStringList programs = {"gnome-shell", "gjs", "dbus-daemon", "dbus-run-session", "dbus-monitor", "unshare"};
    if (wayland)
        programs << "Xwayland";
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *missing = program + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
            return false;
        }
    }
    if (indicators && !QFile::exists(QStringLiteral("/usr/share/gnome-shell/extensions/") + ExtensionUuid)) {
        *missing = QStringLiteral("the AppIndicator extension (gnome-shell-extension-appindicator) is not installed");
        return false;
    }
    if (::geteuid() != 0) {
        *missing = QStringLiteral("the GNOME session's private /tmp needs root (a mount namespace)");
        return false;
    }
    return true;
}

// Must match the listen path written into session.conf by start().
QString GnomeShell::busAddress() const {
    return QStringLiteral("unix:path=") + folder_ + QStringLiteral("/session_bus");
}

// The script sets XDG_RUNTIME_DIR to home/run of the folder, and the shell is given
// wayland-vellumo as its socket name there.
QString GnomeShell::waylandDisplay() const {
    return wayland_ ? folder_ + QStringLiteral("/home/run/wayland-vellumo") : QString();
}

// Looks the connection up by name; before start() has connected it, the returned connection is not
// connected.
QDBusConnection GnomeShell::bus() const {
    return QDBusConnection(connectionName_);
}

// Rereads the whole of shell.log on every call; start() relies on this while polling for the start
// line.
QString GnomeShell::log() const {
    return readFile(folder_ + QStringLiteral("/shell.log"));
}

bool GnomeShell::start(const QString& x11Display, QString* why) {
    QDir().mkpath(folder_ + QStringLiteral("/home/run"));
    // The runtime folder is limited to its owner, as the script makes it XDG_RUNTIME_DIR.
    QFile::setPermissions(folder_ + QStringLiteral("/home/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // True only when the file opens and every byte of the content is written.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(folder_ + QLatin1Char('/') + name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    };
    if (!write(QStringLiteral("system.conf"), busConfiguration("system", folder_ + "/system_bus", false)) ||
        !write(QStringLiteral("session.conf"), busConfiguration("session", folder_ + "/session_bus", true)) ||
        !write(QStringLiteral("session.sh"), SessionScript)) {
        *why = QStringLiteral("cannot write the session's files in ") + folder_;
        return false;
    }
    QStringList shell = {QStringLiteral("gnome-shell")};
    if (wayland_)
        shell << "--wayland"
              << "--headless"
              << "--virtual-monitor" << QStringLiteral("%1x%2").arg(screen_.width()).arg(screen_.height())
              << "--wayland-display"
              << "wayland-vellumo";
    else
        shell << "--x11"
              << "--replace";
    shell << "--sm-disable";

    // A new runner replaces any earlier one, so start() is meant to run once per object.
    runner_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Neither the platform variable nor the caller's DISPLAY is inherited by the session; DISPLAY
    // comes back only on X11, set to the given display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    if (!wayland_)
        env.insert(QStringLiteral("DISPLAY"), x11Display);
    runner_->setProcessEnvironment(env);
    runner_->setProcessChannelMode(QProcess::MergedChannels);
    // Merged output in shell.log is what log() reads and what the start-line poll watches.
    runner_->setStandardOutputFile(folder_ + QStringLiteral("/shell.log"));
    // Private propagation keeps the script's mounts out of the host; --pid with --fork makes sh
    // the namespace's first process, and --kill-child ends it with unshare. The folder becomes the
    // script's $1, and the rest of the list is the shell command that dbus-run-session finally
    // runs.
    runner_->start(QStringLiteral("unshare"),
                   QStringList{"--mount", "--propagation", "private", "--pid", "--fork", "--kill-child", "--", "sh",
                               folder_ + QStringLiteral("/session.sh"), folder_} +
                       shell);
    if (!runner_->waitForStarted(10000)) {
        *why = QStringLiteral("unshare did not start");
        return false;
    }
    const auto ended = [&] { return runner_->state() == QProcess::NotRunning; };
    // Fails on the 90 s timeout and also when the runner has ended, even if the start line reached
    // the log before it did.
    if (!waitFor([&] { return ended() || log().contains(QStringLiteral("GNOME Shell started at")); }, 90000) ||
        ended()) {
        *why = QStringLiteral("GNOME Shell did not start:\n") + log();
        return false;
    }
    QDBusConnection::connectToBus(busAddress(), connectionName_);
    QDBusConnection b = bus();
    // Either a connection that failed or a refused name is reported as an unreachable bus.
    if (!b.isConnected() || !b.registerService(QStringLiteral("org.gnome.Screenshot"))) {
        *why = QStringLiteral("the session bus %1 cannot be reached").arg(busAddress());
        return false;
    }
    // The shell starts in its overview; a person's first move is to leave it.
    QDBusMessage overview =
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    overview << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
             << QVariant::fromValue(QDBusVariant(false));
    // The reply is ignored: a shell that refuses leaves its overview open, and start() still goes
    // on.
    b.call(overview, QDBus::Block, 15000);

    // The remote-desktop session is made before the Xwayland search; remoteDesktop() caches it, so
    // later key and pointer calls reuse it.
    if (wayland_ && !remoteDesktop()) {
        *why = QStringLiteral("mutter's remote-desktop input cannot be had:\n") + log();
        return false;
    }
    if (wayland_) {
        // Xwayland, started by the shell: its display number and cookie file from its command line
        // (the cookie file lies in the session's runtime folder, which tells it from other sessions').
        const QString runtime = folder_ + QStringLiteral("/home/run/");
        // The result of the wait is not used; success is judged afterwards by whether a display
        // was found.
        waitFor(
            [&] {
                for (const QString& entry :
                     QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    QFile f(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
                    if (!f.open(QIODevice::ReadOnly))
                        continue;
                    // A command line is NUL-separated, and its trailing NUL leaves an empty last
                    // element.
                    const QList<QByteArray> args = f.readAll().split('\0');
                    // endsWith matches the program given by its full path as well as by its bare
                    // name.
                    if (args.isEmpty() || !args.first().endsWith("Xwayland"))
                        continue;
                    const int auth = args.indexOf("-auth");
                    // Only an Xwayland whose -auth file lies in this session's runtime folder
                    // counts; an -auth given as the last argument is skipped.
                    if (auth < 0 || auth + 1 >= args.size() || !args[auth + 1].startsWith(runtime.toUtf8()))
                        continue;
                    // The last argument starting with ':' wins, e.g. ":3" gives xwaylandDisplay_
                    // ":3".
                    for (const QByteArray& a : args)
                        if (a.startsWith(':'))
                            xwaylandDisplay_ = QString::fromUtf8(a);
                    xauthority_ = QString::fromUtf8(args[auth + 1]);
                    // The first matching process ends this poll; without a display argument the
                    // poll returns false and the next one starts over.
                    return !xwaylandDisplay_.isEmpty();
                }
                return false;
            },
            60000);
        if (xwaylandDisplay_.isEmpty()) {
            *why = QStringLiteral("the shell started no Xwayland:\n") + log();
            return false;
        }
    }

    if (indicators_) {
        QDBusMessage enable = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("EnableExtension"));
        enable << ExtensionUuid;
        // The reply is ignored; whether the extension came up is judged only by the watcher's
        // property below.
        b.call(enable, QDBus::Block, 15000);
        const bool up = waitFor(
            [&] {
                QDBusMessage get = QDBusMessage::createMethodCall(
                    QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
                get << QStringLiteral("org.kde.StatusNotifierWatcher")
                    << QStringLiteral("IsStatusNotifierHostRegistered");
                // Properties.Get answers with a variant, hence the unwrap through QDBusVariant
                // before toBool; an error reply or missing property keeps the wait going.
                const QDBusMessage reply = b.call(get, QDBus::Block, 5000);
                return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().first().value<QDBusVariant>().variant().toBool();
            },
            60000);
        if (!up) {
            *why = QStringLiteral("the AppIndicator extension hosts no status-notifier tray:\n") + log();
            return false;
        }
    }
    return true;
}

QImage GnomeShell::screenshot() const {
    // In the session's folder: the shell sees the rest of /tmp as its private one.
    const QString file = folder_ + QStringLiteral("/screen.png");
    // Removing the old file first keeps a shot from an earlier call from passing as this one.
    QFile::remove(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    // Two false flags, then the target file.
    call << false << false << file;
    const QDBusMessage reply = bus().call(call, QDBus::Block, 20000);
    // Success needs a normal reply whose first argument is true, and the file actually present on
    // disk.
    const bool done = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                      reply.arguments().first().toBool() && QFile::exists(file);
    if (!done)
        std::cerr << "the shell's screenshot failed: " << reply.errorName().toStdString() << " "
                  << reply.errorMessage().toStdString() << "\n";
    QImage image;
    if (done)
        image.load(file, "PNG");
    return image;
}

bool GnomeShell::remoteDesktop() {
    // Idempotent: once a session path is cached every later call returns at once.
    if (!remoteSession_.isEmpty())
        return true;
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    const QDBusMessage created =
        bus().call(QDBusMessage::createMethodCall(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service,
                                                  QStringLiteral("CreateSession")),
                   QDBus::Block, 15000);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty())
        return false;
    // CreateSession answers with the new session's object path; Start is then called on that path.
    const QString path = created.arguments().first().value<QDBusObjectPath>().path();
    const QDBusMessage started = bus().call(
        QDBusMessage::createMethodCall(service, path, service + QStringLiteral(".Session"), QStringLiteral("Start")),
        QDBus::Block, 15000);
    if (started.type() != QDBusMessage::ReplyMessage)
        return false;
    // Cached only after Start succeeded, so a failed attempt is tried again from scratch on the
    // next call.
    remoteSession_ = path;
    // Mutter makes the session's virtual keyboard after Start has answered, and a client takes the
    // first key of a new keyboard for its keymap: keys sent at once are lost. A Shift goes first.
    waitFor([] { return false; }, 1000);
    for (bool pressed : {true, false}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service + QStringLiteral(".Session"),
                                                           QStringLiteral("NotifyKeyboardKeysym"));
        // Press and release of the Shift keysym; the replies are not checked.
        call << quint32(0xffe1) << pressed;
        bus().call(call, QDBus::Block, 10000);
    }
    return true;
}

// Press then release, each needing a normal reply; a failed press sends no release. Each half is
// followed by a 30 ms pause.
bool GnomeShell::key(quint32 keysym) {
    if (!remoteDesktop())
        return false;
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    for (bool pressed : {true, false}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, remoteSession_, service + QStringLiteral(".Session"), QStringLiteral("NotifyKeyboardKeysym"));
        call << keysym << pressed;
        if (bus().call(call, QDBus::Block, 10000).type() != QDBusMessage::ReplyMessage)
            return false;
        // As a person types: a key held a moment, a moment between keys.
        waitFor([] { return false; }, 30);
    }
    return true;
}

// The C++ types in the list decide the D-Bus argument types: doubles for motion, int and bool for
// buttons. Errors are printed to stderr with the method's name.
bool GnomeShell::remoteCall(const QString& method, const QVariantList& arguments) {
    if (!remoteDesktop())
        return false;
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, remoteSession_, service + QStringLiteral(".Session"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        std::cerr << "remote desktop " << method.toStdString() << ": " << reply.errorMessage().toStdString() << "\n";
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The first move, far larger than any screen, stops at the bottom-right corner; the second moves
// by the difference. On a 1024x768 screen, at (100, 50) gives a second move of (100 - 1023, 50 -
// 767) = (-923, -717). A failed first move skips the second.
bool GnomeShell::movePointer(QPoint at) {
    // From the bottom-right corner: the top-left one is the shell's hot corner, which opens the overview.
    const bool moved = remoteCall(QStringLiteral("NotifyPointerMotionRelative"), {20000.0, 20000.0}) &&
                       remoteCall(QStringLiteral("NotifyPointerMotionRelative"),
                                  {double(at.x() - (screen_.width() - 1)), double(at.y() - (screen_.height() - 1))});
    // Pauses 100 ms whether or not the moves succeeded.
    waitFor([] { return false; }, 100);
    return moved;
}

bool GnomeShell::click(QPoint at) {
    constexpr int LeftButton = 0x110; // BTN_LEFT of linux/input-event-codes.h
    if (!movePointer(at))
        return false;
    // Press then release with 50 ms after each; the first failure ends the click.
    for (bool pressed : {true, false}) {
        if (!remoteCall(QStringLiteral("NotifyPointerButton"), {LeftButton, pressed}))
            return false;
        waitFor([] { return false; }, 50);
    }
    return true;
}

// ---- NotificationLog ------------------------------------------------------------------------------

NotificationLog::NotificationLog(const QString& busAddress, const QString& file) : file_(file) {
    // Only Notify method calls on org.freedesktop.Notifications are kept, all written to the file
    // that text() rereads. Whether the monitor started is not checked here; running() and ready()
    // report it.
    monitor_ = std::make_unique<QProcess>();
    monitor_->setProcessChannelMode(QProcess::MergedChannels);
    monitor_->setStandardOutputFile(file_);
    monitor_->start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--address"), busAddress,
                     QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'")});
    monitor_->waitForStarted(10000);
}

NotificationLog::~NotificationLog() {
    // A polite terminate first, then a kill after 5 s without an end.
    if (monitor_->state() != QProcess::NotRunning) {
        monitor_->terminate();
        if (!monitor_->waitForFinished(5000)) {
            monitor_->kill();
            monitor_->waitForFinished(5000);
        }
    }
}

bool NotificationLog::running() const {
    // A monitor still starting counts as not running.
    return monitor_->state() == QProcess::Running;
}

// True only when the marker appeared and the monitor still runs; a monitor that ends stops the
// wait early and gives false.
bool NotificationLog::ready(int timeoutMs) {
    // dbus-monitor reports its own name on the bus once it is a monitor.
    return waitFor([&] { return text().contains(QStringLiteral("NameAcquired")) || !running(); }, timeoutMs) &&
           running();
}

QString NotificationLog::text() const {
    return readFile(file_);
}

std::vector<Notification> NotificationLog::notifications() const {
    std::vector<Notification> found;
    // A message is a line at the start of a row and its indented arguments below it.
    const QStringList lines = text().split(QLatin1Char('\n'));
    // Only quoted strings on indented lines count; summaries with a newline span lines and are not
    // caught.
    const QRegularExpression stringArg(QStringLiteral("^\\s+string \"(.*)\"$"));
    // Unanchored, because the value follows the variant type on the line after the hint's key.
    const QRegularExpression byteArg(QStringLiteral("byte (\\d+)"));
    // Of Notify's arguments only the time-out is int32 (the replaces id is uint32), so the last
    // match sets timeout.
    const QRegularExpression intArg(QStringLiteral("^\\s+int32 (-?\\d+)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The shell's notification daemon hands each call on to the shell under the shell's own
        // name: only the calls to the service's name are the programs' own.
        if (!lines[i].startsWith(QStringLiteral("method call")) ||
            !lines[i].contains(QStringLiteral("member=Notify")) ||
            !lines[i].contains(QStringLiteral("destination=org.freedesktop.Notifications ")))
            continue;
        Notification n;
        QStringList strings;
        bool urgencyNext = false;
        qsizetype j = i + 1;
        // Arguments in order: app name, replaces id, icon, summary, body, actions, hints, time-out.
        for (; j < lines.size() && lines[j].startsWith(QLatin1Char(' ')); ++j) {
            const QString& line = lines[j];
            if (urgencyNext) {
                if (const auto m = byteArg.match(line); m.hasMatch())
                    n.urgency = m.captured(1).toInt();
                urgencyNext = false;
                continue;
            }
            if (const auto m = stringArg.match(line); m.hasMatch()) {
                // A key "urgency" counts only after the four leading strings, so an app name or
                // summary of that text is kept as a string.
                if (m.captured(1) == QStringLiteral("urgency") && strings.size() >= 4)
                    urgencyNext = true;
                else
                    strings << m.captured(1);
            } else if (const auto t = intArg.match(line); t.hasMatch()) {
                n.timeout = t.captured(1).toInt();
            }
        }
        // A call with fewer than four strings still yields a Notification, with empty texts.
        if (strings.size() >= 4) {
            n.appName = strings[0];
            n.summary = strings[2];
            n.body = strings[3];
        }
        found.push_back(n);
        // The outer ++i then lands on the first line after this call's arguments.
        i = j - 1;
    }
    return found;
}

} // namespace vellumo::desktop
