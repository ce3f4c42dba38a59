// The sent-message history in process, offscreen, over a temporary program folder: browsing table
// Sended, the colours of today's and older messages, delete with Yes and No, and send again.
#include "app/windows/history/frm_sended_messages.h"

#include "app/core/mod_vellumo.h"
#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "app/windows/history/history_toolbar.h"
#include "platform/drawing/system_colors.h"
#include "platform/richtext/rich_text_viewer.h"
#include "platform/widgets/tesk_toolbar.h"
#include "tests/support/navigation_states.h"
#include "tests/support/window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vellumo {
namespace {

// One row for the Sended table; the tests write it with addSent and read it back through the
// window. `sent` fills SendedDate, and the tests use it to pick the today or older colour.
struct Sent {
    QString to, onDate, text, rtf;
    QDateTime sent;
};

// Both instants are read once, when the file's statics are initialised, so every test shares the
// same notion of today.
const QDateTime kToday = QDateTime::currentDateTime();
// One day back, so a row stamped with it is older than today and, per the browsing test, shows on
// the older colour.
const QDateTime kYesterday = QDateTime::currentDateTime().addDays(-1);

// Wraps the given text in a minimal RTF document with one Arial font. For example, rtfOf("un")
// gives {\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs20 un\par}. The text is taken as Latin-1, so RTF
// escapes such as \'e9 pass through as written.
QString rtfOf(const char* text) {
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + QString::fromLatin1(text) +
           QStringLiteral("\\par}");
}

class FrmSendedMessagesTest : public ::testing::Test, protected test::WindowFixture {
protected:
    // The program state is built before any test body, so a test can change settings (as the
    // English one does) before calling open().
    FrmSendedMessagesTest() { makeState(); }
    // The QPointer is null once the window has deleted itself, as in the Quit test, and deleting a
    // null pointer does nothing.
    ~FrmSendedMessagesTest() override { delete window.data(); }

    void addSent(const std::vector<Sent>& rows) {
        // Each call opens the store itself and releases the recordset before closing it, so no
        // recordset outlives the database it came from.
        Database db = MessageStore::openMessages(folder.path());
        auto rs = db.openRecordset(QString::fromLatin1(StoreStatements::SendedTable));
        for (const Sent& r : rows) {
            rs->addNew();
            // The sender is the same for every row; only the recipients, dates and bodies vary
            // between tests.
            rs->setField(QStringLiteral("FROM"), QStringLiteral("POSTE-ACCUEIL"));
            rs->setField(QStringLiteral("TO"), r.to);
            rs->setField(QStringLiteral("OnDate"), r.onDate);
            rs->setField(QStringLiteral("SendedDate"), r.sent);
            rs->setField(QStringLiteral("Text"), r.text);
            rs->setField(QStringLiteral("RTF"), r.rtf);
            // update() commits the row; without it the added row is not written.
            rs->update();
        }
        rs.reset();
        db.close();
    }

    int rowsLeft() {
        // Opens the database file with a fresh connection, separate from the window's, so the
        // count is what the store holds after a delete.
        Database db = Database::open(folder.file(QStringLiteral("Vellumo.dbo")));
        return db.openRecordset(QString::fromLatin1(StoreStatements::SendedTable))->recordCount();
    }

    // Construction and Form_Load are separate steps, and the tests depend on Form_Load having run
    // before they look at the boxes or the toolbar.
    frmSendedMessages& open() {
        // The station makes the database at start-up; the history finds it there.
        MessageStore::openMessages(folder.path()).close();
        window = new frmSendedMessages(*state, *loader);
        window->Form_Load();
        return *window;
    }

    // Buttons 9 to 13 as "first previous next last delete", 1 for on.
    QString navigation() { return test::navigationStates(window->toolbar()); }
    // Index 1 is the date box and 2 the recipients box, as the text checks in the tests show; Base
    // is the colour their background is painted with.
    QColor boxColour(int i) { return window->text1(i).palette().color(QPalette::Base); }
    // Calls the handler with both the index and that button's key, the same pair the toolbar
    // passes.
    void click(int button) { window->TeskToolbar1_ButtonClick(button, window->toolbar().buttonKey(button)); }

