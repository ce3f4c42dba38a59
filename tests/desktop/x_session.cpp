/*
 * Builds and runs a private desktop for one scenario and reads and drives it from outside. Xvfb, a
 * window manager, trayer and an optional KWin bus run as child QProcess objects owned by
 * unique_ptrs; otherwise a GnomeShell object runs GNOME Shell. start() retries startOnce() up to
 * three times and tears everything down between tries. display_ and xauthority_ are set while
 * starting and then read by tool() and clientEnvironment(), so start() must succeed before any
 * reading or driving. Reading runs xwininfo, xprop, xdotool and import through tool() and parses
 * their text output; input goes through xdotool, or through the shell on Wayland.
 */
#include "tests/desktop/x_session.h"

#include "tests/desktop/gnome_shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace vellumo::desktop {

namespace {

QString screenshotFolder() {
    // The path hangs off the build-time VELLUMO_PROGRAM_DIR macro, so screenshots land in a
    // screenshots/desktop folder one level above the program's folder.
    return QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots/desktop");
}

// A number after "label" in xwininfo's output.
int field(const QString& text, const QString& label) {
    // The label is escaped so any characters in it match literally; for example, the line "
    // Width: 640" with label "Width" gives 640. A label that is absent gives 0, so a missing field
    // reads as a zero coordinate or size.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

XSession::XSession() = default;

// The shell goes first, then the tray host, window manager, KWin bus and Xvfb last, so clients end
// before the server they are connected to; start() tears down failed attempts in the same order.
XSession::~XSession() {
    shell_.reset();
    stop(trayHost_);
    stop(windowManager_);
    stop(kwinBus_);
    stop(xvfb_);
}

// A null pointer returns at once, so this can be called on members that were never started. A
// running process gets SIGTERM, up to 5 s to exit, then SIGKILL and up to 5 s more; reset() then
// deletes the QProcess.
void XSession::stop(std::unique_ptr<QProcess>& process) {
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process->processId()), SIGCONT); // one held still takes the end at once
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

void XSession::holdTrayHost(int ms) {
    if (!trayHost_ || trayHost_->state() != QProcess::Running)
        return;
    const auto pid = static_cast<pid_t>(trayHost_->processId());
    ::kill(pid, SIGSTOP);
    // The timer uses the QProcess as its context, so if stop() destroys the process object first
    // the lambda never runs; stop() then sends SIGCONT itself. The timer fires only while an event
    // loop runs, for example inside waitFor().
    QTimer::singleShot(ms, trayHost_.get(), [pid] { ::kill(pid, SIGCONT); });
}

QProcessEnvironment XSession::clientEnvironment(const QString& home) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // The test's own environment may point at the desktop it runs on. Wayland, platform, authority
    // and session variables are removed so a client can reach only this session's display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("XAUTHORITY"));
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "DESKTOP_SESSION"})
        env.remove(QString::fromLatin1(name));
    if (shell_) {
        // What a GNOME session tells the programs it starts.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), shell_->busAddress());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        env.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
        env.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), wayland() ? QStringLiteral("wayland") : QStringLiteral("x11"));
        if (wayland()) {
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), shell_->waylandDisplay());
            // The Xwayland cookie is set only on Wayland, because XAUTHORITY was removed above for
            // every other case.
            env.insert(QStringLiteral("XAUTHORITY"), xauthority_);
        }
    } else {
        // No session bus: the tray icon docks in the XEmbed tray host, and nothing reaches the desktop
        // the tests run on.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // The runtime folder is created and limited to the owner (0700), the mode the XDG
    // base-directory rules require for XDG_RUNTIME_DIR.
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

std::unique_ptr<QProcess> XSession::startClient(const QString& program, const QStringList& arguments) const {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(clientEnvironment(home_.path()));
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Both output channels go to <home>/<program>.log; for example, trayer writes trayer.log,
    // which startWindowManager() reads into its failure message.
    p->setStandardOutputFile(QDir(home_.path()).filePath(program + QStringLiteral(".log")));
    p->start(program, arguments);
    if (!p->waitForStarted(10000))
        return nullptr;
    return p;
}

bool XSession::installed(QString* missing, DesktopKind kind) {
    // *missing is written without a null check, so callers must pass a valid pointer. Checking
    // stops at the first missing program, in list order.
    const bool gnome =
        kind == DesktopKind::GnomeX11 || kind == DesktopKind::GnomeX11Tray || kind == DesktopKind::GnomeWayland;
    if (gnome && !GnomeShell::installed(missing, kind == DesktopKind::GnomeWayland, kind == DesktopKind::GnomeX11Tray))
        return false;
    QStringList programs = {"Xvfb", "xdotool", "xwininfo", "xprop", "import"};
    if (kind == DesktopKind::OpenboxTrayer)
        programs << "openbox"
                 << "trayer";
    if (kind == DesktopKind::XfwmTrayer)
        programs << "xfwm4"
                 << "trayer";
    if (kind == DesktopKind::KwinTrayer)
        programs << "kwin_x11"
                 << "dbus-daemon"
                 << "trayer";
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *missing = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(program);
            return false;
        }
    }
    return true;
}

