// The program on the desktop most people run: GNOME Shell (Debian 12's default), on X11 and on
// Wayland, without a notification area (the shell as it comes) and with the status-notifier tray of
// the AppIndicator extension; and the window manager's close and the options' "always on top" on
// openbox as well. Each scenario has a session of its own (see GnomeShell); what the program shows is
// read through X (the scenario's Xvfb, or the Xwayland the shell runs), through the session bus (the
// tray's item and menu, the notifications) and, on Wayland, from the shell's screenshots.
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/gnome_shell.h"
#include "tests/support/tcp_test_client.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>

namespace vellumo::desktop {
namespace {

const QRegularExpression WaitingText(QStringLiteral("^(Waiting for messages|En attente de message)"));

const char* kindName(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::OpenboxTrayer:
        return "OpenboxTrayer";
    case DesktopKind::XfwmTrayer:
        return "XfwmTrayer";
    case DesktopKind::KwinTrayer:
        return "KwinTrayer";
    case DesktopKind::GnomeX11:
        return "GnomeX11";
    case DesktopKind::GnomeX11Tray:
        return "GnomeX11Tray";
    case DesktopKind::GnomeWayland:
        return "GnomeWayland";
    }
    return "?";
}

// The scenarios run on each desktop of a table row.
class OnDesktop : public DesktopFixture, public ::testing::WithParamInterface<DesktopKind> {
protected:
    DesktopKind desktop() const override { return GetParam(); }

    // A call on the session's bus through gdbus; its output, empty on failure (lastError_ then says why).
    QString busCall(const QString& service, const QString& path, const QString& method, const QStringList& arguments) {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), QStringList{"call", "--address", x.shell()->busAddress(), "--dest",
                                                         service, "--object-path", path, "--method", method} +
                                                 arguments);
        if (!gdbus.waitForFinished(15000)) {
            gdbus.kill();
            gdbus.waitForFinished(5000);
            lastError_ = method + QStringLiteral(": no answer");
            return {};
        }
        if (gdbus.exitStatus() != QProcess::NormalExit || gdbus.exitCode() != 0) {
            lastError_ = method + QStringLiteral(": ") + QString::fromUtf8(gdbus.readAllStandardError());
            return {};
        }
        return QString::fromUtf8(gdbus.readAllStandardOutput());
    }
    QString lastError_;

    // The main window of the station: on GNOME without a tray it is on the screen from the start; with
    // a tray it is brought up as a person does (the XEmbed icon's double click, the status notifier's
    // activation).
    XWindow mainWindow(Station& s) {
        if (!x.gnome())
            return openMain(s);
        return expectWindow(s, title::Main, 60000);
    }
};

std::string rowName(const ::testing::TestParamInfo<DesktopKind>& info) {
    return kindName(info.param);
}

} // namespace

void PrintTo(DesktopKind kind, std::ostream* os) {
    *os << kindName(kind);
}

