/*
 * Walks the rows of one table through a current position, in one of two modes chosen at
 * construction. In key mode each move asks the file for the first, last, next or previous rowid
 * through kept statements. In kept-keys mode loadKeys reads every matching rowid once into keys_,
 * and each move is index arithmetic on that vector. Both modes share the cached current row
 * (row_), the deleted-row flag (onDeleted_) and the pending new row (newRow_). Every move ends in
 * moveTo or moveToKey, which clear the cache and the flag before emitting Reposition; adding a row
 * takes addNew, setField and update in that order.
 */
#include "platform/store/recordset.h"

#include "platform/runtime/runtime_error.h"
#include "platform/store/database_statements.h"
#include "platform/store/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace vellumo {

namespace {
// The source passed with every error raised here and with every Query this file runs.
constexpr char source[] = "Recordset";

// Shared by moves past an end and by reads without a current row; it never returns.
[[noreturn]] void noCurrentRecord() {
    throw RuntimeError(dberr::NoCurrentRecord, source, "No current record.");
}
} // namespace

Recordset::Recordset(std::shared_ptr<SqliteConnection> connection, TableSchema schema, QString keysSql,
                     std::optional<QVariant> whereValue, ColumnInfo::Kind whereKind, bool byKey)
    : connection_(std::move(connection)), schema_(std::move(schema)), keysSql_(std::move(keysSql)),
      whereValue_(std::move(whereValue)), whereKind_(whereKind), byKey_(byKey) {
    // Every per-table text is made once here, with %1 filled by the table name as quoteIdentifier
    // returns it, so moves and reads only bind values.
    const QString table = quoteIdentifier(schema_.name);
    auto sql = [&table](const Statement& s) { return QString::fromUtf8(s.sql).arg(table).toUtf8(); };
    selectRowSql_ = sql(DatabaseStatements::SelectRow);
    deleteRowSql_ = sql(DatabaseStatements::DeleteRow);
    if (byKey_) {
        firstSql_ = sql(DatabaseStatements::FirstKey);
        lastSql_ = sql(DatabaseStatements::LastKey);
        nextSql_ = sql(DatabaseStatements::NextKey);
        previousSql_ = sql(DatabaseStatements::PreviousKey);
        hasKeySql_ = sql(DatabaseStatements::HasKey);
        countSql_ = sql(DatabaseStatements::CountRows);
        // Only the first key is read: it decides whether the table is empty and puts the position
        // on that row, or at BOF when there is none, which with empty_ set also reads as EOF.
        const std::optional<std::int64_t> first = findKey(DatabaseStatements::FirstKey, firstSql_);
        empty_ = !first;
        at_ = first ? At::Row : At::Bof;
        key_ = first.value_or(0);
        return;
    }
    // Kept-keys mode reads all keys now; position 0 is the first row, and -1 is BOF for an empty
    // set.
    loadKeys();
    position_ = keys_.empty() ? -1 : 0;
}

Recordset::~Recordset() = default;

void Recordset::loadKeys() {
    // Prepared on each call rather than kept. When there is a condition value, it is bound at ?1,
    // and the rowids come back in the order keysSql_ asks for.
    Query q(*connection_, DatabaseStatements::SelectKeys.name, keysSql_, source);
    if (whereValue_)
        TableSchema::bind(q, 1, *whereValue_, whereKind_, source);
    std::vector<std::int64_t> keys;
    while (q.step())
        keys.push_back(q.integer(0));
    // Assigned only after the whole read, so a step that throws leaves the previous keys in place.
    keys_ = std::move(keys);
}

std::optional<std::int64_t> Recordset::findKey(const Statement& statement, const QByteArray& sql,
                                               std::optional<std::int64_t> from) const {
    // A kept statement, one of the per-table key look-ups made in the constructor; ?1 is bound
    // only when a starting key is given, and no row means no such key.
    Query q(*connection_, statement.name, sql, source, Query::Kept{});
    if (from)
        q.bindInteger(1, *from);
    if (!q.step())
        return std::nullopt;
    return q.integer(0);
}

// On a deleted row neither end is reported unless the set is empty, so the next move is still
// allowed.
bool Recordset::bof() const {
    if (byKey_)
        return empty_ || (!onDeleted_ && at_ == At::Bof);
    return keys_.empty() || (!onDeleted_ && position_ < 0);
}

