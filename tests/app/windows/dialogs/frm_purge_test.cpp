// The purge window in process, offscreen, over a temporary program folder: the proposed day, the
// confirmation text, the rows left in Recived and Sended around midnight of the chosen day, and what
// the holder is told of the rows removed.
#include "app/windows/dialogs/frm_purge.h"

#include "app/core/mod_vellumo.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "app/store/store_statements.h"
#include "app/ui/push_button.h"
#include "tests/support/scoped_database_fault.h"
#include "tests/support/window_fixture.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vellumo {
namespace {

// Rows are placed a second before, at, and long after midnight of this day, so the purge cutoff
// can be checked at its edge.
const QDate kDay(2026, 3, 2);

// Each test gets a fresh program state from the window fixture, and a message store opened in the
// fixture's folder.
class FrmPurgeTest : public ::testing::Test, protected test::WindowFixture {
protected:
    FrmPurgeTest() {
        makeState();
        // db is optional so the store can be opened here, after makeState has prepared the folder.
        db.emplace(MessageStore::openMessages(folder.path()));
    }
    // The window may already be gone through a deferred delete, which nulls the QPointer; deleting
    // null does nothing.
    ~FrmPurgeTest() override { delete window.data(); }

    // One received and one sent message a second before, at, and long after midnight of kDay.
    void addRowsAroundMidnight() {
        // These three times pair by index with names: before falls on the previous day, midnight
        // is exactly 00:00 of kDay, and later is that afternoon.
        const QDateTime times[] = {QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), QDateTime(kDay, QTime(0, 0)),
                                   QDateTime(kDay, QTime(15, 30))};
        const char* names[] = {"before", "midnight", "later"};
        // Received rows go in through the received select and sent rows through the sent table;
        // each row gets only its name and date fields.
        auto received = db->openRecordset(QString::fromLatin1(StoreStatements::SelectRecived));
        auto sent = db->openRecordset(QString::fromLatin1(StoreStatements::SendedTable));
        for (int i = 0; i < 3; ++i) {
            received->addNew();
            received->setField(QStringLiteral("FROM"), QString::fromLatin1(names[i]));
            received->setField(QStringLiteral("ReceiptDate"), times[i]);
            received->update();
            sent->addNew();
            sent->setField(QStringLiteral("TO"), QString::fromLatin1(names[i]));
            sent->setField(QStringLiteral("SendedDate"), times[i]);
            sent->update();
        }
    }

    // Reads one field of every row from first to eof, in recordset order, which the tests compare
    // as ordered lists.
    QStringList column(const char* source, const char* field) {
        QStringList values;
        auto rs = db->openRecordset(QString::fromLatin1(source));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            values << rs->text(QString::fromLatin1(field));
        return values;
    }
    QStringList received() { return column(StoreStatements::SelectRecived, "FROM"); }
    QStringList sent() { return column(StoreStatements::SendedTable, "TO"); }

    frmPurge& open() {
        // Form_Load runs before show, and it sets the proposed day and the label text the tests
        // read.
        window = new frmPurge(*state, *loader, MessagePurge(*db));
        window->Form_Load();
        window->show();
        return *window;
    }
    void choose(const QDate& day) {
        window->calendar().setSelectedDate(day);
        // The date-click handler is called directly, as a user's click would call it; this is how
        // the label and the chosen cutoff change.
        window->MonthView1_DateClick(day);
    }
    // Windows closed with deleteLater are destroyed only here, which is what makes window turn
    // null in the tests.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::optional<Database> db;
    QPointer<frmPurge> window;
};

