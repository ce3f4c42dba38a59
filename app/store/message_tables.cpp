/*
 * Maps the store's recordsets onto plain row structs. Each table's Columns array pairs a column
 * name with a member pointer, and two templates walk that array to read the current row or append
 * a new one. MessageTable owns its own Database handle and a recordset opened from it, forwards
 * every move to that recordset and re-emits its Reposition signal as currentChanged. The three
 * table classes differ only in the record source they open and the Columns they pass.
 * Favourites::remove and MessagePurge run statements on the database handle directly, outside the
 * recordset.
 */
#include "app/store/message_tables.h"

#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "platform/store/database.h"
#include "platform/store/recordset.h"

#include <type_traits>

namespace vellumo {

namespace {

// The member's type chooses the reader: text for a QString, a date for a QDateTime, and toLongLong
// for the int64 counter.
template <typename Row> Row readRow(const Recordset& rs, std::span<const Column<Row>> columns) {
    Row row;
    for (const Column<Row>& column : columns) {
        const QString name = QString::fromLatin1(column.name);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Value, QString>)
                    row.*member = rs.text(name);
                else if constexpr (std::is_same_v<Value, QDateTime>)
                    // An empty date field reads as no date, as it was written.
                    row.*member = rs.field(name).isNull() ? QDateTime() : rs.dateTime(name);
                else
                    row.*member = rs.field(name).toLongLong();
            },
            column.member);
    }
    return row;
}

// addNew opens a new row, each non-counter column is set, and update writes it. Of
// receivedColumns' seven columns, six are written and Compteur is left to the store.
template <typename Row> void addRow(Recordset& rs, const Row& row, std::span<const Column<Row>> columns) {
    rs.addNew();
    for (const Column<Row>& column : columns) {
        if (column.counter)
            continue;
        // Here row is const, so the member's type comes out const-qualified. remove_cvref_t strips
        // that; with remove_reference_t alone the QDateTime test would never match.
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(row.*member)>;
                QVariant value = QVariant::fromValue(row.*member);
                // A date not given is an empty field, not a conversion error.
                if constexpr (std::is_same_v<Value, QDateTime>)
                    if (!(row.*member).isValid())
                        value = QVariant();
                rs.setField(QString::fromLatin1(column.name), value);
            },
            column.member);
    }
    rs.update();
}

// Only Compteur is marked as a counter. Sent and Favourite have none, so addRow writes all of
// their columns.
const Column<Received> receivedColumns[] = {
    {"Compteur", &Received::Compteur, true},
    {"FROM", &Received::FROM},
    {"TO", &Received::TO},
    {"OnDate", &Received::OnDate},
    {"ReceiptDate", &Received::ReceiptDate},
    {"Text", &Received::Text},
    {"RTF", &Received::RTF},
};
const Column<Sent> sentColumns[] = {
    {"FROM", &Sent::FROM}, {"TO", &Sent::TO},   {"OnDate", &Sent::OnDate}, {"SendedDate", &Sent::SendedDate},
    {"Text", &Sent::Text}, {"RTF", &Sent::RTF},
};
const Column<Favourite> favouriteColumns[] = {{"Name", &Favourite::Name}};

} // namespace

// ---- the position ---------------------------------------------------------------------------------

MessageTable::MessageTable(const Database& database, const QString& source)
    : database_(std::make_unique<Database>(database)), rows_(database_->openRecordset(source)) {
    // rows_ is opened from database_, which is declared first and so is built first. Each
    // Reposition of the recordset comes out as currentChanged, so callers need not reach the
    // recordset.
    connect(rows_.get(), &Recordset::Reposition, this, &MessageTable::currentChanged);
}

// Defaulted here, where Database and Recordset are complete types, as the unique_ptr deleters
// need.
MessageTable::~MessageTable() = default;

bool MessageTable::bof() const {
    return rows_->bof();
}
bool MessageTable::eof() const {
    return rows_->eof();
}
bool MessageTable::singleRow() const {
    return rows_->singleRow();
}
int MessageTable::count() const {
    return rows_->recordCount();
}
void MessageTable::moveFirst() {
    rows_->moveFirst();
}
void MessageTable::movePrevious() {
    rows_->movePrevious();
}
void MessageTable::moveNext() {
    rows_->moveNext();
}
void MessageTable::moveLast() {
    rows_->moveLast();
}
std::int64_t MessageTable::bookmark() const {
    return rows_->bookmark();
}
void MessageTable::setBookmark(std::int64_t bookmark) {
    rows_->setBookmark(bookmark);
}
void MessageTable::deleteCurrent() {
    rows_->deleteCurrent();
}
void MessageTable::requery() {
    rows_->requery();
}

// ---- the tables -----------------------------------------------------------------------------------

const std::span<const Column<Received>> ReceivedMessages::Columns{receivedColumns};

// The source orders by Compteur, so the oldest row comes first and the newest last.
ReceivedMessages::ReceivedMessages(const Database& database)
    : MessageTable(database, QString::fromLatin1(StoreStatements::SelectRecived)) {}

Received ReceivedMessages::current() const {
    return readRow(rows(), Columns);
}
void ReceivedMessages::add(const Received& row) {
    addRow(rows(), row, Columns);
}

const std::span<const Column<Sent>> SentMessages::Columns{sentColumns};

// Opens the file at path directly. Neither ensureFile nor upgrade runs, so the store must already
// exist.
SentMessages::SentMessages(const QString& path) : SentMessages(Database::open(path)) {}
SentMessages::SentMessages(const Database& database)
    : MessageTable(database, QString::fromLatin1(StoreStatements::SendedTable)) {}

Sent SentMessages::current() const {
    return readRow(rows(), Columns);
}
void SentMessages::add(const Sent& row) {
    addRow(rows(), row, Columns);
}

const std::span<const Column<Favourite>> Favourites::Columns{favouriteColumns};

// Goes through openUsers, which makes Users.dbo from the template, or from the schema, when it is
// missing.
Favourites::Favourites(const QString& dataDir, const QString& templateDir)
    : Favourites(MessageStore::openUsers(dataDir, templateDir)) {}
Favourites::Favourites(const Database& database)
    : MessageTable(database, QString::fromLatin1(StoreStatements::UsersTable)) {}

Favourite Favourites::current() const {
    return readRow(rows(), Columns);
}
void Favourites::add(const Favourite& row) {
    addRow(rows(), row, Columns);
}
// The DELETE runs on the table's own database handle rather than through the recordset.
void Favourites::remove(const QString& name) {
    database_->execute(StoreStatements::DeleteUser(name));
}

// ---- the purge ------------------------------------------------------------------------------------

MessagePurge::MessagePurge(const Database& database) : database_(std::make_shared<Database>(database)) {}

// Returns what execute reports for the purge statement, which covers rows stored strictly before
// day at 00:00.
int MessagePurge::receivedBefore(const QDate& day) {
    return database_->execute(StoreStatements::PurgeRecived(day));
}
int MessagePurge::sentBefore(const QDate& day) {
    return database_->execute(StoreStatements::PurgeSended(day));
}

} // namespace vellumo