    // A guarded pointer, so a window that deletes itself leaves it null instead of dangling.
    QPointer<frmSendedMessages> window;
};

TEST_F(FrmSendedMessagesTest, AnEmptyHistoryShowsNothingAndDisablesTheNavigation) {
    frmSendedMessages& w = open();
    // With no rows all five navigation buttons are off.
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
    EXPECT_TRUE(w.text1(1).text().isEmpty());
    EXPECT_TRUE(w.text1(2).text().isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Messages envoyés"));
    EXPECT_EQ(w.toolbar().buttonCount(), 22);
    // Button 22 is the last one, and it carries the key Annule2.
    EXPECT_EQ(w.toolbar().buttonKey(22), QStringLiteral("Annule2"));
    EXPECT_EQ(w.toolbar().buttonToolTipText(2), QStringLiteral("Ré-envoyer"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint); // IsAlwaysOnTop by default
}

TEST_F(FrmSendedMessagesTest, WithoutTheDatabaseFileTheHistoryIsEmptyAndTheFailureLogged) {
    // open() is not called here, so the folder has no database file and Form_Load finds nothing to
    // open.
    window = new frmSendedMessages(*state, *loader);
    window->Form_Load();
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
    // With no file the window keeps no recordset, and the failure goes to the recorded events
    // instead.
    EXPECT_EQ(window->messages(), nullptr);
    EXPECT_FALSE(ui.events.empty());
    for (int button : {HistoryToolbar::First, HistoryToolbar::Previous, HistoryToolbar::Next, HistoryToolbar::Last,
                       HistoryToolbar::Delete, HistoryToolbar::SendAgain})
        click(button);              // nothing to move, delete or send
    EXPECT_EQ(ui.boxes.size(), 1u); // the delete question; Yes or No, there is nothing to delete
}

TEST_F(FrmSendedMessagesTest, OneMessageSentTodayShowsOnTheWindowColour) {
    addSent({{"POSTE-COMPTA;", "10/12/2026 à 09:15:00", "Bonjour", rtfOf("Bonjour"), kToday}});
    frmSendedMessages& w = open();
    // Reading 11001: first and previous are on, next and last are off, and delete is on, because
    // the window starts on the newest (last) row.
    EXPECT_EQ(navigation(), QStringLiteral("11001"));
    EXPECT_TRUE(w.navigation().AtEnd);
    EXPECT_EQ(w.text1(1).text(), QStringLiteral("10/12/2026 à 09:15:00"));
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("POSTE-COMPTA;"));
    EXPECT_EQ(w.viewer().plainText().trimmed(), QStringLiteral("Bonjour"));
    // The background colour is compared as a QColor, after converting it from the system colour
    // that MessageNavigation names for today.
    const QColor window = SystemColors::toQColor(MessageNavigation::TodayColour);
    EXPECT_EQ(boxColour(1), window);
    EXPECT_EQ(boxColour(2), window);
    EXPECT_EQ(w.viewer().backColor(), window);
}

// A row whose RTF field is empty (written by another program, or a script) shows its plain text.
TEST_F(FrmSendedMessagesTest, AMessageWithoutRichTextShowsItsText) {
    addSent({{"POSTE-COMPTA;", "10/12/2026 à 09:15:00", "Bonjour,\r\nà demain", "", kToday}});
    frmSendedMessages& w = open();
    // The CR-LF pair in the stored text comes back as one line break in the viewer.
    EXPECT_EQ(w.viewer().plainText(), QStringLiteral("Bonjour,\nà demain"));
}

TEST_F(FrmSendedMessagesTest, BrowsesTheTableAndCorrectsMovesPastEitherEnd) {
    // Rows are read in the order they were added, so C, the last written, is the one shown first.
    addSent({{"A;", "1", "", rtfOf("un"), kYesterday},
             {"B;", "2", "", rtfOf("deux"), kYesterday},
             {"C;", "3", "", rtfOf("trois"), kToday}});
    frmSendedMessages& w = open();
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("C;"));
    EXPECT_EQ(navigation(), QStringLiteral("11001"));

    click(HistoryToolbar::First); // first
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("A;"));
    // On the first row, first and previous turn off, while next, last and delete stay on.
    EXPECT_EQ(navigation(), QStringLiteral("00111"));
    const QColor grey = SystemColors::toQColor(MessageNavigation::OlderColour);
    EXPECT_EQ(boxColour(1), grey);
    EXPECT_EQ(w.viewer().backColor(), grey);