namespace {

// ---- no notification area -----------------------------------------------------------------------

// GNOME as it comes has no notification area: the main window is on the screen from the start, not
// minimised; minimised by the user and the program started again (from the applications menu), the
// running copy's window comes back with the focus and the second process ends at once, saying why on
// its error output.
using ReachableWithoutATray = OnDesktop;
TEST_P(ReachableWithoutATray, TheWindowIsShownAtStartAndASecondStartBringsItUp) {
    Station& a = startStation(0);
    ASSERT_FALSE(HasFailure());
    XWindow main = expectWindow(a, title::Main, 60000);
    ASSERT_NE(main.id, 0u) << "the program listens, but shows nothing on a desktop without a notification area";
    shot(QStringLiteral("1-at-start"));
    EXPECT_TRUE(onScreen(main, x.screenSize()));
    EXPECT_FALSE(windowStates(main).contains(QStringLiteral("HIDDEN")));

    // Minimised as the user does it (mutter keeps a minimised window mapped, in the hidden state).
    const auto hidden = [&] {
        const auto now = x.window(main.id);
        return !now || !now->viewable || windowStates(main).contains(QStringLiteral("HIDDEN"));
    };
    x.tool(QStringLiteral("xdotool"), {"windowminimize", QString::number(main.id)});
    ASSERT_TRUE(waitFor(hidden, 20000)) << "the window could not be minimised";
    const qint64 first = a.pid();
    QByteArray said;
    EXPECT_EQ(a.startAgain(&said), 0);
    const QStringList lines = QString::fromLocal8Bit(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1) << "the second start says: \"" << said.toStdString() << "\"";
    EXPECT_EQ(a.pid(), first) << "the running copy ended";
    EXPECT_TRUE(waitFor([&] { return !hidden(); }, 30000)) << "the second start left the window minimised";
    main = expectWindow(a, title::Main, 30000);
    shot(QStringLiteral("2-second-start"));
    EXPECT_TRUE(onScreen(main, x.screenSize()));
    EXPECT_TRUE(active(main));
}

INSTANTIATE_TEST_SUITE_P(Gnome, ReachableWithoutATray,
                         ::testing::Values(DesktopKind::GnomeX11, DesktopKind::GnomeWayland), rowName);

// ---- notifications --------------------------------------------------------------------------------

// Without a tray able to show them, the balloons go to the desktop's notification service, one per
// balloon, at the urgency of what they say: the waiting balloon of start-up and a send's "received
// the message" as information (normal); a port another program holds, which leaves the station deaf,
// as a failure that stays (critical).
struct NotificationCase {
    const char* name;
    bool portTaken; // another program holds the station's port before it starts
    bool send;      // the user sends a message that arrives (to the station itself, "localhost")
    int urgency;
};
void PrintTo(const NotificationCase& c, std::ostream* os) {
    *os << c.name;
}

class NotificationsWithoutATray : public DesktopFixture, public ::testing::WithParamInterface<NotificationCase> {
protected:
    DesktopKind desktop() const override { return DesktopKind::GnomeX11; }
};

std::string describe(const std::vector<Notification>& all) {
    std::string text;
    for (const Notification& n : all)
        text += "  \"" + n.summary.toStdString() + "\": \"" + n.body.toStdString() + "\", urgency " +
                std::to_string(n.urgency) + "\n";
    return text.empty() ? "  none\n" : text;
}

TEST_P(NotificationsWithoutATray, OneNotificationPerBalloonAtItsUrgency) {
    QTemporaryDir dir;
    NotificationLog log(x.shell()->busAddress(), dir.filePath(QStringLiteral("monitor.txt")));
    ASSERT_TRUE(log.ready(20000)) << "dbus-monitor did not start: " << log.text().toStdString();
    Station& a = addStation(0);
    QTcpServer holder; // another program on the station's port, on every address as the program listens
    if (GetParam().portTaken) {
        ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, static_cast<quint16>(a.port())));
        a.setReadiness(Station::Ready::Running);
    }
    start(a);
    ASSERT_FALSE(HasFailure());

    if (GetParam().send) {
        const XWindow main = expectWindow(a, title::Main, 60000);
        ASSERT_NE(main.id, 0u);
        clickToolbar(main, toolbar::Main, MainToolbar::New);
        const XWindow compose = expectFocusedWindow(a, title::Compose);
        clickIn(compose, compose::RecipientsLine);
        x.type(QStringLiteral("localhost;"));
        writeAndSend(a, compose, QStringLiteral("Pour moi"));
    }
    const QString port = QString::number(a.port());
    const QRegularExpression received(QStringLiteral("(received the message|re.u le message)"));
    const auto balloon = [&](const Notification& n) {
        if (GetParam().send)
            return received.match(n.body).hasMatch();
        return GetParam().portTaken ? n.body.contains(port) : WaitingText.match(n.body).hasMatch();
    };
    const auto seen = [&] {
        const auto all = log.notifications();
        return std::count_if(all.begin(), all.end(), balloon);
    };
    EXPECT_TRUE(waitFor([&] { return seen() > 0; }, 30000)) << "notifications seen:\n" << describe(log.notifications());
    // A balloon shown twice would be in by now.
    waitFor([] { return false; }, 2000);
    shot(QStringLiteral("1-notification"));
    EXPECT_EQ(seen(), 1) << "notifications seen:\n" << describe(log.notifications());
    for (const Notification& n : log.notifications()) {
        if (balloon(n)) {
            EXPECT_EQ(n.urgency, GetParam().urgency) << "\"" << n.body.toStdString() << "\"";
        }
    }
}

