/*
 * Exercises the store's Database and Recordset on a temporary file: creating and opening files,
 * defining tables, adding, reading, moving through and deleting rows, the DELETE texts that
 * execute accepts, transactions, date storage, durability settings and copying tables from another
 * file. The fixture gives every test a fresh file holding one empty Notes table, and recordsets
 * are opened either from a table name or from a SELECT text. Expected failures are checked through
 * errorOf, which turns a thrown RuntimeError into its number. DatabaseFaults and
 * ScopedDatabaseFault hook named steps of the store, which lets tests count steps and inject
 * result codes to check that a failure leaves no partial work.
 */
#include "platform/runtime/local_clock.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/database.h"
#include "platform/store/database_faults.h"
#include "platform/store/sqlite_connection.h"
#include "tests/support/scoped_database_fault.h"
#include "tests/support/scoped_environment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <ctime>

namespace vellumo {
namespace {

// Runs f and returns the number of the RuntimeError it throws, or 0 when it throws nothing; every
// caught error must also carry a description. Exceptions of other types pass through to the test.
template <typename F> int errorOf(F f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        EXPECT_FALSE(e.description().isEmpty());
        return e.number();
    }
    return 0;
}

// Local date-time on the given day of a fixed month; for example at(2, 10, 0, 0) is day 2 at
// 10:00:00. The tests only compare these values with each other and with what is read back.
const QDateTime at(int day, int h, int m, int s) {
    return QDateTime(QDate(2026, 3, day), QTime(h, m, s));
}

// A store of one table shaped like the program's: a counter, reserved-word names, a date, long text.
class DatabaseTest : public ::testing::Test {
protected:
    // Each test gets its own file in a new temporary directory, created with version "4.0", which
    // DurableSettingsAreInForce reads back. The Notes table quotes the reserved word FROM as a
    // column name and uses AUTOINCREMENT for its counter. db goes out of scope at the end of
    // SetUp, so tests open the file again through path.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.dbo");
        Database db = Database::create(path, "4.0");
        db.define("CREATE TABLE Notes (Id INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, \"FROM\" TEXT, "
                  "Stamp DATETIME, Body TEXT)");
    }

    // Adds one row through addNew, setField and update; FROM gets the title with a "PC-" prefix so
    // tests can check a second text field against the first.
    void add(Recordset& rs, const QString& title, const QDateTime& stamp, const QString& body = QString()) {
        rs.addNew();
        rs.setField("Title", title);
        rs.setField("FROM", "PC-" + title);
        rs.setField("Stamp", stamp);
        rs.setField("Body", body);
        rs.update();
    }

    // Reads through a new Database on the same file, so the result is what the file holds and not
    // any open recordset's state. Title is asked in lower case, which works because field lookup
    // ignores case.
    QStringList titles(const QString& source) {
        auto rs = Database::open(path).openRecordset(source);
        QStringList out;
        if (rs->recordCount() == 0)
            return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << rs->text("title");
        return out;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(DatabaseTest, EmptyTableIsAtBofAndEofAndRefusesMoves) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordCount(), 0);
    int repositions = 0;
    QObject::connect(rs.get(), &Recordset::Reposition, [&] { ++repositions; });
    rs->moveFirst(); // nothing to move to: stays at both ends, and says so
    rs->moveLast();
    // Two notifications, one per move, though neither move changed the position.
    EXPECT_EQ(repositions, 2);
    EXPECT_TRUE(rs->bof() && rs->eof());
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), dberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->movePrevious(); }), dberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->field("Title"); }), dberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->deleteCurrent(); }), dberr::NoCurrentRecord);
}

TEST_F(DatabaseTest, ReadsInTheOrderAsked) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    add(*rs, "b", at(2, 10, 0, 0));
    add(*rs, "c", at(1, 10, 0, 0));
    add(*rs, "a", at(3, 10, 0, 0));
    EXPECT_EQ(titles("SELECT * FROM Notes ORDER BY Id"), QStringList({"b", "c", "a"}));
    // Opened by table name, the rows come in counter order, as with ORDER BY Id.
    EXPECT_EQ(titles("Notes"), QStringList({"b", "c", "a"}));
    EXPECT_EQ(titles("SELECT * FROM Notes ORDER BY title"), QStringList({"a", "b", "c"}));
    // The stamps are day 2 for b, day 1 for c and day 3 for a, so descending order gives a, b, c.
    EXPECT_EQ(titles("SELECT * FROM Notes ORDER BY Stamp DESC"), QStringList({"a", "b", "c"}));
    // The #...# literal is read as a date: only days 1 and 2 lie before day 3, and ascending order
    // gives c, then b.
    EXPECT_EQ(titles("SELECT * FROM Notes WHERE Stamp < #2026-03-03# ORDER BY Stamp"), QStringList({"c", "b"}));
}