bool Recordset::eof() const {
    if (byKey_)
        return empty_ || (!onDeleted_ && at_ == At::Eof);
    return keys_.empty() || (!onDeleted_ && position_ >= int(keys_.size()));
}

// In key mode the count is run once and cached in the mutable count_; update and deleteCurrent
// adjust it, and requery drops it.
int Recordset::recordCount() const {
    if (!byKey_)
        return int(keys_.size());
    if (!count_) {
        Query q(*connection_, DatabaseStatements::CountRows.name, countSql_, source, Query::Kept{});
        count_ = q.step() ? int(q.integer(0)) : 0;
    }
    return *count_;
}

// Without a cached count, two one-row look-ups stand in for counting: the first and last keys
// agree only when exactly one row exists, and an empty table gives no first key.
bool Recordset::singleRow() const {
    if (!byKey_ || count_)
        return recordCount() == 1;
    const std::optional<std::int64_t> first = findKey(DatabaseStatements::FirstKey, firstSql_);
    return first && first == findKey(DatabaseStatements::LastKey, lastSql_);
}

// The deleted flag and the row cache are cleared before Reposition, so a handler that reads fields
// or moves again sees the new position.
void Recordset::moveTo(int position) {
    position_ = position;
    onDeleted_ = false;
    row_.reset();
    emit Reposition();
}

// When no key is found, key_ keeps its old value and the position becomes the given end.
void Recordset::moveToKey(std::optional<std::int64_t> key, At otherwise) {
    at_ = key ? At::Row : otherwise;
    if (key)
        key_ = *key;
    onDeleted_ = false;
    row_.reset();
    emit Reposition();
}

// empty_ is worked out again from the file, since other statements may have added or deleted rows
// since the opening.
void Recordset::moveFirst() {
    if (byKey_) {
        const std::optional<std::int64_t> first = findKey(DatabaseStatements::FirstKey, firstSql_);
        empty_ = !first;
        moveToKey(first, At::Bof);
        return;
    }
    moveTo(keys_.empty() ? -1 : 0);
}

void Recordset::moveLast() {
    if (byKey_) {
        const std::optional<std::int64_t> last = findKey(DatabaseStatements::LastKey, lastSql_);
        empty_ = !last;
        // On an empty table this lands at BOF, which with empty_ set reads as BOF and EOF at once;
        // Reposition is still emitted.
        moveToKey(last, At::Bof);
        return;
    }
    moveTo(keys_.empty() ? -1 : int(keys_.size()) - 1);
}

void Recordset::moveNext() {
    if (eof())
        noCurrentRecord();
    // From BOF the next row is the first key; otherwise it is the smallest key above key_.
    // Example: with keys 3, 5, 9 and 5 just deleted, NextKey from 5 finds 9.
    if (byKey_) {
        // After a delete the deleted row's key still says where the rows that followed it begin.
        const std::optional<std::int64_t> next = at_ == At::Bof && !onDeleted_
                                                     ? findKey(DatabaseStatements::FirstKey, firstSql_)
                                                     : findKey(DatabaseStatements::NextKey, nextSql_, key_);
        moveToKey(next, At::Eof);
        return;
    }
    // After a delete the position already names the row that followed the deleted one.
    moveTo(onDeleted_ ? position_ : position_ + 1);
}

void Recordset::movePrevious() {
    if (bof())
        noCurrentRecord();
    if (byKey_) {
        // Mirrors moveNext: from EOF the last key, otherwise the largest key below key_, which
        // after a delete is still the deleted row's key.
        const std::optional<std::int64_t> previous = at_ == At::Eof && !onDeleted_
                                                         ? findKey(DatabaseStatements::LastKey, lastSql_)
                                                         : findKey(DatabaseStatements::PreviousKey, previousSql_, key_);
        moveToKey(previous, At::Bof);
        return;
    }
    // After a delete position_ names the row that followed, so one step back lands on the row
    // before the deleted one. Example: keys 3, 5, 9 on 5; the delete leaves 3, 9 at position 1,
    // and this moves to 0, key 3.
    moveTo(position_ - 1);
}

// Dropping count_ makes the next recordCount count again, since the cached count only followed
// this recordset's own adds and deletes.
void Recordset::requery() {
    if (byKey_) {
        count_.reset();
        moveFirst();
        return;
    }
    loadKeys();
    moveTo(keys_.empty() ? -1 : 0);
}

