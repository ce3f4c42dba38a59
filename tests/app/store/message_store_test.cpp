/*
 * Exercises the message and favourites stores on disk in a temporary folder: copying a built
 * template when the file is missing, creating the tables when no template exists, reading and
 * deleting received messages, the purge boundary, case-insensitive unique favourites and one sent
 * row per send. receive and send write rows as the receive and send handlers do, and column reads
 * one field of every row in order, so each test can state the resulting table as a plain list.
 * Each test gets its own fresh directory from the fixture.
 */
#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "app/store/store_upgrades.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/sqlite_connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // An unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the receive handler does with one message.
void receive(Recordset& rs, const QString& from, const QDateTime& when, const QString& text = "hello") {
    // addNew, setField and update store the row, and the closing moveLast leaves the recordset on
    // the newest row, so callers read back what they just stored.
    rs.addNew();
    rs.setField("FROM", from);
    rs.setField("TO", "ME;");
    // OnDate is display text with a fixed value; ReceiptDate is the real date that the purge
    // compares.
    rs.setField("OnDate", "01/03/2026 à 10:00:00");
    rs.setField("ReceiptDate", when);
    rs.setField("Text", text);
    rs.setField("RTF", "{\\rtf1 " + text + "}");
    rs.update();
    rs.moveLast();
}

void send(Database& db, const QString& to, const QDateTime& when) {
    // Opens its own recordset on the sent table and writes one row, with OnDate as text formatted
    // from the same moment as SendedDate.
    auto rs = db.openRecordset(StoreStatements::SendedTable);
    rs->addNew();
    rs->setField("FROM", "ME");
    rs->setField("TO", to);
    rs->setField("OnDate", when.toString("dd/MM/yyyy à hh:mm:ss"));
    rs->setField("SendedDate", when);
    rs->setField("Text", "t");
    rs->setField("RTF", "r");
    rs->update();
}

QStringList column(Database& db, const QString& source, const QString& field) {
    auto rs = db.openRecordset(source);
    QStringList out;
    // The count is checked first, so an empty source returns an empty list without any moveFirst.
    if (rs->recordCount() == 0)
        return out;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        out << rs->text(field);
    return out;
}

class MessageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString in(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Copies both built templates from the program folder into the temporary folder under their
    // own names, as an install would place them.
    void copyTemplates() {
        for (const char* t : {MessageStore::MessageTemplate, MessageStore::UsersTemplate})
            ASSERT_TRUE(QFile::copy(QDir(VELLUMO_PROGRAM_DIR).filePath(t), in(t)));
    }
    QTemporaryDir dir;
};

TEST_F(MessageStoreTest, BuiltTemplatesAreEmptyStoresOfTheCurrentFormat) {
    const QDir program(VELLUMO_PROGRAM_DIR);
    Database messages = Database::open(program.filePath(MessageStore::MessageTemplate));
    // Checked on the templates themselves: version 4.0, the expected columns in order, no rows,
    // and the current upgrade level.
    EXPECT_EQ(messages.version(), "4.0");
    // A copy of the template is not upgraded again: its steps are in it already.
    EXPECT_EQ(messages.userVersion(), StoreUpgrades::CurrentVersion);
    EXPECT_EQ(messages.openRecordset(StoreStatements::SelectRecived)->fieldNames(),
              QStringList({"Compteur", "FROM", "TO", "OnDate", "ReceiptDate", "Text", "RTF"}));
    EXPECT_EQ(messages.openRecordset("Sended")->fieldNames(),
              QStringList({"FROM", "TO", "OnDate", "SendedDate", "Text", "RTF"}));
    EXPECT_EQ(messages.openRecordset("Recived")->recordCount(), 0);
    Database users = Database::open(program.filePath(MessageStore::UsersTemplate));
    EXPECT_EQ(users.openRecordset("Users")->fieldNames(), QStringList({"Name"}));
    EXPECT_EQ(users.openRecordset("Users")->recordCount(), 0);
}

