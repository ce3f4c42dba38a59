// The main window on the desktops people run: without a notification area it stays within reach (shown
// at start, minimised where it would be hidden), the window manager's close asks as Quit does, the
// tray menu goes to a tray whose host shows it, a second start brings the window up, a failure that
// stops reception is a balloon of the error kind, and the options' stay-on-top holds at once.

#include "app/core/mod_vellumo.h"
#include "app/core/text_ids.h"
#include "app/station/station.h"
#include "app/windows/compose/compose_toolbar.h"
#include "app/windows/compose/frm_send_message.h"
#include "app/windows/dialogs/frm_options.h"
#include "app/windows/main/frm_main.h"
#include "app/windows/main/main_toolbar.h"
#include "platform/net/name_resolver.h"
#include "platform/net/running_copy_door.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/widgets/tesk_toolbar.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/main_window_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTcpServer>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace vellumo {
namespace {

class FrmMainReachable : public ::testing::Test, protected test::MainWindowFixture {
protected:
    // What the user sees of the window: "hidden", "minimised" or "shown".
    QString seen() const {
        if (!window->isVisible())
            return QStringLiteral("hidden");
        return window->isMinimized() ? QStringLiteral("minimised") : QStringLiteral("shown");
    }
};

// ---- with and without a notification area --------------------------------------------------------

struct HideCase {
    const char* name;
    bool tray;
    const char* atStart;   // after Form_Load
    const char* afterHide; // after what would hide the window
};

class WhereTheWindowGoes : public FrmMainReachable, public ::testing::WithParamInterface<HideCase> {
protected:
    void SetUp() override { tray.available = GetParam().tray; }
};

TEST_P(WhereTheWindowGoes, AtStart) {
    start();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(seen(), QString::fromLatin1(GetParam().atStart));
}

TEST_P(WhereTheWindowGoes, OnTheToolbarsHideButton) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.show();
    w.TeskToolbar1_ButtonClick(MainToolbar::Hide);
    EXPECT_EQ(seen(), QString::fromLatin1(GetParam().afterHide));
}

TEST_P(WhereTheWindowGoes, OnNoToTheCloseQuestion) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.show();
    ui.answer(mb::No);
    w.close();
    EXPECT_EQ(seen(), QString::fromLatin1(GetParam().afterHide));
    EXPECT_EQ(ended, 0);
    EXPECT_NE(station->systray(), nullptr); // still running, icon and all
}

TEST_P(WhereTheWindowGoes, AfterASendWithIconizeAfterSend) {
    // A station nobody knows: the sender fails on its own, nothing leaves the machine.
    test::FakeNameResolver resolver;
    ScopedNameResolver resolverScope(resolver);
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(state->Settings.IconizeAfterSend); // on by default
    w.show();
    w.TeskToolbar1_ButtonClick(MainToolbar::New);
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    compose->text1().setText(QStringLiteral("NULLEPART;"));
    QTextCursor(compose->editor().document()).insertText(QStringLiteral("Bonjour"));
    ASSERT_TRUE(compose->toolbar().clickButton(ComposeToolbar::Send));
    EXPECT_EQ(seen(), QString::fromLatin1(GetParam().afterHide));
}

INSTANTIATE_TEST_SUITE_P(FrmMain, WhereTheWindowGoes,
                         ::testing::Values(HideCase{"with_a_tray", true, "hidden", "hidden"},
                                           HideCase{"without_a_tray", false, "shown", "minimised"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmMainReachable, AHiddenWindowComesBackMinimisedWhenTheTrayGoes) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(seen(), QStringLiteral("hidden"));
    tray.trayGoes();
    ASSERT_TRUE(test::waitUntil([&] { return w.isVisible(); }, 5000));
    EXPECT_EQ(seen(), QStringLiteral("minimised"));
    // And once a tray is there again, hiding hides.
    tray.available = true;
    tray.recreateTaskbar();
    QCoreApplication::sendPostedEvents();
    w.TeskToolbar1_ButtonClick(MainToolbar::Hide);
    EXPECT_EQ(seen(), QStringLiteral("hidden"));
}

// ---- the window manager's close --------------------------------------------------------------------

TEST_F(FrmMainReachable, TheWindowsCloseAsksTheQuitQuestionAndYesEnds) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.show();
    ui.answer(mb::Yes);
    w.close();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].prompt, state->GetString(txt::QuitAsk, QString()));
    EXPECT_EQ(ui.boxes[0].title, state->GetString(txt::QuitTitle, QString()));
    EXPECT_EQ(ui.boxes[0].style, mb::YesNo | mb::Question | mb::SystemModal);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(station->systray(), nullptr);
    InstanceLock next(folder.path());
    EXPECT_TRUE(next.acquire());
}

