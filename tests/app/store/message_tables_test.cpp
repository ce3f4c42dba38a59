/*
 * Checks the row tables over the message and user stores: each column is written alone and read
 * back, each row struct's column list is matched against the fields its store returns, and the
 * moves, count, deletion, bookmarks, change signal and purge of the tables are exercised. The
 * fixture opens both stores in a fresh temporary folder for every test, so each test starts from
 * empty tables. The helpers work on any row type through its Columns list, whose entries carry a
 * name, a counter flag and a variant of member pointers. One parameterised test can therefore
 * cover every column of the Recived, Sended and Users tables.
 */
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "app/store/store_statements.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/recordset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace vellumo {
namespace {

// A distinctive value for every kind of column, and the default of the row struct for the others.
const QString kText = QString::fromUtf8("Réunion à 10h ; \"FROM\" l'été {\\rtf1 é}");
// Holds whole seconds only, so the equality checks in holdsOnly do not depend on the store keeping
// milliseconds.
const QDateTime kWhen(QDate(2026, 3, 1), QTime(10, 15, 30));

// Looks up a column by exact, case-sensitive name. It returns nullptr when no name matches, and
// the caller turns that into an assertion failure instead of a dereference.
template <typename Row> const Column<Row>* findColumn(std::span<const Column<Row>> columns, const char* name) {
    for (const Column<Row>& column : columns)
        if (qstrcmp(column.name, name) == 0)
            return &column;
    return nullptr;
}

// Fills one column of a fresh row; the counter is left to the store.
template <typename Row> Row rowWith(const Column<Row>& column) {
    Row row;
    // Visits the member pointer held in the column's variant. A member whose type is neither
    // QString nor QDateTime, such as the counter, keeps its default, so the store is free to
    // assign it.
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(row.*member)>;
            // Only the branch that matches the member's type is compiled, so kText is never
            // assigned to a date member.
            if constexpr (std::is_same_v<Value, QString>)
                row.*member = kText;
            else if constexpr (std::is_same_v<Value, QDateTime>)
                row.*member = kWhen;
        },
        column.member);
    return row;
}

// True when the column holds what rowWith put in it, and every other column of the row its default.
template <typename Row>
::testing::AssertionResult holdsOnly(const Row& read, std::span<const Column<Row>> columns, const Column<Row>& filled) {
    for (const Column<Row>& column : columns) {
        // Counter columns are skipped because the store assigns their value, so neither a default
        // nor a filled value can be expected.
        if (column.counter)
            continue;
        const bool ok = std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(read.*member)>;
                // Every column other than the filled one must equal a value-initialised Value, for
                // example an empty QString or a null QDateTime.
                if (&column != &filled)
                    return read.*member == Value{};
                if constexpr (std::is_same_v<Value, QString>)
                    return read.*member == kText;
                else if constexpr (std::is_same_v<Value, QDateTime>)
                    return read.*member == kWhen;
                else
                    return true;
            },
            column.member);
        // Stops at the first mismatch and names both the mismatching column and the column that
        // was filled.
        if (!ok)
            return ::testing::AssertionFailure() << "column " << column.name << " after filling " << filled.name;
    }
    return ::testing::AssertionSuccess();
}

template <typename Row> QStringList namesOf(std::span<const Column<Row>> columns) {
    QStringList names;
    for (const Column<Row>& column : columns)
        names << QString::fromLatin1(column.name);
    return names;
}

// Lower-cases the names before sorting, so neither order nor case matters: "FROM","Compteur" and
// "compteur","from" compare equal.
QStringList sorted(QStringList names) {
    for (QString& name : names)
        name = name.toLower();
    names.sort();
    return names;
}

// dir is declared before the databases, so the databases are destroyed first and the folder is
// removed last.
class MessageTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // If the folder cannot be made, the ASSERT in SetUp fails fatally and gtest skips the test
        // body, so the stores are only opened in a valid folder.
        messages.emplace(MessageStore::openMessages(dir.path()));
        users.emplace(MessageStore::openUsers(dir.path()));
    }
    // Builds a received row with only a sender and a receipt date; every other column keeps its
    // default.
    static Received received(const QString& from, const QDateTime& when) {
        Received row;
        row.FROM = from;
        row.ReceiptDate = when;
        return row;
    }

    QTemporaryDir dir;
    std::optional<Database> messages, users;
};

// ---- every column written and read back through its one name ---------------------------------------

struct ColumnRow {
    // The table name is spelt as the store spells it. Any value other than "Recived" or "Sended"
    // falls to the Favourites branch.
    const char* table;
    const char* column;
};

class ColumnRoundTrip : public MessageTablesTest, public ::testing::WithParamInterface<ColumnRow> {};