// The behaviour of a recordset is the same whether it finds its rows through the table's key (in the
// counter's order) or keeps the keys it read (any other order); the titles sort as the counter does.
struct Order {
    const char* name;
    const char* source;
};

class DatabaseOrders : public DatabaseTest, public ::testing::WithParamInterface<Order> {};

// ByCounter and ByTable read in counter order; ByTitle sorts by title, and the tests add their
// titles in alphabetical order, so every case expects the same sequence.
INSTANTIATE_TEST_SUITE_P(Recordsets, DatabaseOrders,
                         ::testing::Values(Order{"ByCounter", "SELECT * FROM Notes ORDER BY Id"},
                                           Order{"ByTable", "Notes"},
                                           Order{"ByTitle", "SELECT * FROM Notes ORDER BY Title"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DatabaseOrders, AddKeepsTheCurrentRowAndAppendsTheNewOne) {
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    add(*rs, "first", at(1, 8, 0, 0));
    EXPECT_TRUE(rs->bof()); // was empty: no current row until a move
    EXPECT_EQ(rs->recordCount(), 1);
    rs->moveLast();
    add(*rs, "second", at(1, 9, 0, 0));
    // Adding does not move the recordset: the current row is still the one moveLast reached before
    // the add.
    EXPECT_EQ(rs->text("Title"), "first");
    EXPECT_EQ(rs->recordCount(), 2);
    rs->moveLast();
    // Field names match without regard to case: TITLE, from and stamp all find their columns.
    EXPECT_EQ(rs->text("TITLE"), "second");
    EXPECT_EQ(rs->text("from"), "PC-second");
    EXPECT_EQ(rs->dateTime("stamp"), at(1, 9, 0, 0));
    EXPECT_GT(rs->field("Id").toLongLong(), 0);
    // fieldNames keeps the table's column order and case, FROM without its quotes.
    EXPECT_EQ(rs->fieldNames(), QStringList({"Id", "Title", "FROM", "Stamp", "Body"}));
}

TEST_F(DatabaseTest, CounterIncreasesAndIsNeverReused) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    add(*rs, "a", at(1, 0, 0, 0));
    add(*rs, "b", at(1, 0, 0, 0));
    rs->moveLast();
    const qlonglong last = rs->field("Id").toLongLong();
    rs->deleteCurrent();
    // AUTOINCREMENT keeps SQLite from reusing the id of the deleted last row, so c gets a larger
    // id than b had.
    add(*rs, "c", at(1, 0, 0, 0));
    rs->moveLast();
    EXPECT_GT(rs->field("Id").toLongLong(), last);
    rs->addNew();
    // The counter column is refused with ReadOnlyField even inside an add, whatever the case of
    // its name.
    EXPECT_EQ(errorOf([&] { rs->setField("id", 99); }), dberr::ReadOnlyField);
}

TEST_F(DatabaseTest, FieldErrorsAreClear) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    // Before addNew there is no row being added, so both setField and update fail with NoAddNew.
    EXPECT_EQ(errorOf([&] { rs->setField("Title", "x"); }), dberr::NoAddNew);
    EXPECT_EQ(errorOf([&] { rs->update(); }), dberr::NoAddNew);
    rs->addNew();
    EXPECT_EQ(errorOf([&] { rs->setField("Nope", "x"); }), dberr::FieldNotFound);
    // A byte array is refused for a text column and unreadable text for a date column; the ISO
    // text set below is accepted.
    EXPECT_EQ(errorOf([&] { rs->setField("Body", QByteArray("raw")); }), err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { rs->setField("Stamp", "yesterday"); }), err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { rs->setField("Id", 5); }), dberr::ReadOnlyField);
    rs->setField("Stamp", "2026-03-01T10:00:00");
    rs->update();
    EXPECT_EQ(rs->recordCount(), 1);
    // A missing table and an ORDER BY on an unknown column fail with different numbers.
    EXPECT_EQ(errorOf([&] { db.openRecordset("Missing"); }), dberr::TableNotFound);
    EXPECT_EQ(errorOf([&] { db.openRecordset("SELECT * FROM Notes ORDER BY Nope"); }), dberr::FieldNotFound);
}