    click(HistoryToolbar::Next); // next
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("B;"));
    // On a middle row every button is on.
    EXPECT_EQ(navigation(), QStringLiteral("11111"));
    click(HistoryToolbar::Previous); // previous: on the first row, previous and first stay on until a move goes past it
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("A;"));
    EXPECT_EQ(navigation(), QStringLiteral("11111"));
    click(HistoryToolbar::Previous); // before the start: back on the first row with AtStart
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("A;"));
    EXPECT_TRUE(w.navigation().AtStart);
    EXPECT_EQ(navigation(), QStringLiteral("00111"));

    click(HistoryToolbar::Last); // last
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("C;"));
    EXPECT_EQ(navigation(), QStringLiteral("11001"));
    EXPECT_EQ(boxColour(2), SystemColors::toQColor(MessageNavigation::TodayColour));
    click(HistoryToolbar::Next); // next is disabled here, but a call past the end is corrected all the same
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("C;"));
    EXPECT_TRUE(w.navigation().AtEnd);
}

TEST_F(FrmSendedMessagesTest, DeleteAsksFirstAndNoChangesNothing) {
    addSent({{"A;", "1", "", rtfOf("un"), kYesterday}, {"B;", "2", "", rtfOf("deux"), kToday}});
    frmSendedMessages& w = open();
    click(HistoryToolbar::First);
    ui.answer(7); // No
    click(HistoryToolbar::Delete);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].prompt, QStringLiteral("Êtes-vous sur de vouloir détruire ce message ? "));
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Supprimer un message..."));
    // The style value is passed through to the box as written in the window.
    EXPECT_EQ(ui.boxes[0].style, 4132);
    EXPECT_EQ(rowsLeft(), 2);
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("A;"));

    // The current row goes; the window then moves to the last row, so B is shown and AtEnd is set.
    ui.answer(6); // Yes: the shown one goes, the newest left is shown
    click(HistoryToolbar::Delete);
    EXPECT_EQ(rowsLeft(), 1);
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("B;"));
    EXPECT_TRUE(w.navigation().AtEnd);
    EXPECT_EQ(navigation(), QStringLiteral("11001"));

    ui.answer(6); // the last one: nothing left to browse
    // The third answer deletes B, which was the only row left.
    click(HistoryToolbar::Delete);
    EXPECT_EQ(rowsLeft(), 0);
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
}

// Deleting the last message leaves nothing on screen and nothing to send again.
TEST_F(FrmSendedMessagesTest, AfterTheLastMessageIsDeletedNothingIsShownOrSentAgain) {
    addSent({{"POSTE-COMPTA;", "10/12/2026 à 09:15:00", "Bonjour", rtfOf("Bonjour"), kYesterday}});
    frmSendedMessages& w = open();
    int resent = 0;
    // Counts resend calls, so the test can show that Send again reaches nothing once the history
    // is empty.
    w.setResend([&](const QString&, const QString&, const QString&) { ++resent; });
    ASSERT_EQ(w.text1(2).text(), QStringLiteral("POSTE-COMPTA;"));
    ui.answer(6);
    click(HistoryToolbar::Delete);
    ASSERT_EQ(rowsLeft(), 0);
    EXPECT_EQ(navigation(), QStringLiteral("00000"));
    EXPECT_TRUE(w.text1(1).text().isEmpty());
    EXPECT_TRUE(w.text1(2).text().isEmpty());
    EXPECT_TRUE(w.viewer().plainText().isEmpty());
    // An emptied history falls back to today's colour rather than keeping the colour of the row
    // that was deleted.
    EXPECT_EQ(boxColour(1), SystemColors::toQColor(MessageNavigation::TodayColour)); // not the grey of the old one
    EXPECT_FALSE(w.toolbar().buttonEnabled(HistoryToolbar::SendAgain));
    click(HistoryToolbar::SendAgain);
    EXPECT_EQ(resent, 0);
}