// ---- the tray menu ---------------------------------------------------------------------------------

TEST_F(FrmMainReachable, TheTrayMenuGoesToTheTrayWithItsItemsAndQuitAsks) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(tray.menus.size(), 1u);
    QMenu* menu = tray.menus.begin()->second;
    ASSERT_EQ(menu, &w.systrayMenu());
    QStringList names;
    for (QAction* a : menu->actions())
        names << a->objectName();
    EXPECT_EQ(names, QStringList({QStringLiteral("mnuShow"), QStringLiteral("mnuSep1"), QStringLiteral("mnuOptions"),
                                  QStringLiteral("mnuSep2"), QStringLiteral("mnuQuit")}));
    ui.answer(mb::No);
    menu->actions().last()->trigger();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ended, 0);
    menu->actions().first()->trigger();
    EXPECT_EQ(seen(), QStringLiteral("shown"));

    // A tray that comes back learns the menu again.
    tray.menus.clear();
    tray.recreateTaskbar();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(tray.menus.size(), 1u);
    EXPECT_EQ(tray.menus.begin()->second, &w.systrayMenu());
}

// ---- a second start ---------------------------------------------------------------------------------

TEST_F(FrmMainReachable, ASecondStartShowsTheRunningCopysWindowAndLearnsItsProcess) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(seen(), QStringLiteral("hidden"));
    modVellumo second(folder.path(), registry, shell);
    Station other(second);
    ASSERT_FALSE(other.Start());
    ASSERT_TRUE(other.StartFailure().isEmpty());

    // The second start waits for an answer; this copy's loop must run meanwhile.
    std::optional<qint64> pid;
    bool asked = false;
    std::thread second_start([&] {
        pid = RunningCopyDoor::askToShow(folder.path(), QByteArrayLiteral("start_TIME42"));
        asked = true;
    });
    const bool shown = test::waitUntil([&] { return asked && w.isVisible(); }, 10000);
    second_start.join();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(*pid, QCoreApplication::applicationPid());
    EXPECT_EQ(seen(), QStringLiteral("shown"));
}

// ---- a failure that stops reception -----------------------------------------------------------------

TEST_F(FrmMainReachable, APortInUseIsAnErrorBalloon) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    folder.writeSettings(squatter.serverPort());
    start();
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(tray.icons.empty());
    const auto& icon = tray.icons.begin()->second;
    EXPECT_TRUE(icon.info.contains(QString::number(squatter.serverPort())));
    EXPECT_EQ(icon.infoFlags & TrayShell::NIIF_ICON_MASK, TrayShell::NIIF_ERROR);
}

// ---- the options' stay-on-top ------------------------------------------------------------------------

TEST_F(FrmMainReachable, TheOptionsStayOnTopHoldsAtOnceBothWays) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.show();
    ASSERT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint); // on by default
    w.TeskToolbar1_ButtonClick(MainToolbar::Options);
    frmOptions* options = w.optionsWindow();
    ASSERT_NE(options, nullptr);
    options->option2(0).setChecked(true); // IsAlwaysOnTop: Non
    ASSERT_TRUE(options->cmdApply_Click());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(options->windowFlags() & Qt::WindowStaysOnTopHint);
    options->option1(0).setChecked(true);
    ASSERT_TRUE(options->cmdApply_Click());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.isVisible());
}

} // namespace
} // namespace vellumo