bool XSession::start(QString* why) {
    // A server that another one started at the same moment pushed off its display, or a window
    // manager that could not reach the new server, is a bad start: the next attempt takes a new display.
    QStringList failures;
    // why must be non-null. Each failed attempt's message is kept, so the caller sees all three
    // reasons joined by newlines.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString failure;
        if (startOnce(&failure))
            return true;
        failures << failure;
        std::cerr << "desktop start, attempt " << attempt + 1 << ": " << failure.toStdString() << "\n";
        // Teardown follows the destructor's order. display_ and xauthority_ are cleared so the
        // next attempt's Xvfb picks a fresh display and tool() does not use a stale cookie.
        shell_.reset();
        xauthority_.clear();
        stop(trayHost_);
        stop(windowManager_);
        stop(kwinBus_);
        stop(xvfb_);
        display_.clear();
    }
    *why = failures.join(QStringLiteral("\n"));
    return false;
}

bool XSession::startOnce(QString* why) {
    if (!home_.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // On openbox, xfwm4 and KWin the window manager step also starts trayer. On GNOME X11 the
    // shell runs on a fresh Xvfb. On Wayland no Xvfb is started, and display_ is still empty when
    // handed to the shell.
    if (!gnome())
        return startXvfb(why) && startWindowManager(why);
    if (!wayland() && !startXvfb(why))
        return false;
    shell_ = std::make_unique<GnomeShell>(QDir(home_.path()).filePath(QStringLiteral("gnome")), wayland(),
                                          kind_ == DesktopKind::GnomeX11Tray, screenSize_);
    if (!shell_->start(display_, why))
        return false;
    if (wayland()) {
        // On Wayland the X display and cookie exist only after the shell has started Xwayland, so
        // they are read back here before any tool() call.
        display_ = shell_->xwaylandDisplay();
        xauthority_ = shell_->xauthority();
    }
    // -1 means "not reached" until xprop runs; the test is xprop's exit code, so a server that
    // answers counts even when the property is absent. Polling lasts up to 30 s.
    int reached = -1;
    waitFor(
        [&] {
            tool(QStringLiteral("xprop"), {"-root", "-len", "1", "_NET_SUPPORTING_WM_CHECK"}, &reached);
            return reached == 0;
        },
        30000);
    if (reached != 0) {
        *why = QStringLiteral("the shell's X display %1 cannot be reached").arg(display_);
        return false;
    }
    return true;
}

bool XSession::startXvfb(QString* why) {
    // Xvfb writes the display number it took to the given descriptor: a pipe read here.
    int fds[2];
    if (::pipe(fds) != 0) {
        *why = QStringLiteral("no pipe");
        return false;
    }
    xvfb_ = std::make_unique<QProcess>();
    xvfb_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int writeEnd = fds[1];
    xvfb_->setChildProcessModifier([writeEnd] {
        // The write end goes to the child as descriptor 3, not closed on exec.
        ::dup2(writeEnd, 3);
    });
    // -displayfd: the server takes the first display number whose socket no other server holds, and
    // says which; nothing is chosen here that another scenario could take meanwhile. -noreset: by
    // default the server starts afresh when its last client leaves, and refuses connections meanwhile;
    // the first check below is such a client, and the window manager that connected right after it
    // found no display now and then under load.
    QStringList arguments = {
        QStringLiteral("-displayfd"), QStringLiteral("3"),
        QStringLiteral("-noreset"),   QStringLiteral("-nolisten"),
        QStringLiteral("tcp"),        QStringLiteral("-screen"),
        QStringLiteral("0"),          QStringLiteral("%1x%2x24").arg(screenSize_.width()).arg(screenSize_.height()),
        QStringLiteral("-dpi"),       QStringLiteral("96"),
        QStringLiteral("-nocursor")};
    if (gnome())
        arguments << QStringLiteral("+extension") << QStringLiteral("GLX"); // the shell draws with OpenGL
    xvfb_->start(QStringLiteral("Xvfb"), arguments);
    ::close(fds[1]);
    const bool started = xvfb_->waitForStarted(10000);
    QByteArray number;
    if (started) {
        // Bounded read of the display number (Xvfb writes it once it listens).
        QElapsedTimer t;
        t.start();
        char c;
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        while (t.elapsed() < 30000 && !number.endsWith('\n') && xvfb_->state() == QProcess::Running) {
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n == 1)
                number.append(c);
            else if (n == 0)
                break;
            else
                QThread::msleep(10);
        }
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (!started || number.isEmpty()) {
        *why = QStringLiteral("Xvfb did not come up");
        return false;
    }
    // For example, "99\n" from Xvfb is trimmed to "99", giving display ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    int reached = -1;
    // This is one check with no retry. The server must answer and still be running, because a
    // server pushed off its display may exit just after reporting it.
    tool(QStringLiteral("xprop"), {"-root", "-len", "1", "_NET_SUPPORTING_WM_CHECK"}, &reached);
    if (reached != 0 || xvfb_->state() != QProcess::Running) {
        *why = QStringLiteral("Xvfb on %1 cannot be reached").arg(display_);
        return false;
    }
    return true;
}

bool XSession::startKwinBus(QString* why) {
    // KWin runs with a session bus in every KDE session (its settings, scripts and effects are reached
    // through it); here the bus is KWin's alone: the program under test still has none, so its tray icon
    // docks in the XEmbed tray host as on the other X desktops.
    kwinBus_ = std::make_unique<QProcess>();
    // --print-address writes the bus address as one line on standard output, and --nofork keeps
    // the daemon as this QProcess so stop() can end it.
    kwinBus_->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QByteArray address;
    if (kwinBus_->waitForStarted(10000))
        waitFor(
            [&] {
                // Output arrives in chunks. They are gathered until a newline appears or the
                // daemon ends, waiting 50 ms per step for up to 15 s.
                kwinBus_->waitForReadyRead(50);
                address += kwinBus_->readAllStandardOutput();
                return address.contains('\n') || kwinBus_->state() != QProcess::Running;
            },
            15000);
    // A daemon that failed to start or printed nothing leaves the address empty, and that alone
    // counts as failure.
    kwinBusAddress_ = QString::fromUtf8(address).trimmed();
    if (kwinBusAddress_.isEmpty()) {
        *why = QStringLiteral("no session bus for KWin");
        return false;
    }
    return true;
}

bool XSession::startWindowManager(QString* why) {
    // openbox is the default for every kind other than xfwm4 and KWin; GNOME kinds never reach
    // here.
    QString name = QStringLiteral("openbox");
    QStringList arguments;
    if (kind_ == DesktopKind::XfwmTrayer) {
        // Without its compositor: nothing on Xvfb draws with it, and the stacking is the same.
        name = QStringLiteral("xfwm4");
        arguments = {QStringLiteral("--compositor=off")};
    } else if (kind_ == DesktopKind::KwinTrayer) {
        if (!startKwinBus(why))
            return false;
        name = QStringLiteral("kwin_x11");
        // --replace lets kwin_x11 take over the screen if another manager already holds it.
        arguments = {QStringLiteral("--replace")};
    }
    windowManager_ = std::make_unique<QProcess>();
    // Built while shell_ is null, so the session bus variable is removed; only KWin gets its
    // private bus back below.
    QProcessEnvironment env = clientEnvironment(home_.path());
    if (kind_ == DesktopKind::KwinTrayer) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kwinBusAddress_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
        env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        // No OpenGL on Xvfb worth the name: KWin composites with none.
        env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("N"));
    }
    windowManager_->setProcessEnvironment(env);
    windowManager_->setProcessChannelMode(QProcess::MergedChannels);
    windowManager_->setStandardOutputFile(QDir(home_.path()).filePath(name + QStringLiteral(".log")));
    windowManager_->start(name, arguments);
    if (!windowManager_->waitForStarted(10000)) {
        *why = QStringLiteral("%1 did not start").arg(name);
        return false;
    }
    if (!waitFor(
            [this] {
                // A compliant window manager sets this root property to its check window, so
                // "window id" appearing in xprop's output means it has taken the screen.
                return tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            },
            30000)) {
        QFile log(QDir(home_.path()).filePath(name + QStringLiteral(".log")));
        log.open(QIODevice::ReadOnly);
        // What the server says now tells a server gone from one that refuses clients.
        int reached = -1;
        // Only the exit code feeds the message: 0 means the server still answers clients.
        const QByteArray info = tool(QStringLiteral("xdpyinfo"), {"-queryExtensions"}, &reached).left(200);
        *why =
            QStringLiteral("%1 did not take the screen %2 (%3; Xvfb %4, xdpyinfo %5): %6")
                .arg(name, display_,
                     windowManager_->state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
                     xvfb_->state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
                     reached == 0 ? QStringLiteral("answers") : QStringLiteral("gets no answer"),
                     QString::fromUtf8(log.readAll()));
        return false;
    }
    // The tray host now and then leaves its panel unmapped when it starts right after the window
    // manager: it is started again, a few times, before the whole desktop is.
    for (int attempt = 0; attempt < 3 && !trayHost(); ++attempt) {
        stop(trayHost_);
        // The 160×28 pixel panel is wider than the 20 pixels trayHost() requires. trayer's output
        // goes to trayer.log, which is read below on failure.
        trayHost_ = startClient(QStringLiteral("trayer"),
                                {"--edge",   "bottom",   "--align",       "right",         "--widthtype",
                                 "pixel",    "--width",  "160",           "--heighttype",  "pixel",
                                 "--height", "28",       "--SetDockType", "true",          "--SetPartialStrut",
                                 "true",     "--expand", "false",         "--transparent", "false",
                                 "--tint",   "0xc0c0c0"});
        if (trayHost_)
            waitFor([this] { return trayHost().has_value(); }, 10000);
    }
    // The report carries trayer's log and the window tree, showing whether the panel exists but is
    // unmapped or too narrow.
    if (!trayHost()) {
        QFile log(QDir(home_.path()).filePath(QStringLiteral("trayer.log")));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("trayer did not come up on %1 (%2): %3\n%4")
                   .arg(display_,
                        trayHost_ && trayHost_->state() == QProcess::Running ? QStringLiteral("running")
                                                                             : QStringLiteral("ended"),
                        QString::fromUtf8(log.readAll()), QString::fromUtf8(tree()));
        return false;
    }
    return true;
}

