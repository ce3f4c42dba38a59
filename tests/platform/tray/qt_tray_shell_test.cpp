// The desktop tray backend on the offscreen platform: the icon's clicks and balloons become the
// shell's notification codes on the icon's window, a balloon goes to the desktop once per turn of
// the event loop however many modifies set it, and the balloon's time-out is held to the shell's
// limits. The offscreen platform shows nothing: the kind of tray is set by the test, Qt's own balloon
// is counted and the desktop's notification service recorded.

#include "platform/tray/qt_tray_shell.h"

#include "platform/runtime/windows1252.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_notifications.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QStringList>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

class CountingShell : public QtTrayShell {
public:
    QStringList shown; // "title: text" of each balloon Qt draws
    Kind kind = Kind::XEmbed;

protected:
    Kind currentKind() const override { return kind; }
    void showNotification(QSystemTrayIcon&, const QString& title, const QString& text, quint32, const QIcon&,
                          int) override {
        shown << title + QStringLiteral(": ") + text;
    }
};

class QtTrayShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageWindow::setWindowProc(window.handle(), [this](WindowHandle, quint32 m, qintptr w, qintptr l) -> qintptr {
            if (m == 512 && w == 9)
                codes << l;
            return 0;
        });
        record.cbSize = TrayShell::SizeV3;
        record.hWnd = window.handle();
        record.uID = 9;
        record.uCallbackMessage = 512;
        record.uFlags = TrayShell::NIF_MESSAGE | TrayShell::NIF_TIP;
        record.szTip = cp1252::encode(u"Vellumo");
        record.uTimeoutOrVersion = 3;
    }
    // Lets the posted events run: the shell's own (a balloon goes out once the turn is over), then
    // the notifications they post to the icon's window.
    QList<qintptr> deliver() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        QList<qintptr> out = codes;
        codes.clear();
        return out;
    }
    QSystemTrayIcon* icon() {
        const auto icons = shell.findChildren<QSystemTrayIcon*>();
        return icons.size() == 1 ? icons.first() : nullptr;
    }

    // Sets a balloon on the icon, as cSystray does.
    void balloon(const char16_t* text, quint32 infoFlags) {
        record.uFlags = TrayShell::NIF_INFO;
        record.szInfo = cp1252::encode(QString::fromUtf16(text));
        record.szInfoTitle = cp1252::encode(u"Vellumo");
        record.dwInfoFlags = infoFlags;
        ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    }

    MessageWindow window;
    CountingShell shell;
    NotifyIconData record;
    QList<qintptr> codes;
    test::RecordingNotifications notifications;
    ScopedDesktopNotifications notificationsScope{notifications};
};

TEST_F(QtTrayShellTest, ClicksBecomeNotificationCodes) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    EXPECT_FALSE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(icon()->toolTip(), QStringLiteral("Vellumo"));
    emit icon()->activated(QSystemTrayIcon::Trigger);
    emit icon()->activated(QSystemTrayIcon::DoubleClick);
    emit icon()->activated(QSystemTrayIcon::Context);
    emit icon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(deliver(), QList<qintptr>({513, 514, 515, 514, 516, 517, 519, 520}));
    EXPECT_TRUE(shell.notifyIcon(TrayShell::NIM_DELETE, record));
    EXPECT_FALSE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(icon(), nullptr);
}

TEST_F(QtTrayShellTest, BalloonShownClickedAndTakenAway) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    record.uFlags = TrayShell::NIF_INFO;
    record.szInfo = cp1252::encode(u"En attente de message...");
    record.szInfoTitle = cp1252::encode(u"Vellumo");
    record.dwInfoFlags = TrayShell::NIIF_USER;
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    EXPECT_EQ(shell.shown, QStringList({QStringLiteral("Vellumo: En attente de message...")}));
    emit icon()->messageClicked();
    emit icon()->messageClicked(); // a second click on a balloon already gone is nothing
    EXPECT_EQ(deliver(), QList<qintptr>({1029}));

    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    record.szInfo.clear();
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(deliver(), QList<qintptr>({1027}));
    EXPECT_EQ(shell.shown.size(), 2);

    // The smallest record has no balloon fields.
    record.cbSize = TrayShell::SizeV1;
    record.szInfo = cp1252::encode(u"x");
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_TRUE(deliver().isEmpty());
    EXPECT_EQ(shell.shown.size(), 2);
}

