#pragma once
// The typed tables of the message store: each of Recived, Sended and Users as a row struct, its
// columns named once (the Columns table below: the one place a column name is written outside the
// schema), and the table's current row with a signal when it moves. The windows, the station and the
// outbox read and write rows through these; none of them sees a recordset, a database or a column
// name. A table wraps the store's recordset and keeps its behaviour (order, ends, bookmarks, errors).
//
//   table     class             row          opened by
//   Recived   ReceivedMessages  Received     the station at start-up ("Vellumo.dbo", newest last)
//   Sended    SentMessages      Sent         the history window; the outbox, to add the sent row
//   Users     Favourites        Favourite    the compose window and the outbox ("Users.dbo")
//
// MessagePurge deletes the old rows of Recived and Sended behind the tables' backs: a table browsing
// them is read again afterwards (requery).

#include "app/core/row_cursor.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <variant>

namespace vellumo {

class Database;
class Recordset;

// One column of a row struct: its name in the table and the member that holds it. A counter is
// given by the store when the row is added, never written.
template <typename Row> struct Column {
    const char* name;
    std::variant<QString Row::*, QDateTime Row::*, std::int64_t Row::*> member;
    bool counter = false;
};

struct Received {
    std::int64_t Compteur = 0;
    QString FROM, TO;
    // "dd/mm/yyyy à hh:nn:ss" as the sender wrote it.
    QString OnDate;
    // The receiver's clock when stored.
    QDateTime ReceiptDate;
    QString Text, RTF;
};

struct Sent {
    QString FROM, TO, OnDate;
    QDateTime SendedDate;
    QString Text, RTF;
};

struct Favourite {
    QString Name;
};

// What the typed tables share: the position, its moves and the current-row signal.
class MessageTable : public QObject, public RowCursor {
    Q_OBJECT
public:
    ~MessageTable() override;

    bool bof() const override;
    bool eof() const override;
    bool singleRow() const override;
    int count() const;
    void moveFirst() override;
    void movePrevious() override;
    void moveNext() override;
    void moveLast() override;
    std::int64_t bookmark() const override;
    void setBookmark(std::int64_t bookmark) override;
    void deleteCurrent() override;
    // Reads the rows again in their order and moves to the first.
    void requery();

signals:
    // The current row changed (every move, delete-then-move and requery); a handler may move again.
    void currentChanged();

protected:
    MessageTable(const Database& database, const QString& source);
    Recordset& rows() { return *rows_; }
    const Recordset& rows() const { return *rows_; }
    // A handle on the table's file of its own, for the statements beside the recordset.
    std::unique_ptr<Database> database_;

private:
    std::unique_ptr<Recordset> rows_;
};

// The purge of the old messages of one "Vellumo.dbo": rows stored strictly before a day at 00:00.
class MessagePurge {
public:
    explicit MessagePurge(const Database& database);
    // The number of rows deleted.
    int receivedBefore(const QDate& day);
    int sentBefore(const QDate& day);

private:
    std::shared_ptr<Database> database_;
};

class ReceivedMessages : public MessageTable {
    Q_OBJECT
public:
    static const std::span<const Column<Received>> Columns;

    // The received messages of an open "Vellumo.dbo", newest last.
    explicit ReceivedMessages(const Database& database);
    // The current row; raises 3021 without one (3167 on a deleted one).
    Received current() const;
    // Adds a row at the end (its Compteur given by the store); the position does not change.
    void add(const Received& row);
    // The purge of the same file (Recived and Sended).
    MessagePurge purge() const { return MessagePurge(*database_); }
};

class SentMessages : public MessageTable {
    Q_OBJECT
public:
    static const std::span<const Column<Sent>> Columns;

    // The sent messages of the "Vellumo.dbo" at path, in the order they were sent.
    explicit SentMessages(const QString& path);
    explicit SentMessages(const Database& database);
    Sent current() const;
    void add(const Sent& row);
};

class Favourites : public MessageTable {
    Q_OBJECT
public:
    static const std::span<const Column<Favourite>> Columns;

    // The favourites of "Users.dbo" in dataDir, made from "Users.sys" of templateDir when missing.
    Favourites(const QString& dataDir, const QString& templateDir);
    explicit Favourites(const Database& database);
    Favourite current() const;
    // Raises when the name is there already (without regard to case).
    void add(const Favourite& row);
    // Deletes a name, wherever the position is.
    void remove(const QString& name);
};

} // namespace vellumo