TEST_P(ColumnRoundTrip, AColumnReadsBackWhatWasWrittenAndNoOtherColumnChanges) {
    const ColumnRow p = GetParam();
    // The three branches differ only in their table and row types.
    if (qstrcmp(p.table, "Recived") == 0) {
        ReceivedMessages table(*messages);
        const Column<Received>* column = findColumn(ReceivedMessages::Columns, p.column);
        ASSERT_NE(column, nullptr);
        table.add(rowWith(*column));
        // Adding does not move onto the new row. moveLast lands on it because the store is fresh
        // and the row is its only one.
        table.moveLast();
        EXPECT_TRUE(holdsOnly(table.current(), ReceivedMessages::Columns, *column));
    } else if (qstrcmp(p.table, "Sended") == 0) {
        SentMessages table(*messages);
        const Column<Sent>* column = findColumn(SentMessages::Columns, p.column);
        ASSERT_NE(column, nullptr);
        table.add(rowWith(*column));
        table.moveLast();
        EXPECT_TRUE(holdsOnly(table.current(), SentMessages::Columns, *column));
    } else {
        Favourites table(*users);
        const Column<Favourite>* column = findColumn(Favourites::Columns, p.column);
        ASSERT_NE(column, nullptr);
        table.add(rowWith(*column));
        table.moveLast();
        EXPECT_TRUE(holdsOnly(table.current(), Favourites::Columns, *column));
    }
}

// Each instance is named "<table>_<column>", for example "Recived_FROM", which keeps to the
// letters, digits and underscores that gtest accepts in names.
INSTANTIATE_TEST_SUITE_P(Tables, ColumnRoundTrip,
                         ::testing::Values(ColumnRow{"Recived", "FROM"}, ColumnRow{"Recived", "TO"},
                                           ColumnRow{"Recived", "OnDate"}, ColumnRow{"Recived", "ReceiptDate"},
                                           ColumnRow{"Recived", "Text"}, ColumnRow{"Recived", "RTF"},
                                           ColumnRow{"Sended", "FROM"}, ColumnRow{"Sended", "TO"},
                                           ColumnRow{"Sended", "OnDate"}, ColumnRow{"Sended", "SendedDate"},
                                           ColumnRow{"Sended", "Text"}, ColumnRow{"Sended", "RTF"},
                                           ColumnRow{"Users", "Name"}),
                         [](const auto& info) { return std::string(info.param.table) + "_" + info.param.column; });

// A column added to the schema and not to the row struct (or the other way round) is caught here.
TEST_F(MessageTablesTest, TheColumnsOfEachRowAreTheFieldsOfItsTable) {
    // Compares against the fields of the statements used to read each table, so a column missing
    // on either side makes the lists differ.
    EXPECT_EQ(sorted(namesOf(ReceivedMessages::Columns)),
              sorted(messages->openRecordset(StoreStatements::SelectRecived)->fieldNames()));
    EXPECT_EQ(sorted(namesOf(SentMessages::Columns)),
              sorted(messages->openRecordset(StoreStatements::SendedTable)->fieldNames()));
    EXPECT_EQ(sorted(namesOf(Favourites::Columns)),
              sorted(users->openRecordset(StoreStatements::UsersTable)->fieldNames()));
}

// ---- moves, count, delete -------------------------------------------------------------------------

TEST_F(MessageTablesTest, ReceivedRowsAreBrowsedInTheOrderTheyCame) {
    ReceivedMessages table(*messages);
    // On an empty table both bof and eof are true, and count is zero.
    EXPECT_TRUE(table.bof() && table.eof());
    EXPECT_EQ(table.count(), 0);
    for (const char* from : {"A", "B", "C"})
        table.add(received(QString::fromLatin1(from), kWhen));
    EXPECT_EQ(table.count(), 3);
    EXPECT_THROW(table.current(), RuntimeError); // adding does not move onto a row

    table.moveFirst();
    const Received first = table.current();
    EXPECT_EQ(first.FROM, "A");
    table.moveNext();
    EXPECT_EQ(table.current().FROM, "B");
    // The store gives later rows a greater Compteur, so B's counter exceeds A's.
    EXPECT_GT(table.current().Compteur, first.Compteur);
    table.moveLast();
    EXPECT_EQ(table.current().FROM, "C");
    table.movePrevious();
    EXPECT_EQ(table.current().FROM, "B");
    table.moveLast();
    // Moving past the last row sets eof, and current then throws like it does when not on a row.
    table.moveNext();
    EXPECT_TRUE(table.eof());
    EXPECT_THROW(table.current(), RuntimeError);
}