TEST_P(DatabaseOrders, MovesReachBofAndEofOnceAndNotifyEveryReposition) {
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    for (const char* t : {"a", "b", "c"})
        add(*rs, t, at(1, 0, 0, 0));
    int repositions = 0;
    QObject::connect(rs.get(), &Recordset::Reposition, [&] { ++repositions; });
    rs->moveLast();
    EXPECT_EQ(rs->text("Title"), "c");
    rs->moveNext();
    // Stepping past the last row sets eof but leaves bof false, and a second step past it fails.
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), dberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->field("Title"); }), dberr::NoCurrentRecord);
    rs->movePrevious();
    EXPECT_EQ(rs->text("Title"), "c");
    rs->moveFirst();
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(errorOf([&] { rs->movePrevious(); }), dberr::NoCurrentRecord);
    rs->moveNext();
    EXPECT_EQ(rs->text("Title"), "a");
    // Six notifications for six moves that succeeded: moveLast, moveNext, movePrevious, moveFirst,
    // movePrevious, moveNext. The two moves that failed and the failed field read emitted nothing.
    EXPECT_EQ(repositions, 6);
}

TEST_P(DatabaseOrders, RepositionHandlerMayMoveAgain) {
    // The viewer's way: past the end it moves back to the last row from inside the notification.
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    for (const char* t : {"a", "b"})
        add(*rs, t, at(1, 0, 0, 0));
    QStringList shown;
    // The handler runs inside the move that emitted it and moves again; that nested move emits its
    // own Reposition, which is the call that records a title.
    QObject::connect(rs.get(), &Recordset::Reposition, [&] {
        if (rs->eof())
            rs->moveLast();
        else if (rs->bof())
            rs->moveFirst();
        else
            shown << rs->text("Title");
    });
    rs->moveLast();
    rs->moveNext();
    rs->moveFirst();
    rs->movePrevious();
    // moveLast shows b; moveNext reaches eof and the handler's moveLast shows b again; moveFirst
    // shows a; movePrevious reaches bof and the handler's moveFirst shows a again.
    EXPECT_EQ(shown, QStringList({"b", "b", "a", "a"}));
}

TEST_P(DatabaseOrders, DeleteLeavesTheRowDeletedUntilTheNextMove) {
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    for (const char* t : {"a", "b", "c"})
        add(*rs, t, at(1, 0, 0, 0));
    rs->moveFirst();
    rs->moveNext();
    rs->deleteCurrent();
    // The deleted row stays current: reading or deleting it again fails with RecordDeleted, while
    // recordCount has already dropped from 3 to 2.
    EXPECT_EQ(errorOf([&] { rs->field("Title"); }), dberr::RecordDeleted);
    EXPECT_EQ(errorOf([&] { rs->deleteCurrent(); }), dberr::RecordDeleted);
    EXPECT_EQ(rs->recordCount(), 2);
    // The next move goes on from the deleted row's place, to c.
    rs->moveNext();
    EXPECT_EQ(rs->text("Title"), "c");
    EXPECT_EQ(titles("Notes"), QStringList({"a", "c"}));
    rs->deleteCurrent();
    rs->moveLast();
    rs->deleteCurrent();
    // After deleting c, the last row left is a; once a is deleted too, the recordset is at bof and
    // eof both, without a further move.
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(titles("Notes"), QStringList());
}

TEST_P(DatabaseOrders, ABookmarkComesBackToItsRowWhereverThePositionWent) {
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    for (const char* t : {"a", "b"})
        add(*rs, t, at(1, 0, 0, 0));
    rs->moveFirst();
    // The bookmark of a is taken before c is added and still leads back to a after the position
    // has moved to c.
    const std::int64_t a = rs->bookmark();
    add(*rs, "c", at(1, 0, 0, 0));
    rs->moveLast();
    EXPECT_EQ(rs->text("Title"), "c");
    int repositions = 0;
    QObject::connect(rs.get(), &Recordset::Reposition, [&] { ++repositions; });
    rs->setBookmark(a);
    // setBookmark counts as a move and emits Reposition once.
    EXPECT_EQ(repositions, 1);
    EXPECT_EQ(rs->text("Title"), "a");
    rs->deleteCurrent();
    EXPECT_EQ(titles("Notes"), QStringList({"b", "c"}));
    // A row the recordset no longer holds, and no current row at all.
    EXPECT_EQ(errorOf([&] { rs->setBookmark(a); }), dberr::NotABookmark);
    EXPECT_EQ(errorOf([&] { rs->bookmark(); }), dberr::RecordDeleted);
    rs->moveLast();
    // moveLast then moveNext leaves the position past the end, where there is no row to bookmark.
    rs->moveNext();
    EXPECT_EQ(errorOf([&] { rs->bookmark(); }), dberr::NoCurrentRecord);
}