TEST_F(QtTrayShellTest, ModifiesOfOneTurnMakeOneNotification) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    // Icon, text, title, then the show itself: each modify carries the balloon text.
    record.uFlags = TrayShell::NIF_TIP | TrayShell::NIF_INFO;
    record.dwInfoFlags = TrayShell::NIIF_WARNING;
    record.szInfo = cp1252::encode(u"PC9 ne semble pas connecté");
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    record.szInfoTitle = cp1252::encode(u"Vellumo");
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    record.uFlags = TrayShell::NIF_INFO;
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    EXPECT_EQ(shell.shown, QStringList({QStringLiteral("Vellumo: PC9 ne semble pas connecté")}));

    // A new balloon set and taken back in the same turn never reaches the desktop; only the balloon
    // shown before ends for the owner.
    record.szInfo = cp1252::encode(u"Bref");
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    record.szInfo.clear();
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    EXPECT_EQ(deliver(), QList<qintptr>({1027}));
    EXPECT_EQ(shell.shown.size(), 1);

    // An icon deleted with its balloon on the way shows nothing.
    record.szInfo = cp1252::encode(u"Trop tard");
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_DELETE, record));
    EXPECT_TRUE(deliver().isEmpty());
    EXPECT_EQ(shell.shown.size(), 1);
}

// The senders report in a balloon all day long: a thousand balloons, shown through the desktop's own
// door, leave the shell and the application holding what they held.
TEST(QtTrayShell, AThousandBalloonsAddNothing) {
    MessageWindow window;
    struct XEmbedShell : QtTrayShell {
        Kind currentKind() const override { return Kind::XEmbed; }
    } shell;
    NotifyIconData record;
    record.cbSize = TrayShell::SizeV3;
    record.hWnd = window.handle();
    record.uID = 9;
    record.uCallbackMessage = 512;
    record.uFlags = TrayShell::NIF_MESSAGE | TrayShell::NIF_ICON;
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    record.hIcon = QIcon(picture);
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    record.uFlags = TrayShell::NIF_INFO;
    record.szInfoTitle = cp1252::encode(u"Vellumo");
    const auto balloon = [&](int i) {
        record.dwInfoFlags = i % 2 == 0 ? TrayShell::NIIF_INFO : TrayShell::NIIF_WARNING;
        record.szInfo = cp1252::encode(QStringLiteral("PC%1 à reçu le message").arg(i));
        ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_MODIFY, record));
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::sendPostedEvents();
    };
    for (int i = 0; i < 10; ++i)
        balloon(i);
    const qsizetype objects = shell.findChildren<QObject*>().size();
    const qsizetype windows = QApplication::allWidgets().size();
    for (int i = 0; i < 1000; ++i)
        balloon(i);
    EXPECT_EQ(shell.findChildren<QObject*>().size(), objects);
    EXPECT_EQ(QApplication::allWidgets().size(), windows);
}

TEST(QtTrayShell, BalloonTimeOutIsHeldToTheShellsLimits) {
    EXPECT_EQ(QtTrayShell::balloonTimeoutMs(3), 10000);
    EXPECT_EQ(QtTrayShell::balloonTimeoutMs(15000), 15000);
    EXPECT_EQ(QtTrayShell::balloonTimeoutMs(0xFFFFFFFFu), 30000);
    EXPECT_EQ(QtTrayShell().shellVersion(), 6);
}

// ---- the kinds of tray ---------------------------------------------------------------------------------

struct KindCase {
    const char* name;
    QtTrayShell::Kind kind;
    bool iconMade;
    QList<qintptr> oneClick; // what the icon's activation (Qt's Trigger) becomes
    bool menuGiven;          // the host shows the menu itself
    bool qtBalloon;          // Qt draws the balloon, else the desktop's notification service shows it
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

const KindCase kXEmbed{"xembed", QtTrayShell::Kind::XEmbed, true, {513, 514}, false, true};
const KindCase kStatusNotifier{"status_notifier", QtTrayShell::Kind::StatusNotifier, true, {515, 514}, true, false};
const KindCase kNoTray{"no_tray", QtTrayShell::Kind::None, false, {}, false, false};

class TrayKinds : public QtTrayShellTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        QtTrayShellTest::SetUp();
        shell.kind = GetParam().kind;
    }
};

TEST_P(TrayKinds, TheIconIsMadeOnlyWhereATrayIs) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    EXPECT_EQ(icon() != nullptr, GetParam().iconMade);
    EXPECT_EQ(shell.trayAvailable(), GetParam().iconMade);
}

// What the user does with an icon: only where a tray shows one.
class TrayKindsWithAnIcon : public TrayKinds {};

TEST_P(TrayKindsWithAnIcon, OneClickIsTheIconsDefaultActionOnAStatusNotifierHost) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    ASSERT_TRUE(icon());
    emit icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(deliver(), GetParam().oneClick);
}

TEST_P(TrayKindsWithAnIcon, TheMenuGoesToAHostThatShowsIt) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    QMenu menu;
    menu.addAction(QStringLiteral("Afficher Vellumo"));
    shell.setIconMenu(record.hWnd, record.uID, &menu);
    ASSERT_TRUE(icon());
    EXPECT_EQ(icon()->contextMenu() == &menu, GetParam().menuGiven);
}