TEST_F(FrmPurgeTest, ProposesTheDay180DaysBackAndNamesIt) {
    // Turning the setting off shows that the topmost flag does not follow it.
    state->Settings.IsAlwaysOnTop = false; // the purge window is topmost all the same
    frmPurge& w = open();
    // Without a language the interface is French, its dates too, whatever the system's locale.
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(w.calendar().locale(), french);
    const QDate proposed = QDate::currentDate().addDays(-180);
    EXPECT_EQ(w.calendar().selectedDate(), proposed);
    EXPECT_EQ(w.label2().text(), QStringLiteral("Les messages antérieurs au ") + frmPurge::ShortDate(proposed, french) +
                                     QStringLiteral(" seront supprimés"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Purger les anciens messages"));

    choose(kDay);
    EXPECT_EQ(w.label2().text(), QStringLiteral("Les messages antérieurs au ") + frmPurge::ShortDate(kDay, french) +
                                     QStringLiteral(" seront supprimés"));
}

TEST_F(FrmPurgeTest, NoLeavesBothTablesAndTheWindowAsTheyWere) {
    addRowsAroundMidnight();
    frmPurge& w = open();
    choose(kDay);
    // The answer is queued before the click so that the confirmation box returns it; the test's
    // name calls this answer No.
    ui.answer(7);
    w.validerButton().click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The prompt's date uses QLocale(French) with its default country, and the text is kept
    // exactly as the window writes it, line break included.
    EXPECT_EQ(ui.boxes[0].prompt, QStringLiteral("Êtes-vous sûr de voulour supprimer les messages \r\nantérieurs au ") +
                                      frmPurge::ShortDate(kDay, QLocale(QLocale::French)) + QStringLiteral(" ?"));
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Vellumo"));
    EXPECT_EQ(ui.boxes[0].style, 4132);
    settle();
    // ASSERT rather than EXPECT, because the next line dereferences window.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(received().size(), 3);
    EXPECT_EQ(sent().size(), 3);
}

// Records one call of the purge callback: the received and sent row counts removed, and whether
// both statements succeeded.
struct Purged {
    int received, sent;
    bool complete;
};

TEST_F(FrmPurgeTest, YesDeletesWhatCameBeforeMidnightOfTheChosenDayAndCloses) {
    addRowsAroundMidnight();
    frmPurge& w = open();
    std::vector<Purged> told;
    w.setPurged([&](int r, int s, bool complete) { told.push_back({r, s, complete}); });
    choose(kDay);
    ui.answer(6);
    w.validerButton().click();
    // Only before is removed from each table: 23:59:59 of the previous day falls before midnight,
    // while 00:00 and 15:30 of kDay do not, so each count is 1.
    EXPECT_EQ(received(), QStringList({"midnight", "later"}));
    EXPECT_EQ(sent(), QStringList({"midnight", "later"}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].received, 1);
    EXPECT_EQ(told[0].sent, 1);
    EXPECT_TRUE(told[0].complete);
    settle();
    EXPECT_FALSE(window);
}

TEST_F(FrmPurgeTest, AFailingStatementIsShownAndTheWindowStaysOpen) {
    addRowsAroundMidnight();
    frmPurge& w = open();
    choose(kDay);
    ui.answer(6);
    std::vector<Purged> told;
    w.setPurged([&](int r, int s, bool complete) { told.push_back({r, s, complete}); });
    {
        // Making the second DeleteWhere fail lets the first statement, on Recived, succeed. The
        // fault is scoped, so it ends before received() and sent() read the tables below.
        test::ScopedDatabaseFault fault("DeleteWhere", 2); // the purge of Sended
        w.validerButton().click();
        EXPECT_TRUE(fault.fired());
    }
    // The holder learns of the received messages that went all the same.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].received, 1);
    EXPECT_FALSE(told[0].complete);
    // The first box is the confirmation and the second reports the failure; the failure is also
    // logged as an event.
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].style, 16);
    EXPECT_TRUE(ui.boxes[1].prompt.startsWith(QStringLiteral("La purge de la base de messages a échoué")));
    EXPECT_FALSE(ui.events.empty());
    EXPECT_EQ(received(), QStringList({"midnight", "later"})); // the first statement had run
    EXPECT_EQ(sent().size(), 3);
    settle();
    // After a failure the window is not scheduled for deletion, so it survives settle.
    EXPECT_TRUE(window);
}

TEST_F(FrmPurgeTest, AFailureIsToldInTheLanguageOfTheProgram) {
    state->Localisation.LoadStrings(QStringLiteral("English"));
    frmPurge& w = open();
    ui.answer(6);
    // Failing the first DeleteWhere with no rows present is enough to reach the error path; only
    // the language of the text is checked.
    test::ScopedDatabaseFault fault("DeleteWhere", 1);
    w.validerButton().click();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[1].prompt.startsWith(QStringLiteral("The purge of the message database failed: ")))
        << ui.boxes[1].prompt.toStdString();
}

TEST_F(FrmPurgeTest, AnnulerClosesAndDeletesNothing) {
    addRowsAroundMidnight();
    frmPurge& w = open();
    choose(kDay);
    w.annulerButton().click();
    settle();
    EXPECT_FALSE(window);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(received().size(), 3);
    EXPECT_EQ(sent().size(), 3);
}

TEST_F(FrmPurgeTest, TranslatedWhenALanguageIsSetAndScreenshot) {
    state->Settings.CurrentLanguage = QStringLiteral("English");
    state->Localisation.LoadStrings(QStringLiteral("English"));
    frmPurge& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Purge old messages"));
    EXPECT_EQ(w.annulerButton().caption(), QStringLiteral("&Cancel"));
    EXPECT_EQ(w.calendar().locale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(w.label2().text(), QStringLiteral("Messages older than %1 will be deleted")
                                     .arg(frmPurge::ShortDate(QDate::currentDate().addDays(-180),
                                                              QLocale(QLocale::English, QLocale::UnitedKingdom))));
    // Lets pending layout and paint run before the window is torn down.
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    // The window was built over *state, so it is deleted before makeState replaces the state.
    delete window.data();
    makeState(); // no language, no string table
    frmPurge& french = open();
    QCoreApplication::processEvents();
    // The picture saved is of the French default window, not the English one checked above.
    EXPECT_TRUE(french.grab().save(dir + QStringLiteral("/purge.png")));
}

} // namespace
} // namespace vellumo