TEST_P(DatabaseOrders, RowsDeletedElsewhereReadAsDeletedUntilRequery) {
    Database db = Database::open(path);
    auto rs = db.openRecordset(GetParam().source);
    for (const char* t : {"a", "b"})
        add(*rs, t, at(1, 0, 0, 0));
    rs->moveFirst();
    // A second Database on the same file deletes a while the recordset has a as its current row;
    // that row now reads as deleted.
    EXPECT_EQ(Database::open(path).execute("DELETE * FROM Notes WHERE Title = 'a'"), 1);
    EXPECT_EQ(errorOf([&] { rs->field("Title"); }), dberr::RecordDeleted);
    int repositions = 0;
    QObject::connect(rs.get(), &Recordset::Reposition, [&] { ++repositions; });
    rs->requery();
    // requery reads the rows again and emits Reposition once; afterwards b, the only row left, is
    // current.
    EXPECT_EQ(repositions, 1);
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->text("Title"), "b");
}

// Opening the table in its counter's order and moving to the newest row takes as many steps of
// statements with a thousand rows as with one: nothing grows with the history.
TEST_F(DatabaseTest, OpeningInTheCounterOrderReadsNoRowsButTheOnesShown) {
    // Empties the table and adds the given number of rows with one connection, then, on a new
    // connection, counts the hook's calls while opening in counter order, moving to the last row
    // and reading its title. The hook returns 0, and with it every step goes on as usual.
    auto stepsToOpenAndShowNewest = [this](int rows) {
        {
            Database db = Database::open(path);
            db.execute("DELETE * FROM Notes");
            auto rs = db.openRecordset("Notes");
            for (int i = 0; i < rows; ++i)
                add(*rs, QString::number(i), at(1, 0, 0, 0));
        }
        Database db = Database::open(path);
        int steps = 0;
        DatabaseFaults::install([&steps](std::string_view) {
            ++steps;
            return 0;
        });
        auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
        rs->moveLast();
        const QString newest = rs->text("Title");
        DatabaseFaults::clear();
        EXPECT_EQ(newest, QString::number(rows - 1));
        return steps;
    };
    // Equal counts for 1000 rows and for 1 show that neither opening nor moveLast reads the rows
    // one by one.
    EXPECT_EQ(stepsToOpenAndShowNewest(1000), stepsToOpenAndShowNewest(1));
}

// The count is the table's, counted when asked and kept by the recordset's own adds and deletes.
TEST_F(DatabaseTest, TheCountOfARecordsetInTheCounterOrder) {
    Database db = Database::open(path);
    {
        auto rs = db.openRecordset("Notes");
        for (const char* t : {"a", "b", "c", "d"})
            add(*rs, t, at(1, 0, 0, 0));
    }
    // Deleting b before the recordset opens leaves the ids 1, 3 and 4, with a gap where b was.
    EXPECT_EQ(db.execute("DELETE * FROM Notes WHERE Title = 'b'"), 1);
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    // singleRow is false with three rows; it is checked again at the end with one.
    EXPECT_FALSE(rs->singleRow());
    EXPECT_EQ(rs->recordCount(), 3);
    add(*rs, "e", at(1, 0, 0, 0));
    EXPECT_EQ(rs->recordCount(), 4);
    rs->moveFirst();
    rs->moveNext(); // over the gap that b left
    EXPECT_EQ(rs->text("Title"), "c");
    rs->deleteCurrent();
    EXPECT_EQ(rs->recordCount(), 3);
    rs->movePrevious();
    // From the deleted c, the previous row is a, and the gap b left is skipped again.
    EXPECT_EQ(rs->text("Title"), "a");
    rs->moveLast();
    EXPECT_EQ(rs->text("Title"), "e");
    rs->movePrevious();
    EXPECT_EQ(rs->text("Title"), "d");
    // Besides e, only a and d are left, hence 2.
    EXPECT_EQ(db.execute("DELETE * FROM Notes WHERE Title <> 'e'"), 2);
    EXPECT_TRUE(db.openRecordset("Notes")->singleRow());
}

TEST_F(DatabaseTest, TextsOfAnyLengthAndCharacterComeBackUnchanged) {
    QString body;
    // Every code point from 0 to 255, NUL included, then é, €, an emoji that QString holds as a
    // surrogate pair, and CR LF: 262 UTF-16 units per copy, so 20000 copies make 5,240,000.
    for (int i = 0; i < 256; ++i)
        body += QChar(i);
    body += QString::fromUtf8("é€😀\r\n");
    body = body.repeated(20000); // about 5 MB
    {
        Database db = Database::open(path);
        auto rs = db.openRecordset("Notes");
        add(*rs, QString(), at(1, 0, 0, 0), body);
    }
    // Read back through a new connection, so the comparison is with the file's content.
    auto rs = Database::open(path).openRecordset("Notes");
    rs->moveFirst();
    EXPECT_EQ(rs->text("Body"), body);
    EXPECT_TRUE(rs->field("Title").metaType().id() == QMetaType::QString); // an empty text, not a null
}