// Whatever moves the recordset while the question is open, Yes deletes the row that was shown.
TEST_F(FrmSendedMessagesTest, DeleteRemovesTheRowShownWhenItAsked) {
    addSent({{"A;", "1", "", rtfOf("un"), kToday}, {"B;", "2", "", rtfOf("deux"), kToday}});
    frmSendedMessages& w = open();
    click(HistoryToolbar::First);
    ASSERT_EQ(w.text1(2).text(), QStringLiteral("A;"));
    // The hook runs while the question is open and moves the recordset to B. The Yes answer must
    // still remove A, which is what was on screen.
    ui.onBox = [&](const test::ShownBox&) { w.messages()->moveLast(); };
    ui.answer(6);
    click(HistoryToolbar::Delete);
    EXPECT_EQ(rowsLeft(), 1);
    EXPECT_EQ(w.text1(2).text(), QStringLiteral("B;"));
}

TEST_F(FrmSendedMessagesTest, SendAgainHandsTheRecipientsLineAndBodyToTheComposeWindow) {
    // The body holds an escaped accent and bold, and it must reach the compose window byte for
    // byte as it was stored.
    const QString rtf = rtfOf("r\\'e9union \\b demain\\b0");
    addSent({{"POSTE-COMPTA;POSTE-DIRECTION;", "1", "", rtf, kToday}});
    frmSendedMessages& w = open();
    QString recipients, body, text;
    int newMail = 0;
    w.setResend([&](const QString& r, const QString& b, const QString& t) {
        recipients = r;
        body = b;
        text = t;
    });
    w.setNewMail([&] { ++newMail; });
    // clickButton reports whether the button took the click, so a disabled or hidden Send again
    // would fail here.
    EXPECT_TRUE(w.toolbar().clickButton(HistoryToolbar::SendAgain));
    EXPECT_EQ(recipients, QStringLiteral("POSTE-COMPTA;POSTE-DIRECTION;"));
    // The body is the stored RTF unchanged, not a copy re-encoded by the viewer.
    EXPECT_EQ(body, rtf);
    EXPECT_TRUE(text.isEmpty()); // the row's plain text, empty here
    EXPECT_TRUE(w.toolbar().clickButton(HistoryToolbar::NewMessage));
    EXPECT_EQ(newMail, 1);
    EXPECT_FALSE(w.toolbar().buttonVisible(3)); // no action in this window
}

TEST_F(FrmSendedMessagesTest, QuitClosesTheWindow) {
    open();
    window->show();
    click(HistoryToolbar::Close);
    // The window goes through a deferred delete, so the posted DeferredDelete events are sent by
    // hand here. Only then does the guarded pointer become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(FrmSendedMessagesTest, TranslatedWhenALanguageIsSetAndScreenshot) {
    addSent({{"POSTE-COMPTA;POSTE-DIRECTION;", "10/12/2026 à 09:15:00", "",
              QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue192;}\\f0\\fs24 "
                             "La r\\'e9union de \\b demain\\b0  est \\cf1 confirm\\'e9e\\cf0 .\\par}"),
              kToday}});
    // The language is set before open(), so Form_Load builds the texts in English.
    state->Settings.CurrentLanguage = QStringLiteral("English");
    frmSendedMessages& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sent messages"));
    EXPECT_EQ(w.toolbar().buttonToolTipText(2), QStringLiteral("Send again"));
    EXPECT_EQ(w.toolbar().buttonToolTipText(22), QStringLiteral("Quit"));

    w.show();
    // Showing the window and running the pending events lets it lay out and paint before grab().
    QCoreApplication::processEvents();
    // The screenshot goes into a screenshots folder next to the program folder; mkpath creates it
    // if it is missing.
    const QString dir = QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/sent_messages.png")));
}

} // namespace
} // namespace vellumo