QByteArray XSession::tool(const QString& program, const QStringList& arguments, int* exitCode, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh environment is built from the test's own, with this session's display. The cookie is
    // added only when set, which happens only on Wayland.
    env.insert(QStringLiteral("DISPLAY"), display_);
    if (!xauthority_.isEmpty())
        env.insert(QStringLiteral("XAUTHORITY"), xauthority_);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    // A tool that is still running after timeoutMs is killed. Its partial output is discarded and
    // it reports -1, the same as a tool that never started or crashed, so callers checking for 0
    // treat all three as failure.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Only standard output is returned; standard error stays in its separate channel and is
    // dropped with p.
    return p.readAllStandardOutput();
}

std::optional<XWindow> XSession::window(quint64 id) const {
    int code = 0;
    const QString info = QString::fromUtf8(tool(QStringLiteral("xwininfo"), {"-id", QString::number(id)}, &code));
    // A window that is gone makes xwininfo fail, and that gives nullopt.
    if (code != 0 || info.isEmpty())
        return std::nullopt;
    XWindow w;
    w.id = id;
    // For example, Absolute upper-left X 100, Y 50, Width 640 and Height 480 give client
    // QRect(100, 50, 640, 480), excluding the frame.
    w.client = QRect(field(info, QStringLiteral("Absolute upper-left X")),
                     field(info, QStringLiteral("Absolute upper-left Y")), field(info, QStringLiteral("Width")),
                     field(info, QStringLiteral("Height")));
    w.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    w.overrideRedirect = info.contains(QStringLiteral("Override Redirect State: yes"));
    // Matches the quoted name in xwininfo's "Window id: 0x… "name"" line; when there is no match
    // the title stays empty.
    const auto title = QRegularExpression(QStringLiteral("Window id: \\S+ \"(.*)\"\\n")).match(info);
    if (title.hasMatch())
        w.title = title.captured(1);
    // The exit code is not read. A window without these properties keeps zero frame margins and no
    // types.
    const QString props = QString::fromUtf8(
        tool(QStringLiteral("xprop"), {"-id", QString::number(id), "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE"}));
    // For example, "_NET_WM_WINDOW_TYPE_NORMAL" adds "NORMAL". The property's own name in xprop's
    // output is not followed by an underscore, so it does not match.
    for (const auto& type : QRegularExpression(QStringLiteral("_NET_WM_WINDOW_TYPE_(\\w+)")).globalMatch(props))
        w.types << type.captured(1);
    const auto m =
        QRegularExpression(QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(props);
    if (m.hasMatch())
        w.frame = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    return w;
}

std::vector<XWindow> XSession::windowsOf(qint64 pid, const QString& titlePattern, bool popups) const {
    // --all makes xdotool require both the pid and, if given, the name to match. Its output is
    // decimal window ids, one per line.
    QStringList args = {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)};
    if (!titlePattern.isEmpty())
        args << "--name" << titlePattern;
    std::vector<XWindow> found;
    const QList<QByteArray> ids = tool(QStringLiteral("xdotool"), args).split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        // Each id costs one xwininfo and one xprop call. Override-redirect windows are kept only
        // with popups.
        if (auto w = window(id.trimmed().toULongLong()); w && w->viewable && (popups || !w->overrideRedirect))
            found.push_back(*w);
    }
    return found;
}