TEST_F(DatabaseTest, DatesAreStoredAsIsoLocalTimeToTheSecond) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    // The 750 milliseconds are dropped, not rounded: 23:59:59.750 stays 23:59:59 and does not move
    // to the next day.
    add(*rs, "a", QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 750)));
    rs->moveFirst();
    EXPECT_EQ(rs->text("Stamp"), "2026-03-01T23:59:59");
    EXPECT_EQ(rs->dateTime("Stamp"), at(1, 23, 59, 59));
    // dateTime on a text column whose value is not a date fails with TypeMismatch.
    EXPECT_EQ(errorOf([&] { rs->dateTime("Title"); }), err::TypeMismatch);
    // In the file itself, so that other readers order and compare the same way.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT Stamp FROM Notes", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "2026-03-01T23:59:59");
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

// A date at any offset is written as the local wall-clock time of its instant, in a zone with summer time.
struct StoredDate {
    const char* name;
    QDateTime value;
    const char* stored;
};

class DatabaseDates : public DatabaseTest, public ::testing::WithParamInterface<StoredDate> {
protected:
    // TZ is set to a zone with summer time, and LocalClock keeps today's offset, so cases far from
    // today check that a stored time uses the offset of the value's own instant and not the kept
    // one.
    void SetUp() override {
        DatabaseTest::SetUp();
        env.set("TZ", QByteArray("Europe/Paris"));
        tzset();
        LocalClock::zoneChanged();
        LocalClock::now(); // the offset of today is kept, as after a first receipt
    }
    // Drops the offset kept under this zone so later tests compute their own.
    void TearDown() override { LocalClock::zoneChanged(); }
    test::ScopedEnvironment env;
};

TEST_P(DatabaseDates, AreStoredAsTheLocalTimeOfTheirInstant) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    add(*rs, "a", GetParam().value);
    rs->moveFirst();
    EXPECT_EQ(rs->text("Stamp"), GetParam().stored);
}

// Worked through for Paris: 12:00 UTC is 14:00 in July at +2 and 13:00 in January at +1; 13:00 at
// +01:00 in July is 12:00 UTC, so 14:00; 13:00 at +02:00 in January is 11:00 UTC, so 12:00. The
// last case is the end of the four-digit years.
INSTANTIATE_TEST_SUITE_P(
    Offsets, DatabaseDates,
    ::testing::Values(
        StoredDate{"LocalSummer", QDateTime(QDate(2026, 7, 1), QTime(14, 0), Qt::LocalTime), "2026-07-01T14:00:00"},
        StoredDate{"UtcSummer", QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC), "2026-07-01T14:00:00"},
        StoredDate{"UtcWinter", QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC), "2026-01-15T13:00:00"},
        StoredDate{"WinterOffsetInSummer", QDateTime(QDate(2026, 7, 1), QTime(13, 0), Qt::OffsetFromUTC, 3600),
                   "2026-07-01T14:00:00"},
        StoredDate{"SummerOffsetInWinter", QDateTime(QDate(2026, 1, 15), QTime(13, 0), Qt::OffsetFromUTC, 7200),
                   "2026-01-15T12:00:00"},
        StoredDate{"FarAhead", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::LocalTime),
                   "9999-12-31T23:59:59"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, TheClockOfTheReceiptIsStoredAsTheLocalTime) {
    test::ScopedEnvironment env;
    env.set("TZ", QByteArray("Asia/Kolkata"));
    tzset();
    // The offset is dropped so the first call to now below computes it for this zone.
    LocalClock::zoneChanged();
    Database db = Database::open(path);
    auto rs = db.openRecordset("Notes");
    const QDateTime now = LocalClock::now();
    add(*rs, "a", now);
    rs->moveFirst();
    // The stored text must match Qt's own local conversion of the same instant, formatted as the
    // store writes it.
    EXPECT_EQ(rs->text("Stamp"),
              QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::LocalTime).toString("yyyy-MM-ddTHH:mm:ss"));
    LocalClock::zoneChanged();
}

// Each set of fields gets its own statement: a row never takes the fields of the add before it.
TEST_F(DatabaseTest, RowsAddedWithDifferentFieldsKeepTheirOwn) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    auto addOnly = [&](const char* field, const QString& value) {
        rs->addNew();
        rs->setField(field, value);
        rs->update();
    };
    addOnly("Title", "t1");
    addOnly("Body", "b2");
    add(*rs, "t3", at(1, 0, 0, 0), "b3");
    // t4 follows a full add and sets only Title; its Body and FROM must not take b3 and PC-t3.
    addOnly("Title", "t4");
    QStringList rows;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows << rs->text("Title") + "/" + rs->text("Body") + "/" + rs->text("FROM");
    // text gives an empty string for the fields a row never set.
    EXPECT_EQ(rows, QStringList({"t1//", "/b2/", "t3/b3/PC-t3", "t4//"}));
}

