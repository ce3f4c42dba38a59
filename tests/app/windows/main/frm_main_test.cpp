// The main window in process, on the offscreen platform, with the recording tray, scripted message
// boxes and a temporary copy of the program folder.
#include "app/windows/history/history_toolbar.h"
#include "app/windows/main/frm_main.h"

#include "app/core/mod_vellumo.h"
#include "app/messaging/frm_to_send.h"
#include "app/messaging/peer_message.h"
#include "app/station/station.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "app/store/store_statements.h"
#include "app/ui/push_button.h"
#include "app/ui/status_line.h"
#include "app/windows/compose/frm_send_message.h"
#include "app/windows/dialogs/frm_net_work_explorer.h"
#include "app/windows/dialogs/frm_options.h"
#include "app/windows/dialogs/frm_purge.h"
#include "app/windows/history/frm_sended_messages.h"
#include "app/windows/main/main_toolbar.h"
#include "http_server/gossamer.h"
#include "platform/net/name_resolver.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/richtext/rich_text_viewer.h"
#include "platform/widgets/tesk_toolbar.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/fake_network_neighbourhood.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/navigation_states.h"
#include "tests/support/peer_requests.h"
#include "tests/support/pixels.h"
#include "tests/support/recording_sender_reports.h"
#include "tests/support/tcp_test_client.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace vellumo {
namespace {

// Drives the main window end to end: start-up and the tray, the language menu, browsing and
// deleting received rows, the purge, replies, the other windows, the status line and messages
// arriving over the network. FrmMainTest writes rows into the message store with addRows and
// addSent before start() opens it, then acts through toolbar button indices, menu actions and
// message box answers set up in the order the boxes will appear. It reads back the three text
// fields, the viewer, the button states and what the recording tray was told. Incoming messages
// reach the station's own server, posted by test helpers or sent by a second station built in
// process by deliverFromAnotherStation. Parameterised suites cover the language file list, purge
// outcomes, reply recipient lines and messages without rich text.
struct Row {
    QString from, to, onDate, text, rtf;
    // Stored as ReceiptDate; rows stamped kToday show on white and survive the purge in these
    // tests, rows stamped kLastYear show grey and are purged.
    QDateTime receipt;
};

// Taken once when the test binary starts, so every row stamped with it still counts as received
// today when the window loads.
const QDateTime kToday = QDateTime::currentDateTime();
// A year before kToday: old enough to be drawn grey and to be taken by the purge cases below.
const QDateTime kLastYear = QDateTime::currentDateTime().addYears(-1);

// The base fixture supplies the temporary folder, start(), the loaded flag, the window, the
// program state, the station, the recording tray and shell, and the ended count used throughout.
class FrmMainTest : public ::testing::Test, protected test::MainWindowFixture {
protected:
    // Adds rows to the message database before the window opens it.
    void addRows(const std::vector<Row>& rows) {
        // Runs before start(), so the window finds these rows when it first reads the store.
        Database db = MessageStore::openMessages(folder.path());
        // The table name is spelled as the store spells it.
        auto rs = db.openRecordset(QStringLiteral("Recived"));
        for (const Row& r : rows) {
            rs->addNew();
            rs->setField(QStringLiteral("FROM"), r.from);
            rs->setField(QStringLiteral("TO"), r.to);
            rs->setField(QStringLiteral("OnDate"), r.onDate);
            rs->setField(QStringLiteral("ReceiptDate"), r.receipt);
            rs->setField(QStringLiteral("Text"), r.text);
            rs->setField(QStringLiteral("RTF"), r.rtf);
            // Each row is committed by update before the next addNew begins a new one.
            rs->update();
        }
        // The recordset is released first so that it never outlives the database it was opened on.
        rs.reset();
        db.close();
    }

    // A row of Sended, sent today by this station, as the history finds it.
    void addSent(const QString& to, const QString& text, const QString& rtf) {
        // Unlike addRows, neither the recordset nor the database is closed here; both end with
        // this scope.
        Database db = MessageStore::openMessages(folder.path());
        auto rs = db.openRecordset(QString::fromLatin1(StoreStatements::SendedTable));
        rs->addNew();
        rs->setField(QStringLiteral("FROM"), QStringLiteral("ME"));
        rs->setField(QStringLiteral("TO"), to);
        // A fixed OnDate text; the row's age comes from SendedDate, set to kToday below.
        rs->setField(QStringLiteral("OnDate"), QStringLiteral("10/12/2026 à 09:15:00"));
        rs->setField(QStringLiteral("SendedDate"), kToday);
        rs->setField(QStringLiteral("Text"), text);
        rs->setField(QStringLiteral("RTF"), rtf);
        rs->update();
    }

    // The station started and the sent history opened from the main window's toolbar (call it
    // through ASSERT_NO_FATAL_FAILURE).
    void openHistory() {
        // Starts the station and window as every other test does; callers reach the window
        // afterwards through window.
        frmMain& w = start();
        // An ASSERT in a void helper only returns from the helper, so callers must check for fatal
        // failures themselves; hence the wrapping macro named above.
        ASSERT_TRUE(loaded);
        // Clicks through the toolbar button itself rather than calling the click handler, and
        // fails if the toolbar reports that no click happened.
        ASSERT_TRUE(w.toolbar().clickButton(MainToolbar::SentMessages));
        ASSERT_NE(w.historyWindow(), nullptr);
    }

    // Buttons 9 to 13 as "first previous next last delete", 1 for on.
    QString navigation() { return test::navigationStates(window->toolbar()); }

    // The Compteur of every row of Recived, in order.
    std::vector<qint64> counters() {
        std::vector<qint64> ids;
        // Opens the store file by its name, bypassing MessageStore, so the result reflects what is
        // on disk after the window's own changes.
        Database db = Database::open(folder.file(QStringLiteral("Vellumo.dbo")));
        // The rows come in the order the SelectRecived statement gives; the deletion test relies
        // on that order being the same before and after.
        auto rs = db.openRecordset(QString::fromLatin1(StoreStatements::SelectRecived));
        // The recordCount check stops an empty table from being stepped at all, giving an empty
        // vector.
        for (; rs->recordCount() > 0 && !rs->eof(); rs->moveNext())
            ids.push_back(rs->field(QStringLiteral("Compteur")).toLongLong());
        return ids;
    }

    // A colleague's station POSTE-B posts text to this station's server on 127.0.0.1 with the
    // program's own sender, and waits for what that sender was told.
    QString deliverFromAnotherStation(const QString& text) {
        // The sender resolves POSTE-A to the loopback address, where this station's server
        // listens.
        test::FakeNameResolver resolver;
        resolver.addHost(QStringLiteral("POSTE-A"), {QStringLiteral("127.0.0.1")});
        // The resolver is in force only while this function runs.
        ScopedNameResolver resolverScope(resolver);
        // Settings of another station in the same folder: same port and key as this station, so
        // its server accepts the post, but its own name POSTE-B, which becomes the FROM of the
        // stored row.
        AppSettings other(folder.path());
        other.Port = state->Settings.Port;
        other.Key = state->Settings.Key;
        other.LocalStationName = QStringLiteral("POSTE-B");
        // The sender's status texts come from this localisation, which the deletion test expects
        // in French, such as "POSTE-A à reçu le message".
        modLocalisation french(folder.path());
        SendSlots sendSlots;
        test::RecordingSenderReports reports;
        auto* sender = new frmToSend(other, french, sendSlots, reports);
        // The sender is registered in slot 0 of sendSlots before it sends.
        sendSlots.Take(0, sender);
        sender->UserSendTo = QStringLiteral("POSTE-A");
        // The recipient line ends with a semicolon, the form reply lines use too.
        sender->UserTo = QStringLiteral("POSTE-A;");
        sender->UserTextMessage = text;
        sender->UserRTFMessage = QStringLiteral("{\\rtf1 ") + text + QStringLiteral("}");
        sender->Send();
        // Waits up to 20 s for the first status line; on timeout the empty string returned makes
        // the caller's comparison fail instead of hanging.
        if (!test::waitUntil([&] { return !reports.statusLines.empty(); }, 20000))
            return QString();
        // The first line the sender reported is the outcome of the delivery.
        return reports.statusLines.front().text;
    }