TEST_F(MessageStoreTest, MissingFileIsCopiedFromTheTemplateAndExistingOneKept) {
    copyTemplates();
    // The template is made read-only as installed; the copy made from it must still accept a write
    // further down.
    QFile::setPermissions(in(MessageStore::MessageTemplate), QFile::ReadOwner); // installed read-only
    // A journal left by an earlier, deleted file must not be replayed onto the copy.
    QFile stale(in(MessageStore::MessageDatabase) + "-wal");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(4096, 'x'));
    stale.close();
    // ensureFile returns true when it copied the template and false when the file was already
    // there, leaving its rows untouched.
    EXPECT_TRUE(MessageStore::ensureFile(in(MessageStore::MessageDatabase), in(MessageStore::MessageTemplate),
                                         MessageStore::Kind::Messages));
    // Byte-identical to the template, and the stale journal is gone.
    EXPECT_EQ(bytesOf(in(MessageStore::MessageDatabase)), bytesOf(in(MessageStore::MessageTemplate)));
    EXPECT_FALSE(QFile::exists(in(MessageStore::MessageDatabase) + "-wal"));
    {
        Database db = MessageStore::openMessages(dir.path());
        auto rs = db.openRecordset(StoreStatements::SelectRecived);
        EXPECT_TRUE(rs->bof() && rs->eof());
        receive(*rs, "A", QDateTime::currentDateTime()); // the copy is writable
    }
    EXPECT_FALSE(MessageStore::ensureFile(in(MessageStore::MessageDatabase), in(MessageStore::MessageTemplate),
                                          MessageStore::Kind::Messages));
    Database db = Database::open(in(MessageStore::MessageDatabase));
    EXPECT_EQ(column(db, StoreStatements::SelectRecived, "FROM"), QStringList({"A"}));
}

// With no template in the folder, opening creates the tables itself and leaves neither a template
// nor a .new file behind.
TEST_F(MessageStoreTest, MissingTemplateCreatesTheTables) {
    Database messages = MessageStore::openMessages(dir.path());
    EXPECT_EQ(messages.version(), "4.0");
    EXPECT_EQ(messages.openRecordset(StoreStatements::SelectRecived)->recordCount(), 0);
    EXPECT_EQ(messages.openRecordset(StoreStatements::SendedTable)->recordCount(), 0);
    Database users = MessageStore::openUsers(dir.path());
    EXPECT_EQ(users.openRecordset(StoreStatements::UsersTable)->recordCount(), 0);
    EXPECT_FALSE(QFile::exists(in(MessageStore::MessageTemplate)));
    EXPECT_FALSE(QFile::exists(in(MessageStore::MessageDatabase) + ".new"));
}

TEST_F(MessageStoreTest, ReceivedMessagesReadNewestLastAndDeleteShowsTheNewestLeft) {
    copyTemplates();
    Database db = MessageStore::openMessages(dir.path());
    auto rs = db.openRecordset(StoreStatements::SelectRecived);
    const QDateTime now = QDateTime::currentDateTime();
    receive(*rs, "A", now);
    // Field names are matched without regard to case, so from, FROM and ONDate all reach the
    // stored columns.
    EXPECT_EQ(rs->text("from"), "A");
    receive(*rs, "B", now);
    receive(*rs, "C", now);
    EXPECT_EQ(rs->text("FROM"), "C");
    EXPECT_EQ(rs->text("ONDate"), "01/03/2026 à 10:00:00");
    EXPECT_EQ(rs->text("RTF"), "{\\rtf1 hello}");

    // The viewer's start-up on the file as it is now.
    auto viewer = Database::open(in(MessageStore::MessageDatabase)).openRecordset(StoreStatements::SelectRecived);
    viewer->moveLast();
    EXPECT_EQ(viewer->text("FROM"), "C");
    qlonglong previous = viewer->field("Compteur").toLongLong();
    for (viewer->movePrevious(); !viewer->bof(); viewer->movePrevious()) {
        EXPECT_LT(viewer->field("Compteur").toLongLong(), previous);
        previous = viewer->field("Compteur").toLongLong();
    }

    // Deleting C and moving last lands on B; D then gets a higher counter, giving A, B, D.
    rs->deleteCurrent();
    rs->moveLast();
    EXPECT_EQ(rs->text("FROM"), "B");
    receive(*rs, "D", now);
    EXPECT_EQ(column(db, StoreStatements::SelectRecived, "FROM"), QStringList({"A", "B", "D"}));
    // Deleting the only message: moving to the last row still notifies, with nothing left to show.
    bool sawEmpty = false;
    // Three deletes empty the table, and the final moveLast must still emit Reposition, with count
    // 0 and eof, so a view can clear itself.
    QObject::connect(rs.get(), &Recordset::Reposition, [&] { sawEmpty = rs->recordCount() == 0 && rs->eof(); });
    for (int i = 0; i < 3; ++i) {
        rs->moveLast();
        rs->deleteCurrent();
    }
    rs->moveLast();
    EXPECT_TRUE(sawEmpty);
    EXPECT_TRUE(rs->bof() && rs->eof());
}