// A statement that a row read is using is not lent to a read that runs meanwhile (here from inside
// the step, where the fault hook is asked): each gets its own row.
TEST_F(DatabaseTest, AReadInsideAnotherReadOfTheSameTableGetsItsOwnRow) {
    Database db = Database::open(path);
    auto outer = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    add(*outer, "a", at(1, 0, 0, 0));
    add(*outer, "b", at(1, 0, 0, 0));
    auto inner = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    outer->moveFirst();
    inner->moveLast();
    QString innerTitle;
    // The hook is called on every step; on the first SelectRow step it reads inner's title. The
    // guard is set before that read because the nested read goes through SelectRow too and would
    // otherwise enter again.
    DatabaseFaults::install([&](std::string_view step) {
        if (step == "SelectRow" && innerTitle.isEmpty()) {
            innerTitle = QStringLiteral("reading");
            innerTitle = inner->text("Title");
        }
        return 0;
    });
    const QString outerTitle = outer->text("Title");
    DatabaseFaults::clear();
    EXPECT_EQ(outerTitle, "a");
    EXPECT_EQ(innerTitle, "b");
}

TEST_F(DatabaseTest, DefinitionsRunOneStatementOnly) {
    Database db = Database::open(path);
    // Two statements in one define fail as an engine error and the first, CREATE TABLE A, does not
    // run either; blank text fails the same way.
    EXPECT_EQ(errorOf([&] { db.define("CREATE TABLE A (x); DROP TABLE Notes"); }), dberr::Engine);
    EXPECT_EQ(errorOf([&] { db.define("   "); }), dberr::Engine);
    // Notes is still there and empty, so the DROP did not run.
    EXPECT_EQ(db.openRecordset("Notes")->recordCount(), 0);
    EXPECT_EQ(errorOf([&] { db.openRecordset("A"); }), dberr::TableNotFound);
}

TEST_F(DatabaseTest, ATransactionKeepsAllOfItsWorkOrNone) {
    {
        Database db = Database::open(path);
        EXPECT_EQ(db.userVersion(), 0);
        EXPECT_EQ(errorOf([&] {
                      db.inTransaction([&] {
                          db.define("ALTER TABLE Notes ADD COLUMN Extra TEXT");
                          db.setUserVersion(7);
                          throw RuntimeError(dberr::DiskError, "test", "The work fails.");
                      });
                  }),
                  dberr::DiskError);
        // The thrown work is undone: both the user version and the new column are gone, and the
        // thrown error reaches the caller with its own number.
        EXPECT_EQ(db.userVersion(), 0);
        EXPECT_FALSE(db.openRecordset("Notes")->fieldNames().contains("Extra"));
        db.inTransaction([&] {
            db.define("ALTER TABLE Notes ADD COLUMN Extra TEXT");
            db.setUserVersion(7);
        });
    }
    // A new connection sees the committed column and version, so they are in the file.
    Database again = Database::open(path);
    EXPECT_EQ(again.userVersion(), 7);
    EXPECT_TRUE(again.openRecordset("Notes")->fieldNames().contains("Extra"));
}

struct Deletion {
    const char* name;
    const char* sql;
    QStringList left;
};

void PrintTo(const Deletion& c, std::ostream* os) {
    *os << c.name;
}

class DatabaseDelete : public DatabaseTest, public ::testing::WithParamInterface<Deletion> {};

TEST_P(DatabaseDelete, RunsTheJetTextWithBoundValues) {
    {
        Database db = Database::open(path);
        auto rs = db.openRecordset("Notes");
        add(*rs, "before", at(1, 23, 59, 59));
        add(*rs, "O'Neil", at(2, 0, 0, 0));
        add(*rs, "o'neil", at(2, 0, 0, 1));
        add(*rs, "after", at(2, 12, 0, 0));
        const int removed = db.execute(QString::fromUtf8(GetParam().sql));
        // removed is the count execute reports, checked against the four rows added.
        EXPECT_EQ(removed, 4 - GetParam().left.size());
    }
    EXPECT_EQ(titles("Notes"), GetParam().left);
}