quint64 XSession::activeWindow() const {
    int code = 0;
    const QByteArray out = tool(QStringLiteral("xdotool"), {"getactivewindow"}, &code).trimmed();
    // A failed xdotool call, such as one made when no window is active, gives 0.
    return code == 0 ? out.toULongLong() : 0;
}

std::vector<quint64> XSession::stackingOrder() const {
    std::vector<quint64> order;
    const QString out = QString::fromLatin1(tool(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}));
    // For example, "window id # 0x600007, 0x800003" gives {0x600007, 0x800003}. Without the
    // property the list is empty.
    for (const auto& m : QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(out))
        order.push_back(m.captured(0).toULongLong(nullptr, 16));
    return order;
}

bool XSession::above(quint64 a, quint64 b) const {
    const auto order = stackingOrder();
    const auto ia = std::find(order.begin(), order.end(), a);
    const auto ib = std::find(order.begin(), order.end(), b);
    // Later in the list is higher in the stack. With order {A, B}, above(B, A) is true, and an id
    // that is not listed gives false.
    return ia != order.end() && ib != order.end() && ia > ib;
}

std::unique_ptr<QProcess> XSession::startProgram(const QString& program, const QStringList& arguments,
                                                 const QProcessEnvironment& extra) const {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = clientEnvironment(home_.path());
    // Entries in extra replace those of the client environment with the same name. Standard error
    // goes to the test's own output; standard output stays in the QProcess.
    env.insert(extra);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, arguments);
    if (!p->waitForStarted(10000))
        return nullptr;
    return p;
}