std::int64_t Recordset::currentKey() const {
    // Called only after requireCurrent has passed, so in kept-keys mode position_ indexes keys_.
    return byKey_ ? key_ : keys_[std::size_t(position_)];
}

std::int64_t Recordset::bookmark() const {
    requireCurrent();
    return currentKey();
}

void Recordset::setBookmark(std::int64_t bookmark) {
    if (byKey_) {
        // HasKey checks the file itself, so the bookmark of a row deleted by any statement is
        // refused.
        if (!findKey(DatabaseStatements::HasKey, hasKeySql_, bookmark))
            throw RuntimeError(dberr::NotABookmark, source, "Not a valid bookmark.");
        moveToKey(bookmark, At::Row);
        return;
    }
    // A linear search of the kept keys; a row deleted through this recordset was erased from
    // keys_, so its bookmark no longer matches.
    const auto at = std::find(keys_.begin(), keys_.end(), bookmark);
    if (at == keys_.end())
        throw RuntimeError(dberr::NotABookmark, source, "Not a valid bookmark.");
    moveTo(int(at - keys_.begin()));
}

void Recordset::requireCurrent() const {
    // The deleted check comes first, so a deleted row reports 3167 rather than 3021.
    if (onDeleted_)
        throw RuntimeError(dberr::RecordDeleted, source, "Record is deleted.");
    if (bof() || eof())
        noCurrentRecord();
}

const std::vector<QVariant>& Recordset::row() const {
    requireCurrent();
    // The row is read once per position and cached in row_, which every move and delete clears.
    if (!row_) {
        Query q(*connection_, DatabaseStatements::SelectRow.name, selectRowSql_, source, Query::Kept{});
        q.bindInteger(1, currentKey());
        // No row for the key means another statement deleted it meanwhile.
        if (!q.step())
            throw RuntimeError(dberr::RecordDeleted, source, "Record is deleted.");
        std::vector<QVariant> values;
        // Stops at the shorter of the result and the schema, converting each value by its column's
        // kind.
        for (int i = 0; i < q.columnCount() && i < int(schema_.columns.size()); ++i)
            values.push_back(TableSchema::read(q.value(i), schema_.columns[std::size_t(i)].kind));
        row_ = std::move(values);
    }
    return *row_;
}

QVariant Recordset::field(const QString& name) const {
    // The name is resolved before the row is read; a column beyond the values read gives a null
    // variant.
    const int column = schema_.columnIndex(name, source);
    const std::vector<QVariant>& values = row();
    return column < int(values.size()) ? values[std::size_t(column)] : QVariant();
}

QString Recordset::text(const QString& name) const {
    const QVariant v = field(name);
    // Dates go through TableSchema::dateText rather than QVariant's own conversion; a null field
    // becomes an empty text.
    if (v.metaType().id() == QMetaType::QDateTime)
        return TableSchema::dateText(v.toDateTime());
    return v.isNull() ? QString() : v.toString();
}

QDateTime Recordset::dateTime(const QString& name) const {
    const QVariant v = field(name);
    // A null field also raises the mismatch, since it holds no QDateTime.
    if (v.metaType().id() != QMetaType::QDateTime)
        throw RuntimeError(err::TypeMismatch, source, QStringLiteral("Field '%1' holds no date.").arg(name));
    return v.toDateTime();
}

QStringList Recordset::fieldNames() const {
    QStringList names;
    for (const ColumnInfo& c : schema_.columns)
        names << c.name;
    return names;
}

void Recordset::addNew() {
    // One unset slot per column; a second addNew discards the values set since the first. A slot
    // left unset stays out of the insert, so that column takes its default.
    newRow_.emplace(schema_.columns.size());
}

void Recordset::setField(const QString& name, const QVariant& value) {
    if (!newRow_)
        throw RuntimeError(dberr::NoAddNew, source, "Update or CancelUpdate without AddNew or Edit.");
    const int column = schema_.columnIndex(name, source);
    // Counter columns are refused before any value is converted.
    if (schema_.columns[std::size_t(column)].counter)
        throw RuntimeError(
            dberr::ReadOnlyField, source,
            QStringLiteral("Field '%1' cannot be updated.").arg(schema_.columns[std::size_t(column)].name));
    // Converted now, so that a value of the wrong type is refused where it is assigned.
    (*newRow_)[std::size_t(column)] = TableSchema::storage(value, schema_.columns[std::size_t(column)].kind, source);
}