// The stamps are day 1 at 23:59:59 and day 2 at 00:00:00, 00:00:01 and 12:00, so < #day 2# removes
// only the first and < #day 3# all four. 'O''Neil' matches one title, case included. In the
// injection case the quoted text is a single value that matches no title, so nothing goes. Extra
// spaces and a trailing semicolon are accepted.
INSTANTIATE_TEST_SUITE_P(
    Statements, DatabaseDelete,
    ::testing::Values(
        Deletion{"BeforeMidnight", "DELETE * FROM  Notes WHERE Stamp < #2026-03-02# ;", {"O'Neil", "o'neil", "after"}},
        Deletion{"BeforeNextDay", "DELETE * FROM  Notes WHERE Stamp < #2026-03-03# ;", {}},
        Deletion{"QuotedName", "DELETE * FROM Notes WHERE Title ='O''Neil';", {"before", "o'neil", "after"}},
        Deletion{"InjectionIsJustAName",
                 "DELETE * FROM Notes WHERE Title ='x'' OR ''1''=''1';",
                 {"before", "O'Neil", "o'neil", "after"}},
        Deletion{"Everything", "DELETE * FROM Notes", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, ExecuteRefusesWhatIsNotADelete) {
    Database db = Database::open(path);
    // Only DELETE is accepted; the other failures name a missing table, a missing column, or a
    // value that is not a date.
    EXPECT_EQ(errorOf([&] { db.execute("SELECT * FROM Notes"); }), dberr::BadStatement);
    EXPECT_EQ(errorOf([&] { db.execute("DELETE * FROM Nope"); }), dberr::TableNotFound);
    EXPECT_EQ(errorOf([&] { db.execute("DELETE * FROM Notes WHERE Nope = 1"); }), dberr::FieldNotFound);
    EXPECT_EQ(errorOf([&] { db.execute("DELETE * FROM Notes WHERE Stamp < 'soon'"); }), err::TypeMismatch);
}

TEST_F(DatabaseTest, DurableSettingsAreInForce) {
    Database full = Database::open(path);
    // By default a file opens in WAL mode with synchronous 2 (FULL); Durability::Normal gives 1
    // (NORMAL).
    EXPECT_EQ(full.journalMode(), "wal");
    EXPECT_EQ(full.synchronous(), 2);
    EXPECT_EQ(Database::open(path, Database::Durability::Normal).synchronous(), 1);
    EXPECT_EQ(full.version(), "4.0");
}

TEST_F(DatabaseTest, FilesThatCannotBeOpened) {
    // Opening a missing file fails without creating it.
    EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("missing.dbo")); }), dberr::FileNotFound);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.dbo")));
    // create refuses a path that already holds a file.
    EXPECT_EQ(errorOf([&] { Database::create(path, "4.0"); }), dberr::AlreadyExists);
    QFile text(dir.filePath("text.dbo"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("this is not a database, just some text that is long enough").repeated(100));
    text.close();
    // Reading the version of a text file fails with NotADatabase.
    EXPECT_EQ(errorOf([&] { Database::inspect(text.fileName()).version(); }), dberr::NotADatabase);
    // A file of the engine without the store's version table.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // An SQLite file without the store's version table gives an empty version rather than an
    // error.
    EXPECT_EQ(Database::inspect(dir.filePath("plain.db")).version(), QString());
}

// step names where the fault is injected, resultCode is the SQLite code returned there, and number
// is the error the caller must see.
struct Fault {
    const char* name;
    const char* step;
    int resultCode;
    int number;
};

void PrintTo(const Fault& c, std::ostream* os) {
    *os << c.name;
}

class DatabaseFault : public DatabaseTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(DatabaseFault, AFailedAddLosesNothingAndTheNextAddWorks) {
    Database db = Database::open(path);
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    add(*rs, "kept", at(1, 0, 0, 0));
    {
        test::ScopedDatabaseFault fault(GetParam().step, 1, GetParam().resultCode);
        EXPECT_EQ(errorOf([&] { add(*rs, "lost", at(1, 0, 0, 0)); }), GetParam().number);
        EXPECT_TRUE(fault.fired());
    }
    // After the failure the count is unchanged and the add is over, so setField needs a new
    // addNew.
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(errorOf([&] { rs->setField("Title", "x"); }), dberr::NoAddNew);
    add(*rs, "next", at(1, 0, 0, 0));
    EXPECT_EQ(titles("Notes"), QStringList({"kept", "next"}));
}