QByteArray XSession::tree() const {
    return tool(QStringLiteral("xwininfo"), {"-root", "-tree"});
}

std::optional<XWindow> XSession::trayHost() const {
    const QList<QByteArray> ids =
        tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "^trayer$"}).split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        // The width test skips windows of that class that are viewable but 20 pixels or narrower;
        // the first wider one is the panel.
        if (auto w = window(id.trimmed().toULongLong()); w && w->viewable && w->client.width() > 20)
            return w;
    }
    return std::nullopt;
}

std::vector<XWindow> XSession::trayIconsOf(qint64 pid) const {
    std::vector<XWindow> icons;
    const auto host = trayHost();
    if (!host)
        return icons;
    // popups is true because tray icons are override-redirect. An icon counts only when its whole
    // client rectangle lies inside the panel and has a non-zero size.
    for (const XWindow& w : windowsOf(pid, {}, true))
        if (host->client.contains(w.client) && w.client.width() > 0 && w.client.height() > 0)
            icons.push_back(w);
    return icons;
}

QImage XSession::grab() const {
    QImage image;
    if (wayland()) {
        // Xwayland's root shows only its own windows: the shell draws the screen.
        return shell_->screenshot();
    }
    // import writes the root window as PNG to standard output, with a 30 s limit. A failed grab
    // leaves a null QImage.
    image.loadFromData(tool(QStringLiteral("import"), {"-window", "root", "png:-"}, nullptr, 30000), "PNG");
    return image;
}