// Information goes as normal (1); a station that cannot receive must stay said: critical (2).
const NotificationCase kNotificationCases[] = {
    {"Waiting", false, false, 1}, {"Received", false, true, 1}, {"PortInUse", true, false, 2}};
INSTANTIATE_TEST_SUITE_P(GnomeX11, NotificationsWithoutATray, ::testing::ValuesIn(kNotificationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the status-notifier tray ---------------------------------------------------------------------

// GNOME with the AppIndicator extension hosts status-notifier items (KDE Plasma's protocol): the
// program's item, found through the watcher, shows the main window on activation (the host's single
// click); its exported menu is the tray menu (show, options, quit); its quit asks the quit question,
// and No keeps the station running. The waiting balloon goes to the notification service as
// information.
class StatusNotifierTray : public OnDesktop {
protected:
    struct Item {
        QString service, path;
    };
    // The program's item as the watcher lists it (the only one on the session's bus).
    std::optional<Item> item() {
        const QString out =
            busCall(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                    QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    {QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems")});
        const auto m = QRegularExpression(QStringLiteral("'([^']+)'")).match(out);
        if (!m.hasMatch())
            return std::nullopt;
        // "service", "service/path" or, as the AppIndicator extension keeps them, "service@/path".
        const QString entry = m.captured(1);
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return Item{entry, QStringLiteral("/StatusNotifierItem")};
        QString service = entry.left(slash);
        if (service.endsWith(QLatin1Char('@')))
            service.chop(1);
        return Item{service, entry.mid(slash)};
    }
    // The menu's items with a label, in order: (id, label without its mnemonic marks).
    std::vector<std::pair<int, QString>> menuItems(const Item& it, QString* raw) {
        const QString menu = busCall(it.service, it.path, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                     {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
        const auto path = QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(menu);
        std::vector<std::pair<int, QString>> items;
        *raw = menu;
        if (!path.hasMatch())
            return items;
        menuPath_ = path.captured(1);
        busCall(it.service, menuPath_, QStringLiteral("com.canonical.dbusmenu.AboutToShow"), {QStringLiteral("0")});
        const QString layout = busCall(it.service, menuPath_, QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                                       {QStringLiteral("0"), QStringLiteral("int32 -1"), QStringLiteral("[]")});
        *raw = layout;
        const QRegularExpression entry(QStringLiteral("\\((\\d+), \\{([^}]*)\\}"));
        const QRegularExpression label(QStringLiteral("'label': <'([^']*)'>"));
        for (const auto& m : entry.globalMatch(layout)) {
            const auto l = label.match(m.captured(2));
            if (l.hasMatch() && !m.captured(2).contains(QStringLiteral("'visible': <false>")))
                items.emplace_back(m.captured(1).toInt(),
                                   l.captured(1).remove(QLatin1Char('_')).remove(QLatin1Char('&')));
        }
        return items;
    }
    QString menuPath_;
};

TEST_P(StatusNotifierTray, ActivationShowsTheWindowAndTheMenuIsTheTrayMenu) {
    QTemporaryDir dir;
    NotificationLog log(x.shell()->busAddress(), dir.filePath(QStringLiteral("monitor.txt")));
    ASSERT_TRUE(log.ready(20000)) << "dbus-monitor did not start: " << log.text().toStdString();
    Station& a = startStation(0);
    ASSERT_FALSE(HasFailure());
    std::optional<Item> it;
    ASSERT_TRUE(waitFor(
        [&] {
            it = item();
            return it.has_value();
        },
        60000))
        << "the program registered no status-notifier item";
    shot(QStringLiteral("1-item"));

    const auto waitingBalloons = [&] {
        std::vector<Notification> found;
        for (const Notification& n : log.notifications())
            if (WaitingText.match(n.body).hasMatch())
                found.push_back(n);
        return found;
    };
    EXPECT_TRUE(waitFor([&] { return !waitingBalloons().empty(); }, 30000))
        << "no waiting balloon; notifications seen:\n"
        << describe(log.notifications());
    // A balloon shown twice would be in by now.
    waitFor([] { return false; }, 2000);
    const auto waiting = waitingBalloons();
    EXPECT_EQ(waiting.size(), 1u) << "notifications seen:\n" << describe(log.notifications());
    for (const Notification& n : waiting)
        EXPECT_EQ(n.urgency, 1) << "the waiting balloon is information, shown as a banner, not filed";

    busCall(it->service, it->path, QStringLiteral("org.kde.StatusNotifierItem.Activate"),
            {QStringLiteral("0"), QStringLiteral("0")});
    XWindow main = expectWindow(a, title::Main, 30000);
    EXPECT_NE(main.id, 0u) << "the activation of the item " << it->service.toStdString() << it->path.toStdString()
                           << " did not show the main window";
    shot(QStringLiteral("2-activated"));
    EXPECT_TRUE(onScreen(main, x.screenSize()));

    QString raw;
    const auto items = menuItems(*it, &raw);
    QStringList labels;
    for (const auto& [id, label] : items)
        labels << label;
    ASSERT_EQ(labels.size(), 3) << "the exported menu: " << raw.toStdString() << lastError_.toStdString();
    EXPECT_TRUE(labels[0].contains(QRegularExpression(QStringLiteral("^(Show Vellumo|Afficher Vellumo)$"))))
        << labels[0].toStdString();
    EXPECT_EQ(labels[1], QStringLiteral("Options"));
    EXPECT_TRUE(labels[2].contains(QRegularExpression(QStringLiteral("^(Quit|Quitter)$")))) << labels[2].toStdString();

    busCall(it->service, menuPath_, QStringLiteral("com.canonical.dbusmenu.Event"),
            {QString::number(items[2].first), QStringLiteral("clicked"), QStringLiteral("<0>"), QStringLiteral("0")});
    answerBox(a, title::QuitQuestion, {QStringLiteral("Escape")}, QStringLiteral("3-quit-question"));
    waitFor([] { return false; }, 1000);
    EXPECT_NE(a.pid(), 0) << "No ended the program";
    EXPECT_TRUE(test::TcpTestClient(a.port()).connected()) << "the station no longer answers";
}

INSTANTIATE_TEST_SUITE_P(Gnome, StatusNotifierTray, ::testing::Values(DesktopKind::GnomeX11Tray), rowName);

// ---- a message while the user types elsewhere -----------------------------------------------------

// The user types in another application when a message arrives: every key goes on into that
// application, and the message is in front of it. On X11 the stacking order says what is in front; on
// Wayland the other application is a Wayland client, which X does not see, and the shell's screenshot
// shows whether the message covers it.
using TypingElsewhere = OnDesktop;
TEST_P(TypingElsewhere, AMessageComesInFrontAndEveryKeyStaysWhereItWasTyped) {
    // Not kept on top: only the message's arrival brings the window in front.
    Station& a = startStation(0, QStringLiteral("[Vellumo]\r\nIsAlwaysOnTop=0"));
    ASSERT_FALSE(HasFailure());
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("typed.txt"));
    XWindow other;
    std::unique_ptr<QProcess> probe = startTypingProbe(typed, &other, /*cover=*/true);
    ASSERT_FALSE(HasFailure());
    x.type(QStringLiteral("abc"));
    ASSERT_TRUE(waitFor([&] { return readText(typed) == QStringLiteral("abc"); }, 15000))
        << "the other application does not get the keys: \"" << readText(typed).toStdString() << "\"";

    // Where the program's window is already up (a desktop without a tray shows it from the start), the
    // application in use lies over it: what the message does is what brings it in front.
    if (const auto before = x.windowsOf(a.pid(), title::Main); !before.empty()) {
        if (x.wayland())
            EXPECT_GT(magentaIn(before.front().client), 0.3) << "the application in use is not in front at first";
        else
            EXPECT_TRUE(waitFor([&] { return x.above(other.id, before.front().id); }, 10000))
                << "the application in use is not in front at first";
    }
    ASSERT_TRUE(postMessage(a, QStringLiteral("collegue"), QStringLiteral("Un message pendant la frappe")));
    x.type(QStringLiteral("def"));
    const XWindow popup = expectWindow(a, title::Main, 30000);
    x.type(QStringLiteral("ghi"));
    shot(QStringLiteral("1-message-arrived"));
    EXPECT_TRUE(waitFor([&] { return readText(typed) == QStringLiteral("abcdefghi"); }, 15000))
        << "keys went elsewhere: the other application has \"" << readText(typed).toStdString() << "\"";
    if (x.wayland()) {
        EXPECT_TRUE(waitFor([&] { return magentaIn(popup.client) < 0.05; }, 15000))
            << "the message is not in front of the application in use";
    } else {
        EXPECT_TRUE(waitFor([&] { return x.above(popup.id, other.id); }, 15000))
            << "the message is not above the application in use";
        EXPECT_EQ(x.activeWindow(), other.id) << "the message took the focus";
    }
}

INSTANTIATE_TEST_SUITE_P(Gnome, TypingElsewhere, ::testing::Values(DesktopKind::GnomeX11, DesktopKind::GnomeWayland),
                         rowName);

// ---- the window manager's close -------------------------------------------------------------------

// The close button of the title bar (the window manager's close) asks the quit question as Quit does;
// No keeps the station running and receiving.
using WindowClose = OnDesktop;
TEST_P(WindowClose, AsksFirstAndNoKeepsTheStationRunning) {
    Station& a = startStation(0);
    ASSERT_FALSE(HasFailure());
    const XWindow main = mainWindow(a);
    ASSERT_NE(main.id, 0u);
    closeWindow(main);
    answerBox(a, title::QuitQuestion, {QStringLiteral("Escape")}, QStringLiteral("1-quit-question"));
    waitFor([] { return false; }, 1000);
    EXPECT_NE(a.pid(), 0) << "the close ended the program without a word";
    EXPECT_TRUE(postMessage(a, QStringLiteral("collegue"), QStringLiteral("Encore la"))) << "the station is deaf";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowClose, ::testing::Values(DesktopKind::OpenboxTrayer, DesktopKind::GnomeX11),
                         rowName);

// ---- always on top, turned off ----------------------------------------------------------------------

// The options' "always on top" turned off takes effect at once: the main window no longer stays
// above the others (the window manager's "above" state goes).
using AlwaysOnTopOff = OnDesktop;
TEST_P(AlwaysOnTopOff, TakesEffectAtOnce) {
    Station& a = startStation(0, QStringLiteral("[Vellumo]\r\nIsAlwaysOnTop=1"));
    ASSERT_FALSE(HasFailure());
    const XWindow main = mainWindow(a);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(waitFor([&] { return windowStates(main).contains(QStringLiteral("ABOVE")); }, 10000))
        << "IsAlwaysOnTop=1 leaves the window without the above state";
    clickToolbar(main, toolbar::Main, MainToolbar::Options);
    const XWindow options = expectFocusedWindow(a, title::Options);
    // The first row of the options tab is "always on top": from the tab bar, Tab reaches its checked
    // button ("Oui") and Right checks "Non"; OK takes it.
    x.keys({QStringLiteral("Tab"), QStringLiteral("Right")});
    shot(QStringLiteral("1-options"));
    const auto buttons = bottomButtons(options);
    ASSERT_EQ(buttons.size(), 3u) << "OK, Annuler, Appliquer";
    x.click(buttons[0].center());
    ASSERT_TRUE(waitGone(a, title::Options));
    QFile ini(a.folder().file(QStringLiteral("Vellumo.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ini.readAll().contains("IsAlwaysOnTop=0")) << "the options did not take the change";
    shot(QStringLiteral("2-after-ok"));
    EXPECT_TRUE(waitFor([&] { return !windowStates(main).contains(QStringLiteral("ABOVE")); }, 10000))
        << "the main window stays above every other window until the next start";
}

INSTANTIATE_TEST_SUITE_P(Desktops, AlwaysOnTopOff, ::testing::Values(DesktopKind::OpenboxTrayer, DesktopKind::GnomeX11),
                         rowName);

} // namespace
} // namespace vellumo::desktop