// A write error and a full disk both map to DiskError, busy to Locked and corrupt to NotADatabase.
INSTANTIATE_TEST_SUITE_P(Faults, DatabaseFault,
                         ::testing::Values(Fault{"DiskError", "InsertRow", SQLITE_IOERR_WRITE, dberr::DiskError},
                                           Fault{"DiskFull", "InsertRow", SQLITE_FULL, dberr::DiskError},
                                           Fault{"Locked", "InsertRow", SQLITE_BUSY, dberr::Locked},
                                           Fault{"Corrupt", "InsertRow", SQLITE_CORRUPT, dberr::NotADatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, FaultsAtOpenDeleteAndPurge) {
    {
        test::ScopedDatabaseFault fault("open");
        // A fault while opening is reported as DiskError.
        EXPECT_EQ(errorOf([&] { Database::open(path); }), dberr::DiskError);
    }
    Database db = Database::open(path);
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    add(*rs, "a", at(1, 0, 0, 0));
    rs->moveFirst();
    {
        test::ScopedDatabaseFault fault("DeleteRow");
        EXPECT_EQ(errorOf([&] { rs->deleteCurrent(); }), dberr::DiskError);
    }
    EXPECT_EQ(rs->text("Title"), "a"); // still current, still there
    {
        test::ScopedDatabaseFault fault("DeleteWhere");
        EXPECT_EQ(errorOf([&] { db.execute("DELETE * FROM Notes"); }), dberr::DiskError);
    }
    // The failed DELETE removed nothing.
    EXPECT_EQ(titles("Notes"), QStringList({"a"}));
}

TEST_F(DatabaseTest, UniqueValuesRefuseDuplicates) {
    Database db = Database::open(path);
    db.define("CREATE TABLE Users (Name TEXT NOT NULL UNIQUE COLLATE NOCASE)");
    auto rs = db.openRecordset("Users");
    rs->addNew();
    rs->setField("name", "PC1");
    rs->update();
    rs->addNew();
    rs->setField("Name", "pc1");
    // COLLATE NOCASE makes pc1 equal to PC1, so the second update fails with Duplicate and the
    // count stays at 1.
    EXPECT_EQ(errorOf([&] { rs->update(); }), dberr::Duplicate);
    EXPECT_EQ(rs->recordCount(), 1);
}

class DatabaseCopy : public DatabaseTest {
protected:
    // Builds an older file at version 3.0 whose Notes has a Gone column and neither FROM, Stamp
    // nor Body, plus a second table Extra. Deleting c leaves a and b while the counter has already
    // reached 3.
    QString makeSource() {
        const QString source = dir.filePath("old.dbo");
        Database old = Database::create(source, "3.0");
        old.define("CREATE TABLE Notes (Id INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, Gone TEXT)");
        old.define("CREATE TABLE Extra (Value TEXT)");
        auto rs = old.openRecordset("Notes");
        for (const char* t : {"a", "b", "c"}) {
            rs->addNew();
            rs->setField("Title", t);
            rs->setField("Gone", "x");
            rs->update();
        }
        rs->moveLast();
        rs->deleteCurrent(); // the counter stays at 3
        auto extra = old.openRecordset("Extra");
        extra->addNew();
        extra->setField("Value", "kept");
        extra->update();
        return source;
    }
};

TEST_F(DatabaseCopy, CopiesEveryTableWithItsCountersAndVersionStays) {
    const QString source = makeSource();
    Database db = Database::open(path);
    db.copyTablesFrom(source);
    // The target keeps its own version; the source's 3.0 is not copied.
    EXPECT_EQ(db.version(), "4.0");
    EXPECT_EQ(titles("SELECT * FROM Notes ORDER BY Id"), QStringList({"a", "b"}));
    auto extra = db.openRecordset("Extra");
    extra->moveFirst();
    EXPECT_EQ(extra->text("Value"), "kept");
    auto rs = db.openRecordset("SELECT * FROM Notes ORDER BY Id");
    add(*rs, "d", at(1, 0, 0, 0));
    rs->moveLast();
    // The counter comes across too: a, b and the deleted c brought it to 3, so the next add gets 4
    // and not 3.
    EXPECT_EQ(rs->field("Id").toLongLong(), 4);
}

TEST_F(DatabaseCopy, AFailedCopyCopiesNothingAndCanBeRunAgain) {
    const QString source = makeSource();
    Database db = Database::open(path);
    {
        test::ScopedDatabaseFault fault("CopyRows", 2);
        EXPECT_EQ(errorOf([&] { db.copyTablesFrom(source); }), dberr::DiskError);
    }
    // Neither the Notes rows nor the Extra table remain after the failed copy, and the second run
    // then copies the rows.
    EXPECT_EQ(titles("Notes"), QStringList());
    EXPECT_EQ(errorOf([&] { db.openRecordset("Extra"); }), dberr::TableNotFound);
    db.copyTablesFrom(source);
    EXPECT_EQ(titles("Notes"), QStringList({"a", "b"}));
}

} // namespace
} // namespace vellumo