    // The first icon the tray still holds, or null once the window has removed it; several tests
    // check for null to prove the icon went away.
    const test::RecordingTrayShell::Icon* trayIcon() const {
        return tray.icons.empty() ? nullptr : &tray.icons.begin()->second;
    }
};

TEST_F(FrmMainTest, StartUpCopiesTheTemplateListensShowsTheBalloonAndGoesToTheTray) {
    // No store exists beforehand, so finding it after start() shows that start-up created it.
    ASSERT_FALSE(QFile::exists(folder.file(QStringLiteral("Vellumo.dbo"))));
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("Vellumo.dbo"))));
    // The server listens on the port from the settings.
    EXPECT_TRUE(station->server().ConnectedToPort);
    EXPECT_EQ(station->server().Port, state->Settings.Port);
    // Start-up ends with the window hidden in the tray, not on screen.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint); // IsAlwaysOnTop is on by default
    EXPECT_EQ(navigation(), QStringLiteral("00000"));        // nothing to browse
    EXPECT_TRUE(w.statusLine().isFrameControl());

    // The language of the settings (English by default) is applied and its string table loaded.
    EXPECT_EQ(state->Settings.CurrentLanguage, QStringLiteral("English"));
    // The English table replaces the French fallback for string 1, so the two differing proves the
    // table was read.
    const QString waiting = state->GetString(1, QStringLiteral("En attente de message..."));
    EXPECT_NE(waiting, QStringLiteral("En attente de message..."));
    // Button 2 is the reply button, its tip now taken from the English table.
    EXPECT_EQ(w.toolbar().buttonToolTipText(2), QStringLiteral("Reply"));
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("mnuQuit"))->text(), QStringLiteral("Quit"));

    const auto* icon = trayIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->hasIcon);
    EXPECT_EQ(icon->tip, QStringLiteral("Vellumo"));
    bool balloon = false;
    // Any tray call counts: the balloon only has to have been shown once with the waiting text and
    // the program's title.
    for (const auto& c : tray.calls)
        balloon = balloon || (c.info == waiting && c.infoTitle == QStringLiteral("Vellumo"));
    EXPECT_TRUE(balloon);
    // A normal start asks nothing.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FrmMainTest, ASecondWindowInTheSameFolderEndsAtOnce) {
    start();
    ASSERT_TRUE(loaded);
    // A second program state on the same folder, sharing the fixture's registry and shell, while
    // the first window still runs.
    modVellumo second(folder.path(), registry, shell);
    Station other(second);
    // Start fails because the folder is already in use, yet leaves no failure text and shows no
    // box: the second instance ends silently.
    EXPECT_FALSE(other.Start());
    EXPECT_TRUE(other.StartFailure().isEmpty());
    EXPECT_TRUE(ui.boxes.empty());
}

// One scenario: the files written into Lng and the captions the language menu must then list.
struct LanguageCase {
    const char* name;
    std::vector<const char*> files;
    std::vector<const char*> captions;
};