TEST_F(MessageStoreTest, PurgeDeletesStrictlyBeforeMidnightOfTheChosenDay) {
    const QDate day(2026, 3, 2);
    // The purge statements compare with a strict less-than against the chosen day at midnight.
    EXPECT_EQ(StoreStatements::PurgeRecived(day), "DELETE * FROM  Recived WHERE ReceiptDate < #2026-03-02# ;");
    EXPECT_EQ(StoreStatements::PurgeSended(day), "DELETE * FROM  Sended WHERE SendedDate < #2026-03-02# ;");
    Database db = MessageStore::openMessages(dir.path());
    auto rs = db.openRecordset(StoreStatements::SelectRecived);
    const QDateTime lastSecond(day.addDays(-1), QTime(23, 59, 59));
    const QDateTime midnight(day, QTime(0, 0));
    const QDateTime later(day, QTime(15, 30));
    // Rows one second before midnight, at midnight and later that day: only the first is older
    // than the boundary in each table.
    receive(*rs, "old", lastSecond);
    receive(*rs, "midnight", midnight);
    receive(*rs, "later", later);
    send(db, "old;", lastSecond);
    send(db, "midnight;", midnight);
    send(db, "later;", later);
    EXPECT_EQ(db.execute(StoreStatements::PurgeRecived(day)), 1);
    EXPECT_EQ(db.execute(StoreStatements::PurgeSended(day)), 1);
    EXPECT_EQ(column(db, StoreStatements::SelectRecived, "FROM"), QStringList({"midnight", "later"}));
    EXPECT_EQ(column(db, StoreStatements::SendedTable, "TO"), QStringList({"midnight;", "later;"}));
    // Moving the boundary one day on removes the two rows that were left.
    EXPECT_EQ(db.execute(StoreStatements::PurgeRecived(day.addDays(1))), 2);
}

TEST_F(MessageStoreTest, FavouritesAreUniqueWithoutRegardToCaseAndDeleteByExactName) {
    Database db = MessageStore::openUsers(dir.path());
    auto rs = db.openRecordset(StoreStatements::UsersTable);
    auto addUser = [&](const QString& name) {
        try {
            rs->addNew();
            rs->setField("Name", name);
            rs->update();
            return true;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), dberr::Duplicate);
            return false;
        }
    };
    EXPECT_TRUE(addUser("O'Neil"));
    EXPECT_TRUE(addUser("O'Neil-2"));
    EXPECT_TRUE(addUser("ONeil"));
    EXPECT_TRUE(addUser("x' OR '1'='1"));
    // Differs from an existing name only in case, so it is refused as a duplicate.
    EXPECT_FALSE(addUser("o'neil"));
    // The apostrophe is doubled, so the whole name stays one string literal and the second delete
    // matches exactly one row.
    EXPECT_EQ(StoreStatements::DeleteUser("O'Neil"), "DELETE * FROM Users WHERE Name ='O''Neil';");
    EXPECT_EQ(db.execute(StoreStatements::DeleteUser("O'Neil")), 1);
    EXPECT_EQ(db.execute(StoreStatements::DeleteUser("x' OR '1'='1")), 1);
    EXPECT_EQ(column(db, StoreStatements::UsersTable, "Name"), QStringList({"O'Neil-2", "ONeil"}));
    EXPECT_EQ(db.execute(StoreStatements::DeleteUser("oneil")), 1); // as Jet compares: without case
}

// Three recipients still make one row, with TO kept as the full list; SendedDate reads back at
// whole seconds, so the expected value drops the milliseconds.
TEST_F(MessageStoreTest, OneSendIsOneSendedRow) {
    Database db = MessageStore::openMessages(dir.path());
    const QDateTime now = QDateTime::currentDateTime();
    send(db, "A;B;C;", now);
    auto rs = db.openRecordset(StoreStatements::SendedTable);
    ASSERT_EQ(rs->recordCount(), 1);
    rs->moveFirst();
    EXPECT_EQ(rs->text("TO"), "A;B;C;");
    EXPECT_EQ(rs->dateTime("SendedDate"),
              QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
}

} // namespace
} // namespace vellumo
