#pragma once
// Recordset: the rows of one table, in a fixed order, with a current row, as the windows' data
// controls browse them. Opened by Database::openRecordset; owned by the window that opened it.
//
// Two ways of holding the rows, with the same behaviour to the caller:
//   - in the order of the table's key (a table name alone, or ordered by its counter): nothing is
//     read at the opening but the first key; every move finds its row through the key (first, last,
//     the next above or below the current key), so opening a table of a million rows costs what
//     opening an empty one does. The record count is counted when it is first asked for, then kept
//     up to date by the adds and deletes made through the recordset, until a requery.
//   - in any other order, or with a condition: the keys of the rows are read at the opening, in
//     their order, and kept.
//
// Invariants: rows added through the recordset go at the end (for "ORDER BY Compteur" that is their
// place anyway). The
// position is before the first row (BOF), on a row, or past the last row (EOF); an empty recordset
// is at BOF and EOF at once. Moving past either end is allowed once and lands on BOF or EOF; moving
// further, or reading a field with no current row, raises 3021. Moving to the first or last row of
// an empty recordset stays at BOF and EOF and still notifies, so that a viewer that moves to the
// last row after deleting the only one learns that nothing is left. After deleteCurrent the position
// stays on the deleted row (its fields raise 3167) until the next move. Fields are read afresh from
// the file for each row, so a row deleted meanwhile by another statement reads as deleted (3167).
//
// Every move and requery emits Reposition once the new position is in place; a handler may move
// again from inside it (the viewer moves back from EOF to the last row).
//
// A bookmark names one row for as long as the recordset holds it, wherever the position goes
// meanwhile: a window that asks the user before acting on the current row keeps the bookmark of the
// row it asked about and comes back to it, since other events (a row added and moved to) may move the
// position while the question is open.

#include "platform/store/database_statements.h"
#include "platform/store/table_schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vellumo {

class SqliteConnection;

class Recordset : public QObject {
    Q_OBJECT
public:
    ~Recordset() override;

    bool bof() const;
    bool eof() const;
    int recordCount() const;
    // True when there is exactly one row: known without counting them all.
    bool singleRow() const;

    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    // Reads the rows again in their order and moves to the first.
    void requery();

    // The current row's bookmark; raises 3021 without a current row (3167 on a deleted one).
    std::int64_t bookmark() const;
    // Moves to the row of a bookmark; raises 3159 when the recordset no longer holds that row.
    void setBookmark(std::int64_t bookmark);

    // A field of the current row, matched without regard to case; null for an empty field.
    QVariant field(const QString& name) const;
    // The field as text (an empty field reads as an empty text) or as a date and time.
    QString text(const QString& name) const;
    QDateTime dateTime(const QString& name) const;
    QStringList fieldNames() const;

    // Adding a row: addNew, setField for each field to fill, update. The current row does not change.
    void addNew();
    void setField(const QString& name, const QVariant& value);
    void update();
    // Deletes the current row from the file.
    void deleteCurrent();

signals:
    void Reposition();

private:
    friend class Database;
    // byKey: the recordset is in the order of the table's key, without condition (keysSql unused).
    Recordset(std::shared_ptr<SqliteConnection> connection, TableSchema schema, QString keysSql,
              std::optional<QVariant> whereValue, ColumnInfo::Kind whereKind, bool byKey);

    enum class At { Bof, Row, Eof };
    void loadKeys();
    void moveTo(int position);
    // In the key's order: moves to a row (or, without one, to an end) and notifies.
    void moveToKey(std::optional<std::int64_t> key, At otherwise);
    // The key a statement of the key's order finds (after the given key, when it takes one).
    std::optional<std::int64_t> findKey(const Statement& statement, const QByteArray& sql,
                                        std::optional<std::int64_t> from = std::nullopt) const;
    std::int64_t currentKey() const;
    void requireCurrent() const;
    const std::vector<QVariant>& row() const;

    // The text of the statement adding a row with these fields (bit i: column i), made once per set.
    const QByteArray& insertSql(std::uint64_t filled, const std::vector<std::size_t>& columns);

    std::shared_ptr<SqliteConnection> connection_;
    TableSchema schema_;
    QByteArray selectRowSql_, deleteRowSql_, insertSql_;
    std::optional<std::uint64_t> insertFilled_;
    QString keysSql_;
    std::optional<QVariant> whereValue_;
    ColumnInfo::Kind whereKind_;
    // Kept keys (any other order).
    std::vector<std::int64_t> keys_;
    int position_ = -1;
    // The key's order: where the position is, the row's key, whether the table has no row, the count.
    bool byKey_ = false;
    At at_ = At::Bof;
    std::int64_t key_ = 0;
    bool empty_ = true;
    mutable std::optional<int> count_;
    QByteArray firstSql_, lastSql_, nextSql_, previousSql_, hasKeySql_, countSql_;
    bool onDeleted_ = false;
    mutable std::optional<std::vector<QVariant>> row_;
    std::optional<std::vector<std::optional<QVariant>>> newRow_;
};

} // namespace vellumo