QImage XSession::grab(const XWindow& w) const {
    // The cut comes from the whole screen, so it shows whatever covers the client area at that
    // moment, such as a menu over it.
    return grab().copy(w.client);
}

void XSession::screenshot(const QString& name) const {
    QDir().mkpath(screenshotFolder());
    // A screenshot with the same name replaces the earlier one.
    grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void XSession::moveMouse(QPoint at) const {
    if (wayland()) {
        // Xwayland's pointer is the shell's: moved through the shell, for X and Wayland windows alike.
        shell_->movePointer(at);
        return;
    }
    // Without --sync: that waits for the pointer to move, forever when it is already there.
    tool(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y())});
}

void XSession::click(QPoint at, int button) const {
    // On Wayland other buttons take the X path: the shell moves the pointer, then xdotool clicks
    // through Xwayland.
    if (wayland() && button == 1) {
        shell_->click(at);
        return;
    }
    moveMouse(at);
    tool(QStringLiteral("xdotool"), {"click", QString::number(button)});
}

void XSession::doubleClick(QPoint at) const {
    moveMouse(at);
    // Two clicks of button 1, 80 ms apart. There is no Wayland branch, so on Wayland only the
    // pointer move goes through the shell.
    tool(QStringLiteral("xdotool"), {"click", "--repeat", "2", "--delay", "80", "1"});
}

namespace {
// The X keysym of a key of xdotool's name, for the keys the scenarios press on Wayland.
quint32 keysym(const QString& name) {
    static const std::pair<const char*, quint32> named[] = {
        {"Return", 0xff0d}, {"Escape", 0xff1b},    {"Tab", 0xff09}, {"Down", 0xff54},
        {"Up", 0xff52},     {"BackSpace", 0xff08}, {"space", 0x20}};
    for (const auto& [n, sym] : named)
        if (name == QLatin1String(n))
            return sym;
    // For example, "a" gives 97. Any name that is neither in the table nor a single character,
    // such as "ctrl+a", gives 0.
    return name.size() == 1 ? name.at(0).unicode() : 0;
}
} // namespace

void XSession::keys(const QStringList& names) const {
    if (wayland()) {
        for (const QString& name : names)
            shell_->key(keysym(name));
        return;
    }
    for (const QString& name : names)
        tool(QStringLiteral("xdotool"), {"key", "--delay", "40", name});
}

void XSession::type(const QString& text) const {
    if (wayland()) {
        // Latin-1 characters are their own keysyms.
        for (const QChar c : text)
            shell_->key(c.unicode());
        return;
    }
    // xdotool types the whole text in one run, with 20 ms between characters.
    tool(QStringLiteral("xdotool"), {"type", "--delay", "20", text});
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        // After the deadline the condition is checked once more, so one that turns true at the
        // last moment still counts. A slow condition, such as a tool() call, can run past
        // timeoutMs by its own duration.
        if (t.elapsed() >= timeoutMs)
            return condition();
        // Events are processed here, so queued timers such as holdTrayHost()'s SIGCONT fire. Each
        // round waits about 100–150 ms plus the condition's own time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    return true;
}

std::optional<XWindow> waitForWindow(const XSession& x, qint64 pid, const QString& titlePattern, int timeoutMs) {
    std::optional<XWindow> found;
    waitFor(
        [&] {
            const auto windows = x.windowsOf(pid, titlePattern);
            if (windows.empty())
                return false;
            // The first window in xdotool's output is taken. found stays nullopt when nothing
            // appears before the timeout.
            found = windows.front();
            return true;
        },
        timeoutMs);
    return found;
}

bool nearColour(QRgb a, QRgb b, int tolerance) {
    // Alpha is ignored. For example, 0xc0c0c0 and 0xd0c0b0 differ by at most 16 per channel, so
    // they are near at the default tolerance of 24.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace vellumo::desktop