TEST_P(TrayKinds, ABalloonIsShownOnceByQtOrByTheDesktop) {
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    balloon(u"En attente de message...", TrayShell::NIIF_USER);
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    EXPECT_EQ(shell.shown.size(), GetParam().qtBalloon ? 1 : 0);
    ASSERT_EQ(notifications.sent.size(), GetParam().qtBalloon ? 0u : 1u);
    if (GetParam().qtBalloon)
        return;
    const DesktopNotification& n = notifications.sent[0].notification;
    EXPECT_EQ(n.summary, QStringLiteral("Vellumo"));
    EXPECT_EQ(n.body, QStringLiteral("En attente de message..."));
    EXPECT_EQ(n.urgency, 1);
    EXPECT_EQ(n.timeoutMs, 10000);
    EXPECT_TRUE(n.clickable);
}

INSTANTIATE_TEST_SUITE_P(QtTrayShell, TrayKinds, ::testing::Values(kXEmbed, kStatusNotifier, kNoTray),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(QtTrayShell, TrayKindsWithAnIcon, ::testing::Values(kXEmbed, kStatusNotifier),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- balloons through the desktop's notification service ------------------------------------------

struct UrgencyCase {
    const char* name;
    quint32 infoFlags;
    int urgency;
};

class NotificationUrgency : public QtTrayShellTest, public ::testing::WithParamInterface<UrgencyCase> {};

TEST_P(NotificationUrgency, IsNormalButForErrors) {
    shell.kind = QtTrayShell::Kind::None;
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    balloon(u"x", GetParam().infoFlags);
    deliver();
    ASSERT_EQ(notifications.sent.size(), 1u);
    EXPECT_EQ(notifications.sent[0].notification.urgency, GetParam().urgency);
}

INSTANTIATE_TEST_SUITE_P(
    QtTrayShell, NotificationUrgency,
    ::testing::Values(UrgencyCase{"none", TrayShell::NIIF_NONE, 1}, UrgencyCase{"information", TrayShell::NIIF_INFO, 1},
                      UrgencyCase{"information_no_sound", TrayShell::NIIF_INFO | TrayShell::NIIF_NOSOUND, 1},
                      UrgencyCase{"warning", TrayShell::NIIF_WARNING, 1},
                      UrgencyCase{"error", TrayShell::NIIF_ERROR, 2},
                      UrgencyCase{"own_picture", TrayShell::NIIF_USER, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtTrayShellTest, ANotificationsClickAndCloseAreTheBalloonsCodes) {
    shell.kind = QtTrayShell::Kind::None;
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    balloon(u"Un", TrayShell::NIIF_INFO);
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    ASSERT_EQ(notifications.sent.size(), 1u);
    const quint32 first = notifications.sent[0].id;
    notifications.closeBy(first, DesktopNotifications::Expired);
    EXPECT_EQ(deliver(), QList<qintptr>({1028}));

    // A click on a notification still in the desktop's list, its balloon long over, is a click.
    notifications.click(first);
    EXPECT_EQ(deliver(), QList<qintptr>({1029}));

    balloon(u"Deux", TrayShell::NIIF_INFO);
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    ASSERT_EQ(notifications.sent.size(), 2u);
    notifications.click(notifications.sent[1].id);
    EXPECT_EQ(deliver(), QList<qintptr>({1029}));
    // Closed by the program or unknown: nothing.
    notifications.closeBy(notifications.sent[1].id, DesktopNotifications::ClosedByCall);
    notifications.click(999);
    EXPECT_TRUE(deliver().isEmpty());
}

TEST_F(QtTrayShellTest, NothingIsShownOnAPlatformWithoutADisplay) {
    shell.kind = QtTrayShell::Kind::Headless;
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    EXPECT_EQ(icon(), nullptr);
    balloon(u"x", TrayShell::NIIF_INFO);
    EXPECT_EQ(deliver(), QList<qintptr>({1026}));
    EXPECT_TRUE(notifications.sent.empty());
    EXPECT_TRUE(shell.shown.isEmpty());
}

// ---- the tray going and coming ------------------------------------------------------------------------

TEST_F(QtTrayShellTest, ATrayGoneAndBackIsBroadcast) {
    const quint32 gone = MessageWindow::registerWindowMessage(QString::fromLatin1(TrayShell::TrayGone));
    const quint32 created = MessageWindow::registerWindowMessage(QString::fromLatin1(TrayShell::TaskbarCreated));
    QList<quint32> heard;
    MessageWindow::setWindowProc(window.handle(), [&](WindowHandle, quint32 m, qintptr, qintptr) -> qintptr {
        if (m == gone || m == created)
            heard << m;
        return 0;
    });
    ASSERT_TRUE(shell.notifyIcon(TrayShell::NIM_ADD, record));
    shell.kind = QtTrayShell::Kind::None;
    ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, QList<quint32>({gone}));
    EXPECT_FALSE(shell.trayAvailable());
    shell.kind = QtTrayShell::Kind::XEmbed;
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }, 10000));
    EXPECT_EQ(heard.last(), created);
    EXPECT_TRUE(shell.trayAvailable());
}

} // namespace
} // namespace vellumo
