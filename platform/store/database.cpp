#include "platform/store/database.h"

#include "platform/runtime/runtime_error.h"
#include "platform/store/database_statements.h"
#include "platform/store/jet_sql.h"
#include "platform/store/sqlite_connection.h"

#include <sqlite3.h>

#include <utility>

namespace vellumo {

namespace {

constexpr char source[] = "Database";

// Only the statement's SQL text, ready for QString::arg; nothing is bound here, so only names
// already quoted or integers go into it.
QString fill(const Statement& s) {
    return QString::fromUtf8(s.sql);
}

// The WHERE clause of a Jet condition, its field checked against the schema; the value binds as ?1.
QString whereClause(const TableSchema& schema, const std::optional<JetCondition>& where, ColumnInfo::Kind& kind) {
    if (!where)
        return QString();
    const ColumnInfo& column = schema.columns[std::size_t(schema.columnIndex(where->field, source))];
    // kind is written only when there is a condition; callers start it at Text and use it to bind
    // the value with the column's type.
    kind = column.kind;
    return QString::fromUtf8(DatabaseStatements::WhereClause).arg(quoteIdentifier(column.name), where->op, "1");
}

} // namespace

Database::Database(std::shared_ptr<SqliteConnection> connection) : connection_(std::move(connection)) {}

Database Database::open(const QString& path, Durability durability) {
    Database db(std::make_shared<SqliteConnection>(path, SqliteConnection::Mode::OpenExisting));
    db.configure(durability);
    return db;
}

// No configure call, so reading a file's version never switches it to WAL or changes its sync
// setting.
Database Database::inspect(const QString& path) {
    return Database(std::make_shared<SqliteConnection>(path, SqliteConnection::Mode::OpenExisting));
}

Database Database::create(const QString& path, const QString& version, Durability durability) {
    // Configured before anything is written, so the version table and its row are written with the
    // chosen journal and sync settings.
    Database db(std::make_shared<SqliteConnection>(path, SqliteConnection::Mode::CreateNew));
    db.configure(durability);
    Query(db.connection(), DatabaseStatements::CreateVersionTable, source).run();
    Query write(db.connection(), DatabaseStatements::WriteVersion, source);
    write.bindText(1, version);
    write.run();
    return db;
}

void Database::configure(Durability durability) {
    Query(connection(), DatabaseStatements::JournalWal, source).run();
    Query(connection(),
          durability == Durability::Full ? DatabaseStatements::SynchronousFull : DatabaseStatements::SynchronousNormal,
          source)
        .run();
}

// After close() the pointer is null, so this is where every later call on the handle fails.
const SqliteConnection& Database::connection() const {
    if (!connection_)
        throw RuntimeError(dberr::Engine, source, "The database is closed.");
    return *connection_;
}

const QString& Database::path() const {
    return connection().path();
}

QString Database::version() const {
    {
        // The table is looked up first, so a file without it gives an empty version instead of a
        // failing read; this query's scope ends before the read starts.
        Query find(connection(), DatabaseStatements::FindTable, source);
        find.bindText(1, QString::fromLatin1(DatabaseStatements::VersionTable));
        if (!find.step())
            return QString();
    }
    Query read(connection(), DatabaseStatements::ReadVersion, source);
    return read.step() ? read.text(0) : QString();
}

int Database::userVersion() const {
    Query read(connection(), DatabaseStatements::ReadUserVersion, source);
    return read.step() ? int(read.integer(0)) : 0;
}

void Database::setUserVersion(int version) {
    // A pragma takes no bound value; the text is made from an integer only.
    Query(connection(), DatabaseStatements::WriteUserVersion.name,
          fill(DatabaseStatements::WriteUserVersion).arg(version), source)
        .run();
}

void Database::inTransaction(const std::function<void()>& work) {
    const SqliteConnection& c = connection();
    // Begin runs outside the try: if it fails there is no transaction to roll back.
    Query(c, DatabaseStatements::Begin, source).run();
    try {
        work();
        Query(c, DatabaseStatements::Commit, source).run();
    } catch (...) {
        // The rollback failing must not hide the failure that caused it.
        try {
            Query(c, DatabaseStatements::Rollback, source).run();
        } catch (const RuntimeError&) {
        }
        throw;
    }
}

void Database::define(const char* definition) {
    Query(connection(), DatabaseStatements::Definition, QString::fromUtf8(definition), source).run();
}

// The columns named in the order come from the schema, so the order uses the table's own spelling,
// and a field missing from it goes through columnIndex.
std::unique_ptr<Recordset> Database::openRecordset(const QString& text) {
    const JetStatement s = JetSql::parseSource(text);
    TableSchema schema = TableSchema::load(connection(), s.table, source);
    ColumnInfo::Kind kind = ColumnInfo::Kind::Text;
    const QString where = whereClause(schema, s.where, kind);
    QStringList order;
    // Without a condition and in the order of the table's counter (or in no order: the rows' own), the
    // recordset finds its rows through the key and reads none at the opening.
    bool byKey = !s.where;
    for (const JetOrderKey& key : s.orderBy) {
        const ColumnInfo& c = schema.columns[std::size_t(schema.columnIndex(key.field, source))];
        order << quoteIdentifier(c.name) + (key.descending ? QStringLiteral(" DESC") : QString());
        // byKey stays true only with no condition and either no ORDER BY or exactly one ascending
        // counter key: ORDER BY Id on a counter keeps it, ORDER BY Id DESC or two keys clear it.
        byKey = byKey && s.orderBy.size() == 1 && c.counter && !key.descending;
    }
    // Rows of equal sort keys keep the order in which they were added.
    order << QString::fromLatin1(DatabaseStatements::KeyOrder);
    const QString keys =
        fill(DatabaseStatements::SelectKeys).arg(quoteIdentifier(schema.name), where, order.join(u", "));
    std::optional<QVariant> value;
    if (s.where)
        value = s.where->value;
    // The recordset gets the shared connection, so it outlives both this handle and a close().
    return std::unique_ptr<Recordset>(new Recordset(connection_, std::move(schema), keys, value, kind, byKey));
}

int Database::execute(const QString& jetSql) {
    const JetStatement s = JetSql::parseStatement(jetSql);
    // Only a DELETE runs here; a SELECT text is refused before any schema is read.
    if (s.kind != JetStatement::Kind::Delete)
        throw RuntimeError(dberr::BadStatement, source, "Cannot execute a select query.");
    const TableSchema schema = TableSchema::load(connection(), s.table, source);
    ColumnInfo::Kind kind = ColumnInfo::Kind::Text;
    const QString where = whereClause(schema, s.where, kind);
    Query q(connection(), DatabaseStatements::DeleteWhere.name,
            fill(DatabaseStatements::DeleteWhere).arg(quoteIdentifier(schema.name), where), source);
    if (s.where)
        TableSchema::bind(q, 1, s.where->value, kind, source);
    q.run();
    // sqlite3_changes counts the rows changed by the latest completed statement on this
    // connection, which is the DELETE just run.
    return sqlite3_changes(connection().handle());
}

void Database::copyTablesFrom(const QString& sourcePath) {
    const SqliteConnection& c = connection();
    {
        // Attach runs outside the try: if it fails there is nothing to detach.
        Query attach(c, DatabaseStatements::AttachSource, source);
        attach.bindText(1, sourcePath);
        attach.run();
    }
    // Rolling back and detaching after a failure must not hide the failure itself.
    auto quietly = [&c](const Statement& s) {
        try {
            Query(c, s, source).run();
        } catch (const RuntimeError&) {
        }
    };
    try {
        Query(c, DatabaseStatements::Begin, source).run();
        struct SourceTable {
            QString name, definition;
        };
        std::vector<SourceTable> tables;
        {
            Query list(c, DatabaseStatements::SourceTables, source);
            while (list.step())
                tables.push_back({list.text(0), list.text(1)});
        }
        for (const SourceTable& t : tables) {
            {
                Query find(c, DatabaseStatements::FindTable, source);
                find.bindText(1, t.name);
                // The table is created only when the current schema lacks it; a table that exists
                // keeps its present definition.
                if (!find.step()) // a table the current schema does not know: keep it as it was defined
                    Query(c, DatabaseStatements::Definition, t.definition, source).run();
            }
            const TableSchema target = TableSchema::load(c, t.name, source);
            QStringList common;
            Query columns(c, DatabaseStatements::SourceColumns, source);
            columns.bindText(1, t.name);
            // Only the columns both tables have are copied, matched without regard to case and
            // written with the target's spelling; a table with no such column is skipped.
            while (columns.step()) {
                const QString name = columns.text(0);
                for (const ColumnInfo& column : target.columns) {
                    if (column.name.compare(name, Qt::CaseInsensitive) == 0)
                        common << quoteIdentifier(column.name);
                }
            }
            if (common.isEmpty())
                continue;
            Query(c, DatabaseStatements::CopyRows.name,
                  fill(DatabaseStatements::CopyRows).arg(quoteIdentifier(target.name), common.join(u", ")), source)
                .run();
        }
        // The sequence statements run only when the check's first column is nonzero, and they run
        // inside the same transaction as the rows.
        Query both(c, DatabaseStatements::BothHaveSequences, source);
        if (both.step() && both.integer(0) != 0) {
            Query(c, DatabaseStatements::RaiseSequences, source).run();
            Query(c, DatabaseStatements::AddSequences, source).run();
        }
        Query(c, DatabaseStatements::Commit, source).run();
    } catch (...) {
        quietly(DatabaseStatements::Rollback);
        quietly(DatabaseStatements::DetachSource);
        throw;
    }
    // The detach comes after the commit and outside the try, so if it fails the copied rows stay
    // committed while the failure still reaches the caller.
    Query(c, DatabaseStatements::DetachSource, source).run();
}

QString Database::journalMode() const {
    Query q(connection(), DatabaseStatements::ReadJournalMode, source);
    return q.step() ? q.text(0) : QString();
}

int Database::synchronous() const {
    Query q(connection(), DatabaseStatements::ReadSynchronous, source);
    return q.step() ? int(q.integer(0)) : -1;
}

void Database::close() {
    // Only this handle lets go; the file stays open while any recordset still holds the
    // connection.
    connection_.reset();
}

} // namespace vellumo