TEST_F(MessageTablesTest, DeletingTheCurrentRowLeavesTheOthersInOrder) {
    ReceivedMessages table(*messages);
    for (const char* from : {"A", "B", "C"})
        table.add(received(QString::fromLatin1(from), kWhen));
    table.moveFirst();
    table.moveNext();
    table.deleteCurrent();
    EXPECT_EQ(table.count(), 2);
    EXPECT_THROW(table.current(), RuntimeError); // still on the deleted row until the next move
    table.moveFirst();
    EXPECT_EQ(table.current().FROM, "A");
    table.moveNext();
    EXPECT_EQ(table.current().FROM, "C");
    // Deleting C and then A empties the table, and moveLast on an empty table leaves both bof and
    // eof set.
    table.deleteCurrent();
    table.moveFirst();
    table.deleteCurrent();
    table.moveLast();
    EXPECT_TRUE(table.bof() && table.eof());
    EXPECT_EQ(table.count(), 0);
}

TEST_F(MessageTablesTest, EveryMoveAndRequerySignalsTheCurrentRow) {
    ReceivedMessages table(*messages);
    table.add(received(QStringLiteral("A"), kWhen));
    int signalled = 0;
    // The signal is connected after the first add. The second add signals nothing, then the four
    // moves and the requery signal once each, which makes 5.
    QObject::connect(&table, &MessageTable::currentChanged, [&] { ++signalled; });
    table.add(received(QStringLiteral("B"), kWhen));
    EXPECT_EQ(signalled, 0);
    table.moveFirst();
    table.moveNext();
    table.movePrevious();
    table.moveLast();
    table.requery();
    EXPECT_EQ(signalled, 5);
}

TEST_F(MessageTablesTest, ABookmarkComesBackToItsRowAfterOtherMoves) {
    ReceivedMessages table(*messages);
    for (const char* from : {"A", "B", "C"})
        table.add(received(QString::fromLatin1(from), kWhen));
    table.moveFirst();
    table.moveNext();
    // The bookmark is taken on B; after moveLast, setBookmark must return to B.
    const std::int64_t b = table.bookmark();
    table.moveLast();
    table.setBookmark(b);
    EXPECT_EQ(table.current().FROM, "B");
}

TEST_F(MessageTablesTest, SentRowsOfTheFileAtAPathAreSeenByAnotherHandle) {
    Sent row;
    row.TO = QStringLiteral("PC1;PC2;");
    row.SendedDate = kWhen;
    // A table opened by file path uses its own handle. This temporary is destroyed at the end of
    // the statement, before the fixture's handle counts the row.
    SentMessages(dir.filePath(QString::fromLatin1(MessageStore::MessageDatabase))).add(row);
    SentMessages table(*messages);
    EXPECT_EQ(table.count(), 1);
    table.moveFirst();
    EXPECT_EQ(table.current().TO, row.TO);
}

TEST_F(MessageTablesTest, AFavouriteIsUniqueWithoutRegardToCaseAndRemovedByName) {
    Favourites table(*users);
    table.add(Favourite{QStringLiteral("O'Brien")});
    // A name differing only in case counts as a duplicate and throws RuntimeError.
    EXPECT_THROW(table.add(Favourite{QStringLiteral("o'brien")}), RuntimeError);
    table.add(Favourite{QStringLiteral("PC2")});
    table.remove(QStringLiteral("O'Brien"));
    // current is read with no move after requery, so requery must leave the table on a row, here
    // PC2, the only one left.
    table.requery();
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.current().Name, "PC2");
}

TEST_F(MessageTablesTest, ThePurgeDeletesTheRowsBeforeTheDayAndTheTableReadsThemAgain) {
    ReceivedMessages table(*messages);
    // One second before the cut-off day, so it is purged. The next row falls exactly at midnight
    // of the day and is kept, which means "before" is strictly earlier.
    table.add(received(QStringLiteral("old"), QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59))));
    table.add(received(QStringLiteral("new"), QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0))));
    Sent sent;
    sent.SendedDate = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    // The sent row goes in through a separate SentMessages on the same handle. The purge still
    // counts it, so it reaches both tables.
    SentMessages(*messages).add(sent);
    MessagePurge purge = table.purge();
    EXPECT_EQ(purge.receivedBefore(QDate(2026, 2, 1)), 1);
    EXPECT_EQ(purge.sentBefore(QDate(2026, 2, 1)), 1);
    // The table does not see the purge until it is requeried.
    table.requery();
    EXPECT_EQ(table.count(), 1);
    table.moveLast();
    EXPECT_EQ(table.current().FROM, "new");
}

} // namespace
} // namespace vellumo