class FrmMainLanguages : public FrmMainTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FrmMainLanguages, ListsTheLanguageFiles) {
    // Starts from an empty language folder so only this case's files exist.
    folder.removeLanguages();
    QDir().mkpath(folder.file(QStringLiteral("Lng")));
    for (const char* f : GetParam().files) {
        QFile file(folder.file(QStringLiteral("Lng/") + QString::fromUtf8(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A minimal string table, enough for the file to be readable.
        file.write("[Strings]\r\nString1=Hello\r\nString2=###END###\r\n");
    }
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    QStringList captions;
    // Items with no text are skipped; only captions count.
    for (QAction* item : w.localizeItems())
        if (!item->text().isEmpty())
            captions << item->text();
    // Both lists are sorted, so only which captions appear is tested, not their order.
    captions.sort();
    QStringList expected;
    for (const char* c : GetParam().captions)
        expected << QString::fromUtf8(c);
    expected.sort();
    EXPECT_EQ(captions, expected);
    // The language menu shows only when there is at least one language to offer.
    EXPECT_EQ(w.languageMenu().menuAction()->isVisible(), !expected.isEmpty());
    if (expected.isEmpty()) {
        // No language: nothing is read, and every message keeps its French default.
        EXPECT_TRUE(state->Settings.CurrentLanguage.isEmpty());
        EXPECT_EQ(state->GetString(1, QStringLiteral("En attente de message...")),
                  QStringLiteral("En attente de message..."));
    }
}

// application.lng is never listed, in any case; a lowercase .lng is dropped from the caption while
// Deutsch.LNG keeps its extension; accented names are listed as written.
INSTANTIATE_TEST_SUITE_P(
    Menu, FrmMainLanguages,
    ::testing::Values(LanguageCase{"none", {}, {}}, LanguageCase{"application_only", {"application.lng"}, {}},
                      LanguageCase{"application_any_case", {"APPLICATION.lng", "English.lng"}, {"English"}},
                      LanguageCase{
                          "capital_extension_kept", {"Deutsch.LNG", "English.lng"}, {"Deutsch.LNG", "English"}},
                      LanguageCase{"accented", {"Français.lng", "English.lng"}, {"Français", "English"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmMainTest, ShowsTheNewestMessageAndBrowsesWithTheButtonTable) {
    // Three rows, the last received today; at start the window stands on the newest, PC3.
    addRows({{"PC1", "ME;", "01/01/2026 à 10:00:00", "first", "", kLastYear},
             {"PC2", "ME;", "02/01/2026 à 10:00:00", "second", "", kLastYear},
             {"PC3", "ME;", "03/01/2026 à 10:00:00", "third", "{\\rtf1 third}", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // text1(0), text1(1) and text1(2) hold the sender, the OnDate text and the recipients.
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC3"));
    EXPECT_EQ(w.text1(1).text(), QStringLiteral("03/01/2026 à 10:00:00"));
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("ME;"));
    // The viewer shows the rich text of the row, whose only word is "third".
    EXPECT_EQ(w.viewer().plainText(), QStringLiteral("third"));
    EXPECT_TRUE(w.navigation().AtEnd);
    EXPECT_EQ(navigation(), QStringLiteral("11001")); // at end: first, previous, delete

    // Clicks go straight to the click handler with the button index, bypassing the toolbar widget.
    w.TeskToolbar1_ButtonClick(MainToolbar::First);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC1"));
    EXPECT_TRUE(w.navigation().AtStart);
    EXPECT_EQ(navigation(), QStringLiteral("00111")); // at start: next, last, delete

    w.TeskToolbar1_ButtonClick(MainToolbar::Next);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC2"));
    // On a middle row every move is possible.
    EXPECT_EQ(navigation(), QStringLiteral("11111"));

    // Previous from the first row lands before it; the viewer moves back and marks the start.
    w.TeskToolbar1_ButtonClick(MainToolbar::Previous);
    w.TeskToolbar1_ButtonClick(MainToolbar::Previous);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC1"));
    EXPECT_TRUE(w.navigation().AtStart);

    w.TeskToolbar1_ButtonClick(MainToolbar::Last);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC3"));
    EXPECT_EQ(navigation(), QStringLiteral("11001"));
}

TEST_F(FrmMainTest, TodaysMessagesOnTheWindowColourOlderOnesGrey) {
    // OLD dates from kLastYear and NEW from kToday; NEW, the newest, is shown first.
    addRows({{"OLD", "ME;", "", "", "", kLastYear}, {"NEW", "ME;", "", "", "", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // Today's row: white behind the fields and the viewer.
    EXPECT_EQ(w.text1(0).palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(w.viewer().backColor(), QColor(255, 255, 255));
    w.TeskToolbar1_ButtonClick(MainToolbar::First);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("OLD"));
    // After moving to OLD the fields and viewer turn grey; text1(2) is checked to show the colour
    // is not limited to the first field.
    EXPECT_EQ(w.text1(2).palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(w.viewer().backColor(), QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(FrmMainTest, DeleteAsksAndOnYesShowsTheNewestRemaining) {
    addRows({{"PC1", "", "", "", "", kToday}, {"PC2", "", "", "", "", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);

    // The answer is set before the click because the question is asked inside the handler.
    ui.answer(mb::No);
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The style the program uses for its yes/no questions; the deletion and quit tests check the
    // same value.
    EXPECT_EQ(ui.boxes[0].style, 4132);
    // No keeps both rows.
    EXPECT_EQ(w.messages()->count(), 2);

    w.TeskToolbar1_ButtonClick(MainToolbar::First); // stand on PC1, then delete it
    ui.answer(mb::Yes);
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);
    // Yes removes the row shown; the window moves to the newest remaining, PC2, and stands at the
    // end.
    EXPECT_EQ(w.messages()->count(), 1);
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC2"));
    EXPECT_TRUE(w.navigation().AtEnd);

    ui.answer(mb::Yes);
    // Deleting the last row leaves the store empty and every navigation button off.
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);
    EXPECT_EQ(w.messages()->count(), 0);
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
    // Nothing of the deleted message stays on the window.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.text1(i).text().isEmpty()) << i;
    EXPECT_TRUE(w.viewer().plainText().isEmpty());
}

struct PurgeCase {
    const char* name;
    // For example {false, false, true, true} gives PC1 and PC2 from a year ago, PC3 and PC4 from
    // today.
    std::vector<bool> recent; // per row, oldest first: received today (kept) or a year ago (purged)
    const char* shown;        // FROM shown afterwards, "" for none
    const char* buttons;      // 9 to 13 afterwards
    // The exact status line expected after the purge.
    const char* status;
};

class FrmMainPurge : public FrmMainTest, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(FrmMainPurge, TheWindowShowsWhatTheStoreHoldsAndTellsHowManyWent) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < GetParam().recent.size(); ++i)
        rows.push_back({QStringLiteral("PC%1").arg(i + 1), "ME;", "", QStringLiteral("text %1").arg(i + 1),
                        QStringLiteral("{\\rtf1 text %1}").arg(i + 1), GetParam().recent[i] ? kToday : kLastYear});
    addRows(rows);
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.TeskToolbar1_ButtonClick(MainToolbar::First); // stands on the oldest, which the purge takes
    // The purge window opens from the menu; the purge itself starts on its Valider button after a
    // Yes.
    w.findChild<QAction*>(QStringLiteral("mnuPurge"))->trigger();
    frmPurge* purge = w.purgeWindow();
    ASSERT_NE(purge, nullptr);
    ui.answer(mb::Yes);
    purge->validerButton().click();

    EXPECT_EQ(w.text1(0).text(), QString::fromUtf8(GetParam().shown));
    if (QString::fromUtf8(GetParam().shown).isEmpty()) {
        EXPECT_TRUE(w.text1(1).text().isEmpty());
        EXPECT_TRUE(w.text1(2).text().isEmpty());
        EXPECT_TRUE(w.viewer().plainText().isEmpty());
    } else {
        // For "PC4", mid(2) gives "4", so the viewer must show "text 4".
        EXPECT_EQ(w.viewer().plainText(), QStringLiteral("text ") + QString::fromUtf8(GetParam().shown).mid(2));
    }
    EXPECT_EQ(navigation(), QString::fromLatin1(GetParam().buttons));
    // The count, in the language of the program (English by default).
    EXPECT_EQ(w.statusLine().caption(), QString::fromUtf8(GetParam().status));
    // Colour 0 rather than the 192 used for failures.
    EXPECT_EQ(w.statusLine().foreColor(), 0);
}

// some_left keeps PC3 and PC4 and stands on PC4 at the end; nothing_left empties the window;
// nothing_to_purge keeps its single row, where only delete is on.
INSTANTIATE_TEST_SUITE_P(
    Purge, FrmMainPurge,
    ::testing::Values(
        PurgeCase{"some_left",
                  {false, false, true, true},
                  "PC4",
                  "11001",
                  "Purge done: 2 received and 0 sent message(s) deleted."},
        PurgeCase{"nothing_left", {false, false}, "", "00000", "Purge done: 2 received and 0 sent message(s) deleted."},
        PurgeCase{"nothing_to_purge", {true}, "PC1", "00001", "Purge done: 0 received and 0 sent message(s) deleted."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmMainTest, TheLanguageMenuOffersFrenchAndTicksTheLanguageInUse) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    QAction* english = nullptr;
    QAction* french = nullptr;
    for (QAction* item : w.localizeItems()) {
        // Both captions come from the menu built at start-up; French is offered even without a
        // French file.
        if (item->text() == QStringLiteral("English"))
            english = item;
        if (item->text() == QStringLiteral("French"))
            french = item;
    }
    ASSERT_NE(english, nullptr);
    ASSERT_NE(french, nullptr);
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(french->isChecked());

    // Choosing French and staying (No to the quit question): the tick stays on the language in use.
    ui.answer(mb::Ok);
    ui.answer(mb::No);
    french->trigger();
    EXPECT_EQ(ui.boxes.size(), 2u);
    // Staying keeps the tick on the language still in use until the program restarts.
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(french->isChecked());
}

// The question lets the event loop run, so the server stores a message that arrives meanwhile and
// the viewer moves to it; Yes still deletes the message that was shown when the question was asked.
TEST_F(FrmMainTest, DeleteRemovesTheShownMessageThoughOneArrivesWhileItAsks) {
    addRows({{"PC1", "ME;", "", "premier", "", kToday}, {"PC2", "ME;", "", "second", "", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(station->server().ConnectedToPort);
    // This station now answers under the name the other station sends to, which its status line
    // then repeats.
    state->Settings.LocalStationName = QStringLiteral("POSTE-A");
    w.TeskToolbar1_ButtonClick(MainToolbar::First); // the user looks at PC1 and deletes it
    ASSERT_EQ(w.text1(0).text(), QStringLiteral("PC1"));
    // Store counters before the delete; with PC1 shown after First, before[0] is the row that must
    // go.
    const std::vector<qint64> before = counters();
    ASSERT_EQ(before.size(), 2u);
    const qint64 shown = before[0];

    QString senderWasTold;
    QString shownWhileAsking;
    // Runs while the delete question is up, so the message arrives between asking and answering.
    ui.onBox = [&](const test::ShownBox&) {
        senderWasTold = deliverFromAnotherStation(QStringLiteral("arrivé"));
        // The message that came in is not shown behind the question: it is about PC1's.
        test::runEventLoopFor(200);
        shownWhileAsking = w.text1(0).text();
    };
    ui.answer(mb::Yes);
    // The handler shows the question, the callback above runs, then Yes is taken.
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);

    // The other station's sender reports delivery in its own French strings.
    EXPECT_EQ(senderWasTold, QStringLiteral("POSTE-A à reçu le message"));
    EXPECT_EQ(shownWhileAsking, QStringLiteral("PC1"));
    const std::vector<qint64> after = counters();
    ASSERT_EQ(after.size(), 2u);
    // The row that was shown when asked is gone, even though a newer row arrived meanwhile.
    EXPECT_EQ(std::count(after.begin(), after.end(), shown), 0);
    // PC2 survives, first in the store's order.
    EXPECT_EQ(after[0], before[1]);
    // The new row has a larger counter than any earlier row.
    EXPECT_GT(after[1], before[1]); // the message received meanwhile is kept
    // and shown, as the newest.
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("POSTE-B"));
    EXPECT_EQ(w.viewer().plainText(), QStringLiteral("arrivé"));
    EXPECT_TRUE(w.navigation().AtEnd);
}

struct ReplyCase {
    // Each case gives the message's FROM and TO, this station's own name, whether all recipients
    // are wanted, and the expected line.
    const char* name;
    const char* from;
    const char* to;
    const char* own;
    bool all;
    const char* expected;
};

// Tests the static ReplyRecipients alone, without a window or fixture.
class ReplyLine : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyLine, IsBuiltFromTheMessage) {
    const auto& c = GetParam();
    EXPECT_EQ(
        frmMain::ReplyRecipients(QString::fromUtf8(c.from), QString::fromUtf8(c.to), QString::fromUtf8(c.own), c.all),
        QString::fromUtf8(c.expected));
}

// Every result ends with a semicolon. Without all, only the sender is kept. With all, the own name
// is dropped wherever it stands and in any case, duplicates are dropped case-insensitively, blanks
// around names are trimmed, and only whole entries match: with own name PC1, APC1 and PC1X stay.
INSTANTIATE_TEST_SUITE_P(
    Reply, ReplyLine,
    ::testing::Values(ReplyCase{"reply_adds_semicolon", "A", "B;C;", "C", false, "A;"},
                      ReplyCase{"reply_keeps_semicolon", "A;", "B;C;", "C", false, "A;"},
                      ReplyCase{"all_removes_own_name", "A", "B;C;", "C", true, "A;B;"},
                      ReplyCase{"all_own_name_first", "A", "C;B;", "C", true, "A;B;"},
                      ReplyCase{"all_keeps_longer_names", "PC2", "APC1;PC1;PC1X;", "PC1", true, "PC2;APC1;PC1X;"},
                      ReplyCase{"all_without_final_semicolon", "A", "B;C", "C", true, "A;B;"},
                      ReplyCase{"all_twice", "A", "C;B;C;", "C", true, "A;B;"},
                      ReplyCase{"all_sender_also_in_to", "posteA", "posteB;posteA;", "posteB", true, "posteA;"},
                      ReplyCase{"all_repeats_in_any_case", "A", "B;b;a;", "C", true, "A;B;"},
                      ReplyCase{"all_own_name_with_blanks", "A", "B; C;", "C", true, "A;B;"},
                      ReplyCase{"all_own_name_in_another_case", "A", "B;c;", "C", true, "A;B;"},
                      ReplyCase{"all_blanks_trimmed", "A", " B ;D", "C", true, "A;B;D;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmMainTest, QuitWithNoKeepsRunningAndALanguageChangeRestartsThroughTheLauncher) {
    // A third language file, so the menu has a Deutsch item to choose.
    QFile extra(folder.file(QStringLiteral("Lng/Deutsch.lng")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("[Strings]\r\nString1=###END###\r\n");
    extra.close();
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    int deutsch = -1;
    // mnuLocalize_Click takes the item's index in localizeItems, found here by caption.
    for (std::size_t i = 0; i < w.localizeItems().size(); ++i)
        if (w.localizeItems()[i]->text() == QStringLiteral("Deutsch"))
            deutsch = static_cast<int>(i);
    ASSERT_GE(deutsch, 0);

    ui.answer(mb::Ok);
    ui.answer(mb::No); // the quit question
    w.mnuLocalize_Click(deutsch);
    ASSERT_EQ(ui.boxes.size(), 2u);
    // First an exclamation box about the change, then the quit question.
    EXPECT_EQ(ui.boxes[0].style, mb::Exclamation);
    EXPECT_EQ(ui.boxes[1].style, 4132);
    // Answering No to quit leaves the program running with a restart pending.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(w.RestartRequested);
    // The launcher is not opened until the program actually quits.
    EXPECT_TRUE(shell.opened.empty());
    QFile ini(folder.file(QStringLiteral("Vellumo.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The chosen language is already written to the settings file.
    EXPECT_TRUE(ini.readAll().contains("Language=Deutsch"));

    ui.answer(mb::Yes);
    // Quitting now, with a restart pending, ends the program and opens the launcher once.
    w.mnuQuit_Click();
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(shell.opened.size(), 1u);
    // Only the file name is compared, since the folder is the temporary copy.
    EXPECT_EQ(QFileInfo(shell.opened[0].file).fileName(), QStringLiteral("kippler"));
    EXPECT_EQ(shell.opened[0].parameters, QStringLiteral("/t"));
    // The tray icon is removed before the process ends.
    EXPECT_EQ(trayIcon(), nullptr); // the icon went before the process ends
}

TEST_F(FrmMainTest, ClosingTheWindowRemovesTheTrayIconAndFreesTheFolder) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    ASSERT_NE(trayIcon(), nullptr);
    // The window is shown so that close acts on a visible window.
    w.show();
    ui.answer(mb::Yes); // the quit question
    w.close();
    EXPECT_EQ(trayIcon(), nullptr);
    EXPECT_EQ(ended, 1);
    // A new lock on the same folder succeeds only if the closing window released its own.
    InstanceLock next(folder.path());
    EXPECT_TRUE(next.acquire());
}

TEST_F(FrmMainTest, APortInUseIsShownInRedAndInABalloon) {
    QTcpServer squatter;
    // Port 0 lets the system choose a free port, which this server then holds.
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    // The settings point the station at the held port, so its server cannot listen.
    folder.writeSettings(squatter.serverPort());
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(station->server().ConnectedToPort);
    // 192 is the colour the status line uses for failures.
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    EXPECT_TRUE(w.statusLine().caption().contains(QString::number(squatter.serverPort())));
    // The cause is named, in the language of the program (English by default).
    EXPECT_EQ(w.statusLine().caption(),
              QStringLiteral("Port %1 is already in use: no message can be received.").arg(squatter.serverPort()));
    const auto* icon = trayIcon();
    ASSERT_NE(icon, nullptr);
    // The tray balloon names the port as well.
    EXPECT_TRUE(icon->info.contains(QString::number(squatter.serverPort())));
}

TEST_F(FrmMainTest, AnUnreachableDatabaseIsToldInTheLanguageOfTheProgram) {
    // A directory stands where the store file should be, so the store cannot be opened.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Vellumo.dbo")))); // a folder where the file goes
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(w.statusLine().caption().startsWith(QStringLiteral("Message database unreachable: ")))
        << w.statusLine().caption().toStdString();
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    // With no store the purge window is not opened and the status line gives the short form of the
    // failure.
    w.findChild<QAction*>(QStringLiteral("mnuPurge"))->trigger();
    EXPECT_EQ(w.purgeWindow(), nullptr);
    EXPECT_EQ(w.statusLine().caption(), QStringLiteral("Message database unreachable."));
}

TEST_F(FrmMainTest, APortFreedLaterIsTakenAndTheStatusLineGoesBackToWaiting) {
    // Held through a unique_ptr so the port can be freed midway through the test.
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::Any, 0));
    folder.writeSettings(squatter->serverPort());
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    // Freeing the port lets the station take it on a later attempt; the wait allows up to 20 s.
    squatter.reset();
    ASSERT_TRUE(test::waitUntil([&] { return station->server().ConnectedToPort; }, 20000));
    EXPECT_EQ(w.statusLine().foreColor(), 0);
    EXPECT_EQ(w.statusLine().caption(), state->GetString(1, QStringLiteral("En attente de message...")));
    ASSERT_FALSE(ui.events.empty());
    // The last event logged when the port is finally taken is informational.
    EXPECT_EQ(ui.events.back().type, EventLogType::Information);
}

// A store that cannot open and a port already taken: the user is told both, on the status line and in
// the one balloon the tray shows; and once the port frees, the status line does not say that messages
// are awaited while the store would refuse every one of them.
TEST_F(FrmMainTest, TwoStartUpFailuresAreBothToldAndTheStoreStaysToldOnceThePortFrees) {
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Vellumo.dbo")))); // a folder where the file goes
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::Any, 0));
    folder.writeSettings(squatter->serverPort());
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // Both failures must appear in one caption and in one balloon.
    const QString port = QString::number(squatter->serverPort());
    const QString store = QStringLiteral("Message database unreachable: ");
    EXPECT_TRUE(w.statusLine().caption().contains(store)) << w.statusLine().caption().toStdString();
    EXPECT_TRUE(w.statusLine().caption().contains(port)) << w.statusLine().caption().toStdString();
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    ASSERT_NE(trayIcon(), nullptr);
    EXPECT_TRUE(trayIcon()->info.contains(store)) << trayIcon()->info.toStdString();
    EXPECT_TRUE(trayIcon()->info.contains(port)) << trayIcon()->info.toStdString();

    squatter.reset();
    ASSERT_TRUE(test::waitUntil([&] { return station->server().ConnectedToPort; }, 20000));
    // Once listening, the caption still names the store failure instead of going back to waiting.
    EXPECT_NE(w.statusLine().caption(), state->GetString(1, QStringLiteral("En attente de message...")));
    EXPECT_TRUE(w.statusLine().caption().startsWith(store)) << w.statusLine().caption().toStdString();
    EXPECT_EQ(w.statusLine().foreColor(), 192);
}

TEST_F(FrmMainTest, AFailedListenerIsShownInRedAndWrittenToTheEventLog) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // Cleared so that exactly the event logged by the failure remains.
    ui.events.clear();
    // Called directly with an error number and text, as the listener would report them.
    station->ListenerFailed(10050, QStringLiteral("Network is down"));
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    EXPECT_TRUE(w.statusLine().caption().contains(QStringLiteral("Network is down")));
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].type, EventLogType::Error);
    EXPECT_TRUE(ui.events[0].text.contains(QStringLiteral("10050")));
    ASSERT_NE(trayIcon(), nullptr);
    EXPECT_TRUE(trayIcon()->info.contains(QStringLiteral("Network is down")));
}

TEST_F(FrmMainTest, StatusLineTextWithABalloonPicksTheIconByColour) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // Text, colour and whether to show a balloon: 192 gives a warning icon.
    w.StatusBar1_SimpleText(QStringLiteral("PC9 ne semble pas connecté"), 192, true);
    EXPECT_EQ(w.statusLine().caption(), QStringLiteral("PC9 ne semble pas connecté"));
    EXPECT_EQ(w.statusLine().foreColor(), 192);
    ASSERT_NE(trayIcon(), nullptr);
    EXPECT_EQ(trayIcon()->info, QStringLiteral("PC9 ne semble pas connecté"));
    // Only the low two bits of the flags, which carry the icon kind, are compared.
    EXPECT_EQ(trayIcon()->infoFlags & 3u, 2u); // warning
    // Colour 0 gives an information icon.
    w.StatusBar1_SimpleText(QStringLiteral("PC9 à reçu le message"), 0, true);
    EXPECT_EQ(trayIcon()->infoFlags & 3u, 1u); // information
}

TEST_F(FrmMainTest, ToolbarAndMenusOpenTheOtherWindowsOnceAndClosingClosesThem) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.TeskToolbar1_ButtonClick(MainToolbar::Options);
    ASSERT_NE(w.optionsWindow(), nullptr);
    EXPECT_TRUE(w.optionsWindow()->isVisible());
    frmOptions* options = w.optionsWindow();
    // The About item opens the options window rather than a window of its own.
    w.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    EXPECT_EQ(w.optionsWindow(), options); // the open one comes forward, no second one
    // About selects tab 2 of the options window.
    EXPECT_EQ(options->tabs().currentIndex(), 2);
    w.TeskToolbar1_ButtonClick(MainToolbar::SentMessages);
    ASSERT_NE(w.historyWindow(), nullptr);
    w.TeskToolbar1_ButtonClick(MainToolbar::NetworkBrowser);
    ASSERT_NE(w.networkBrowserWindow(), nullptr);
    w.findChild<QAction*>(QStringLiteral("mnuPurge"))->trigger();
    ASSERT_NE(w.purgeWindow(), nullptr);
    EXPECT_TRUE(w.purgeWindow()->isVisible());

    // The main window asks before closing; Yes lets it end the program.
    ui.answer(mb::Yes); // the quit question
    w.close();
    EXPECT_EQ(ended, 1);
    // Each other window is either gone or hidden once the main window has closed.
    for (QWidget* other : std::initializer_list<QWidget*>{w.optionsWindow(), w.historyWindow(), w.purgeWindow(),
                                                          w.networkBrowserWindow()})
        EXPECT_TRUE(other == nullptr || !other->isVisible());
}

// Windows the user opens, kept on top (IsAlwaysOnTop is on by default): each is shown with the focus and
// left for the window manager to place (none is pinned to a place it was never given, such as the
// screen's corner under the window manager's frame).
TEST_F(FrmMainTest, WindowsTheUserOpensArePlacedByTheWindowManagerAndTakeTheFocus) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // No native window was created, so start-up never showed the main window while sending it to
    // the tray.
    EXPECT_FALSE(w.testAttribute(Qt::WA_WState_Created)) << "the main window was shown on the way to the tray";
    w.findChild<QAction*>(QStringLiteral("mnuShow"))->trigger(); // the tray menu's "Afficher Vellumo"
    w.TeskToolbar1_ButtonClick(MainToolbar::Options);
    w.TeskToolbar1_ButtonClick(MainToolbar::SentMessages);
    w.findChild<QAction*>(QStringLiteral("mnuPurge"))->trigger();
    const std::pair<const char*, QWidget*> windows[] = {
        {"main", &w}, {"options", w.optionsWindow()}, {"history", w.historyWindow()}, {"purge", w.purgeWindow()}};
    for (const auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        // WA_Moved stays off when no position was set, leaving placement to the window manager.
        EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
        // Each window is shown taking the focus.
        EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    }
}

TEST_F(FrmMainTest, ReplyToAllOpensTheComposeWindowWithTheLineAndTheQuote) {
    // ME is among the recipients and must be dropped from a reply to all.
    addRows({{"PC-A", "PC-B;ME;PC-C;", "", "Le texte d'origine", "{\\rtf1 Le texte d'origine}", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // The own name is set after start, before the reply is built.
    state->Settings.LocalStationName = QStringLiteral("ME");
    w.TeskToolbar1_ButtonClick(MainToolbar::ReplyToAll);
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(compose->isVisible());
    // Sender first, then the other recipients in their order, without ME.
    EXPECT_EQ(compose->text1().text(), QStringLiteral("PC-A;PC-B;PC-C;"));
    EXPECT_TRUE(compose->editor().toPlainText().contains(QStringLiteral("Le texte d'origine")));
    // A plain reply reuses the open compose window and replaces its line with the sender alone.
    w.TeskToolbar1_ButtonClick(MainToolbar::Reply);
    EXPECT_EQ(w.composeWindowIfOpen(), compose); // one compose window at a time
    EXPECT_EQ(compose->text1().text(), QStringLiteral("PC-A;"));
}

TEST_F(FrmMainTest, TheHistoryOpensTheComposeWindowToSendAgainOrForANewMessage) {
    // The stored rich text carries a bold run and an escaped accent; the body must come back as
    // plain text.
    addSent(QStringLiteral("POSTE-COMPTA;POSTE-DIRECTION;"), QStringLiteral("La réunion est demain"),
            QStringLiteral("{\\rtf1\\ansi La r\\'e9union est \\b demain\\b0\\par}"));
    ASSERT_NO_FATAL_FAILURE(openHistory());
    frmMain& w = *window;
    // openHistory has already checked that this is not null.
    frmSendedMessages* history = w.historyWindow();

    // "Ré-envoyer": the same line, character for character, and the same body, the caret after it.
    ASSERT_TRUE(history->toolbar().clickButton(HistoryToolbar::SendAgain));
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(compose->isVisible());
    EXPECT_EQ(compose->text1().text(), QStringLiteral("POSTE-COMPTA;POSTE-DIRECTION;"));
    EXPECT_EQ(compose->editor().plainText().trimmed(), QStringLiteral("La réunion est demain"));
    EXPECT_TRUE(compose->editor().textCursor().atEnd());
    // The compose window opens with the focus in its editor, ready to type after the copied body.
    EXPECT_EQ(compose->focusWidget(), &compose->editor());

    // "Nouveau Message": an empty compose window.
    compose->close();
    // Runs pending deletions so that the closed compose window is gone before checking that none
    // is open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.composeWindowIfOpen(), nullptr);
    ASSERT_TRUE(history->toolbar().clickButton(HistoryToolbar::NewMessage));
    compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(compose->isVisible());
    EXPECT_TRUE(compose->text1().text().isEmpty());
    EXPECT_TRUE(compose->editor().plainText().isEmpty());
}

// A sent row without rich text is sent again with its plain text, not as an empty message.
TEST_F(FrmMainTest, SendingAgainARowWithoutRichTextTakesItsText) {
    // The RTF field is empty, so the body must come from the Text field.
    addSent(QStringLiteral("POSTE-COMPTA;"), QStringLiteral("Réunion à 14 h"), QString());
    ASSERT_NO_FATAL_FAILURE(openHistory());
    frmMain& w = *window;
    frmSendedMessages* history = w.historyWindow();
    ASSERT_TRUE(history->toolbar().clickButton(HistoryToolbar::SendAgain));
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->editor().plainText(), QStringLiteral("Réunion à 14 h"));
}

TEST_F(FrmMainTest, ValiderInTheNetworkBrowserPutsTheFocusInTheComposeEditor) {
    // A fake network with one computer, POSTE-COMPTA, in the BUREAU workgroup, in force for the
    // whole test.
    test::FakeNetworkNeighbourhood net;
    ScopedNetworkNeighbourhood netScope(net);
    net.top.provider("Microsoft Windows Network").workgroup("BUREAU").computer("POSTE-COMPTA");
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // The main window is shown so that focus can move between its windows.
    w.show();
    ASSERT_TRUE(w.toolbar().clickButton(MainToolbar::NetworkBrowser));
    auto* browser = qobject_cast<frmNetWorkExplorer*>(w.networkBrowserWindow());
    ASSERT_NE(browser, nullptr);
    // The tree appears, and enumeration ends, after the window has opened; up to 10 s is allowed.
    ASSERT_TRUE(test::waitUntil([&] { return !browser->tree().isHidden() && !browser->enumerating(); }, 10000));
    // A node's key joins the provider, workgroup and computer names with no separator.
    QTreeWidgetItem* computer = browser->node(QStringLiteral("Microsoft Windows NetworkBUREAUPOSTE-COMPTA"));
    ASSERT_NE(computer, nullptr);
    // Checking the computer selects it as a recipient.
    computer->setCheckState(0, Qt::Checked);
    auto* valider = browser->findChild<PushButton*>(QStringLiteral("Btn_Valider"));
    ASSERT_NE(valider, nullptr);
    valider->click();

    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(compose->isVisible());
    // The chosen computer becomes the recipient line, ending with a semicolon.
    EXPECT_EQ(compose->text1().text(), QStringLiteral("POSTE-COMPTA;"));
    EXPECT_EQ(compose->focusWidget(), &compose->editor());
}

// Reply, reply to all and copy answer the message shown: off with none. With one message there is
// nowhere to move: only delete is on.
TEST_F(FrmMainTest, TheButtonsFollowWhatThereIsToShow) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // One character for each of reply, reply to all and copy: "1" on, "0" off.
    const auto messageButtons = [&] {
        QString s;
        for (int i : {MainToolbar::Reply, MainToolbar::ReplyToAll, MainToolbar::Copy})
            s += w.toolbar().buttonEnabled(i) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // With nothing to show, every button is off.
    EXPECT_EQ(messageButtons(), QStringLiteral("000"));
    EXPECT_EQ(navigation(), QStringLiteral("00000"));

    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("un"), QStringLiteral("{\\rtf1 un}")};
    int shown = 0;
    // RowShown counts the rows the window has displayed, since the display comes after the post
    // returns.
    QObject::connect(&w, &frmMain::RowShown, [&] { ++shown; });
    // Posts through the station's server with this station's key; 200 means it was accepted.
    ASSERT_EQ(test::postMessageToHost(*station, m, state->Settings.Key).status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 1; }, 10000));
    EXPECT_EQ(messageButtons(), QStringLiteral("111"));
    // One row: nowhere to move, so only delete is on.
    EXPECT_EQ(navigation(), QStringLiteral("00001"));

    ASSERT_EQ(test::postMessageToHost(*station, m, state->Settings.Key).status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 2; }, 10000));
    // Two rows, standing on the newer: first, previous and delete.
    EXPECT_EQ(navigation(), QStringLiteral("11001"));

    ui.answer(mb::Yes);
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);
    // Back to one row.
    EXPECT_EQ(navigation(), QStringLiteral("00001"));
    ui.answer(mb::Yes);
    w.TeskToolbar1_ButtonClick(MainToolbar::Delete);
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
    EXPECT_EQ(messageButtons(), QStringLiteral("000"));
}

// A message comes in and the user answers before the window has shown it: the reply is to that message,
// its sender and its text together.
TEST_F(FrmMainTest, AReplyAnswersTheRowWaitingToBeShown) {
    addRows({{"PC-OLD", "ME;", "", "ancien", "{\\rtf1 ancien}", kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("nouveau"), QStringLiteral("{\\rtf1 nouveau}")};
    ASSERT_EQ(test::postMessageToHost(*station, m, state->Settings.Key).status, 200);
    // The post has returned but the window has not yet displayed the new row.
    ASSERT_EQ(w.text1(0).text(), QStringLiteral("PC-OLD")); // not shown yet
    w.TeskToolbar1_ButtonClick(MainToolbar::Reply);
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    // The reply goes to the sender of the waiting row, not to the row still on screen.
    EXPECT_EQ(compose->text1().text(), QStringLiteral("PC-A;"));
    // The quoted text is that of the same waiting row.
    EXPECT_TRUE(compose->editor().plainText().endsWith(QStringLiteral("nouveau")))
        << compose->editor().plainText().toStdString();
}

// A failure on the status line is old news once a message has come in.
TEST_F(FrmMainTest, AReceivedMessageClearsAnOldFailure) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // A failure line, colour 192, with no balloon.
    w.StatusBar1_SimpleText(QStringLiteral("PC9 ne présente pas son adress IP !"), 192, false);
    int shown = 0;
    QObject::connect(&w, &frmMain::RowShown, [&] { ++shown; });
    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("un"), QStringLiteral("{\\rtf1 un}")};
    ASSERT_EQ(test::postMessageToHost(*station, m, state->Settings.Key).status, 200);
    // Waits until the row is shown and the window has come forward.
    ASSERT_TRUE(test::waitUntil([&] { return shown == 1 && w.isVisible(); }, 10000));
    // Displaying the row clears the failure line.
    EXPECT_TRUE(w.statusLine().caption().isEmpty()) << w.statusLine().caption().toStdString();
    // A success line stays.
    w.StatusBar1_SimpleText(QStringLiteral("PC2 à reçu le message"), 0, false);
    ASSERT_EQ(test::postMessageToHost(*station, m, state->Settings.Key).status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return shown == 2; }, 10000));
    // Gives any later update the chance to run before checking the caption stayed.
    test::runEventLoopFor(50);
    EXPECT_EQ(w.statusLine().caption(), QStringLiteral("PC2 à reçu le message"));
}

TEST_F(FrmMainTest, AReceivedMessageIsStoredShownAndBroughtForward) {
    // One old row, on which the window stands after First.
    addRows({{"OLD", "ME;", "", "", "", kLastYear}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    w.TeskToolbar1_ButtonClick(MainToolbar::First);
    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("Bonjour"), QStringLiteral("{\\rtf1 Bonjour}")};
    int shown = 0;
    QObject::connect(&w, &frmMain::RowShown, [&] { ++shown; });
    // Posts the message and blocks until the server has replied.
    const test::HostReply reply = test::postMessageToHost(*station, m, state->Settings.Key);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.reason.startsWith(QStringLiteral("MESSAGE:OK:")));
    // By the time the reply is back the row is stored and the window stands at the end.
    EXPECT_EQ(w.messages()->count(), 2);
    EXPECT_TRUE(w.navigation().AtEnd);
    // The reply is filled before anything is shown: the display waits for the loop.
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(w.isVisible());
    // The display follows once the event loop runs.
    ASSERT_TRUE(test::waitUntil([&] { return shown > 0; }, 10000));
    EXPECT_EQ(w.text1(0).text(), QStringLiteral("PC-A"));
    EXPECT_EQ(w.viewer().plainText(), QStringLiteral("Bonjour"));
    // A received message brings the window forward from the tray.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.text1(0).palette().color(QPalette::Base), QColor(255, 255, 255)); // received today
}

TEST_F(FrmMainTest, TheWholeReplyLeavesBeforeTheMessageIsShown) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // A raw connection to the server, so the bytes of the reply can be watched directly.
    test::TcpTestClient peer(station->server().Port);
    ASSERT_TRUE(peer.connected());
    int shown = 0;
    bool replyWasThere = false;
    QObject::connect(&w, &frmMain::RowShown, [&] {
        ++shown;
        // Without running the loop: what the peer has received at the moment the display starts.
        replyWasThere = peer.waitFor([](const QByteArray& r) { return test::completeResponseLength(r) > 0; }, 0);
    });
    PeerMessage m{QStringLiteral("PC-A"), QStringLiteral("10/12/2026 à 09:00:00"), QStringLiteral("ME;"),
                  QStringLiteral("Bonjour"), QStringLiteral("{\\rtf1 Bonjour}")};
    // A hand-built POST to /MESSAGE carrying the key header and the message body.
    peer.send(test::postRequest("/MESSAGE", test::keyHeaderLine(state->Settings.Key), m.Body(false).toUtf8()));
    ASSERT_TRUE(test::waitUntil([&] { return shown > 0; }, 10000));
    EXPECT_TRUE(replyWasThere);
    const auto response = peer.nextResponse(10000);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->startsWith("HTTP/1.1 200 MESSAGE:OK:"));
    // The whole response, from the status line to the last line of its body, reached the peer.
    EXPECT_TRUE(response->endsWith("Initialisation OK"));
    EXPECT_EQ(w.viewer().plainText(), QStringLiteral("Bonjour"));
}

TEST_F(FrmMainTest, AReplyQuotesTheWholeMessageWhenTheViewerShowsItsBeginning) {
    QByteArray words;
    // 400 words of about six characters each, far beyond the 100-character paragraph limit set
    // below.
    for (int i = 0; i < 400; ++i)
        words += "mot" + QByteArray::number(i) + " ";
    addRows({{"PC-A", "ME;", "", "", QString::fromLatin1("{\\rtf1 " + words + "\\par fin du message}"), kLastYear}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    RtfReader::Limits small;
    small.maxParagraphCharacters = 100;
    // The limits apply to what the viewer loads next, hence the click on First to show the row
    // again.
    w.viewer().setLimits(small);
    w.TeskToolbar1_ButtonClick(MainToolbar::First); // shown again, within the small limits
    ASSERT_TRUE(w.viewer().isCut());
    EXPECT_FALSE(w.viewer().plainText().contains(QStringLiteral("fin du message")));
    // A cut text ends with the cut notice, string 100, with DefaultCutNotice as its fallback.
    EXPECT_TRUE(w.viewer().toPlainText().endsWith(state->GetString(100, RichTextViewer::DefaultCutNotice())));
    w.TeskToolbar1_ButtonClick(MainToolbar::Reply);
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    const QString quoted = compose->editor().toPlainText();
    // The reply quotes the whole rich text, past the cut, down to the final paragraph.
    EXPECT_TRUE(quoted.contains(QStringLiteral("mot399 \nfin du message")));
    // The cut notice belongs to the viewer only and is not quoted.
    EXPECT_FALSE(quoted.contains(RichTextViewer::DefaultCutNotice()));
}

// The peer protocol lets a message come with an empty RTF field: it is stored with its plain text, and
// that text is what the window shows, quotes in a reply and copies, never an empty page.
struct NoRichTextCase {
    const char* name;
    const char* rtf;
    const char* text;
    // 16 * 1024 leaves the text whole; 8 cuts it.
    int maxParagraphCharacters; // the viewer's limit, so that a long text shows its beginning only
    // shown is what the viewer displays; quoted is what a reply must contain.
    const char* shown;
    const char* quoted;
};

// GoogleTest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const NoRichTextCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageWithoutRichText : public FrmMainTest, public ::testing::WithParamInterface<NoRichTextCase> {};

TEST_P(MessageWithoutRichText, ShowsQuotesAndCopiesItsText) {
    const NoRichTextCase& c = GetParam();
    // The row's Text and RTF fields come straight from the case.
    addRows({{"PC-A", "ME;", "", QString::fromUtf8(c.text), QString::fromUtf8(c.rtf), kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    RtfReader::Limits limits;
    limits.maxParagraphCharacters = c.maxParagraphCharacters;
    w.viewer().setLimits(limits);
    w.TeskToolbar1_ButtonClick(MainToolbar::First); // shown again, within these limits
    EXPECT_EQ(w.viewer().plainText(), QString::fromUtf8(c.shown));
    // Copy takes the viewer's selection, so everything is selected first.
    w.viewer().selectAll();
    w.TeskToolbar1_ButtonClick(MainToolbar::Copy);
    // The clipboard starts with the shown text; anything after it, such as the cut notice, is not
    // checked.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QString::fromUtf8(c.shown)));
    w.TeskToolbar1_ButtonClick(MainToolbar::Reply);
    frmSendMessage* compose = w.composeWindowIfOpen();
    ASSERT_NE(compose, nullptr);
    // The reply contains the full text even when the viewer showed only its beginning.
    EXPECT_TRUE(compose->editor().toPlainText().contains(QString::fromUtf8(c.quoted)))
        << compose->editor().toPlainText().toStdString();
}

// empty_rtf and blank_rtf fall back to the plain text, with CR LF becoming a single line break;
// long_text_shown_cut shows "un deux " under an 8-character limit while the reply quotes the whole
// text; rtf_kept_when_there shows and quotes the rich text over the plain one.
INSTANTIATE_TEST_SUITE_P(Fields, MessageWithoutRichText,
                         ::testing::Values(NoRichTextCase{"empty_rtf", "", "Bonjour,\r\nà demain", 16 * 1024,
                                                          "Bonjour,\nà demain", "Bonjour,\nà demain"},
                                           NoRichTextCase{"blank_rtf", " \r\n", "Réunion à 14 h", 16 * 1024,
                                                          "Réunion à 14 h", "Réunion à 14 h"},
                                           NoRichTextCase{"long_text_shown_cut", "", "un deux trois quatre cinq", 8,
                                                          "un deux ", "un deux trois quatre cinq"},
                                           NoRichTextCase{"rtf_kept_when_there", "{\\rtf1 riche}", "plat", 16 * 1024,
                                                          "riche", "riche"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmMainTest, DeletingTheFavouritesAsksFirst) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    const QString users = folder.file(QStringLiteral("Users.dbo"));
    // Copying Users.sys to Users.dbo creates the favourites file that the menu item deletes.
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Users.sys")), users));
    QAction* item = w.findChild<QAction*>(QStringLiteral("mnuDeleteCorrespondants"));
    // No leaves the file in place.
    ui.answer(mb::No);
    item->trigger();
    EXPECT_TRUE(QFile::exists(users));
    ui.answer(mb::Yes);
    item->trigger();
    // Yes deletes it.
    EXPECT_FALSE(QFile::exists(users));
    ASSERT_EQ(ui.boxes.size(), 2u);
    // Both answers came from the same kind of question, with the program's name as its title.
    EXPECT_EQ(ui.boxes[0].style, 4132);
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Vellumo"));
}

TEST_F(FrmMainTest, TheHelpButtonShowsTheHelpBalloon) {
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    auto* help = w.findChild<PushButton*>(QStringLiteral("HelpMnu"));
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_NE(trayIcon(), nullptr);
    // Strings 2 and 3 of the table are the help text and its title.
    EXPECT_EQ(trayIcon()->info, state->GetString(2, QString()));
    EXPECT_EQ(trayIcon()->infoTitle, state->GetString(3, QString()));
    // The help balloon uses the warning icon.
    EXPECT_EQ(trayIcon()->infoFlags & 3u, 2u);
}

TEST_F(FrmMainTest, ScreenshotOfAReceivedMessage) {
    using namespace test; // the picture readers
    // Rich text with a colour table whose colour 1 is (192, 0, 0), applied to "à 14 h" on the
    // second line.
    addRows({{"POSTE-COMPTA", "POSTE-ACCUEIL;", "10/12/2026 à 09:15:00", "Bonjour, la réunion est déplacée à 14 h.",
              "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red192\\green0\\blue0;}"
              "\\f0\\fs24 Bonjour,\\par la r\\'e9union est \\b d\\'e9plac\\'e9e\\b0  \\cf1 \\'e0 14 h\\cf0 .\\par}",
              kToday}});
    frmMain& w = start();
    ASSERT_TRUE(loaded);
    // A success line, colour 0, so the status line shows dark text.
    w.StatusBar1_SimpleText(QStringLiteral("POSTE-COMPTA à reçu le message"), 0, false);
    w.show();
    // Lets the shown window lay out and paint before it is grabbed.
    QCoreApplication::processEvents();
    // The pictures are saved beside the program folder, in screenshots.
    const QString dir = QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QImage shot = w.grab().toImage();
    const QImage status = w.statusLine().grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/main_window.png")));
    EXPECT_TRUE(status.save(dir + QStringLiteral("/status_line.png")));
    // The message as its rich text says: dark text from the viewer's top left, and the red run
    // ("à 14 h", colour 1 of its table) on the second line, right of where the line starts.
    const QRect viewer = rectIn(w, w.viewer(), w.viewer().rect());
    // Inset by 3 pixels so the viewer's border is not taken for text.
    const QRect text = boundsOf(shot, viewer.adjusted(3, 3, -3, -3), isDark);
    // Pixels within 60 of the message's red count as the red run.
    const QRect red = boundsOf(shot, viewer, near(qRgb(192, 0, 0), 60));
    ASSERT_FALSE(text.isNull()) << "the viewer shows no text";
    ASSERT_FALSE(red.isNull()) << "the viewer shows nothing in the message's red";
    // The text starts near the viewer's top left corner: within 16 pixels across and 24 down.
    EXPECT_LT(text.left() - viewer.left(), 16);
    EXPECT_LT(text.top() - viewer.top(), 24);
    // The red run begins lower than the first line starts and to its right.
    EXPECT_GT(red.top(), text.top() + 10) << "the red run is not on the second line";
    EXPECT_GT(red.left(), text.left() + 40);
    // More than 20 red pixels, so a stray pixel does not pass.
    EXPECT_GT(countPixels(shot, viewer, near(qRgb(192, 0, 0), 60)), 20);
    // The status line's text, at its left and in the middle of its height.
    const QRect said = boundsOf(status, status.rect().adjusted(2, 2, -2, -2), isDark);
    ASSERT_FALSE(said.isNull()) << "the status line shows no text";
    EXPECT_LT(said.left(), 16);
    // The text is centred vertically, within 3 pixels.
    EXPECT_NEAR(said.center().y(), status.height() / 2, 3);
    // The text stays within the left three quarters of the status line.
    EXPECT_LT(said.right(), status.width() * 3 / 4);
}

} // namespace
} // namespace vellumo