void Recordset::update() {
    if (!newRow_)
        throw RuntimeError(dberr::NoAddNew, source, "Update or CancelUpdate without AddNew or Edit.");
    // The new row is given up whatever happens: a failed add is never half kept for the next one.
    const std::vector<std::optional<QVariant>> values = std::move(*newRow_);
    newRow_.reset();

    // Bit i of mask marks column i as filled. Example: with columns 0 and 2 filled, filled is {0,
    // 2} and mask is 5. Columns from 64 on get no bit, and insertSql then builds the text anew
    // every time.
    std::vector<std::size_t> filled;
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        filled.push_back(i);
        if (i < 64)
            mask |= std::uint64_t(1) << i;
    }
    // With nothing filled the column list would be empty, so the default-values form is prepared
    // instead, without keeping it.
    if (filled.empty()) {
        Query q(*connection_, DatabaseStatements::InsertDefaultRow.name,
                QString::fromUtf8(DatabaseStatements::InsertDefaultRow.sql).arg(quoteIdentifier(schema_.name)), source);
        q.run();
    } else {
        Query q(*connection_, DatabaseStatements::InsertRow.name, insertSql(mask, filled), source, Query::Kept{});
        // Parameters are numbered from 1 in the order of filled, matching the ?1, ?2, ... that
        // insertSql writes.
        for (std::size_t n = 0; n < filled.size(); ++n)
            TableSchema::bindStorage(q, int(n) + 1, *values[filled[n]]);
        q.run();
    }
    // The current row does not change: a recordset past its end stays past its (new) end.
    if (byKey_) {
        // In key mode the key look-ups find the new row by themselves, so only empty_ and an
        // already made count need updating.
        empty_ = false;
        if (count_)
            ++*count_;
        return;
    }
    // Computed before the key is appended, since a position at size() is EOF. The appended key is
    // the rowid of the insert just run on this connection. Example: keys 3, 5 at position 2 (EOF);
    // after adding rowid 8 the keys are 3, 5, 8 and the position moves to 3, still EOF. A position
    // on a row keeps its index.
    const bool pastEnd = !onDeleted_ && position_ >= int(keys_.size());
    keys_.push_back(sqlite3_last_insert_rowid(connection_->handle()));
    if (pastEnd)
        position_ = int(keys_.size());
}

const QByteArray& Recordset::insertSql(std::uint64_t filled, const std::vector<std::size_t>& columns) {
    // A table of more than 64 fields has no one mask for its set of fields: its text is made every time.
    if (insertFilled_ == filled && schema_.columns.size() <= 64)
        return insertSql_;
    QStringList names, places;
    for (std::size_t i : columns) {
        names << quoteIdentifier(schema_.columns[i].name);
        places << QStringLiteral("?%1").arg(names.size());
    }
    insertSql_ = QString::fromUtf8(DatabaseStatements::InsertRow.sql)
                     .arg(quoteIdentifier(schema_.name), names.join(u", "), places.join(u", "))
                     .toUtf8();
    insertFilled_ = filled;
    return insertSql_;
}

void Recordset::deleteCurrent() {
    requireCurrent();
    Query q(*connection_, DatabaseStatements::DeleteRow.name, deleteRowSql_, source, Query::Kept{});
    q.bindInteger(1, currentKey());
    // The key is bound and the delete run first; only then is row_ cleared, so no cached values of
    // the deleted row are served.
    q.run();
    onDeleted_ = true;
    row_.reset();
    // sqlite3_changes counts the rows of the DELETE just run, which is 0 when the row was already
    // gone.
    if (byKey_) {
        // A row deleted meanwhile by another statement is not taken off the count twice.
        if (count_ && sqlite3_changes(connection_->handle()) > 0)
            --*count_;
        // A first-key look-up works out empty_ again, so bof and eof report an emptied table.
        empty_ = !findKey(DatabaseStatements::FirstKey, firstSql_);
        return;
    }
    // Erasing leaves position_ on the row that followed, or at size() after the last row;
    // onDeleted_ keeps bof and eof false until the next move.
    keys_.erase(keys_.begin() + position_);
}

} // namespace vellumo
