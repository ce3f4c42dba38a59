/*
 * Wraps one libsqlite3 connection and its prepared statements, and turns every failure into a
 * RuntimeError with a database error number through numberFor. The connection keeps a map of
 * prepared statements keyed by their text. A Query built with Kept borrows an entry through lend,
 * prepares it the first time, and on destruction resets it and hands it back instead of finalising
 * it. Each open and each step first asks DatabaseFaults for a result code by name, so an injected
 * failure takes the same path through fail as a real one.
 */
#include "platform/store/sqlite_connection.h"

#include "platform/runtime/runtime_error.h"
#include "platform/store/database_faults.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace vellumo {

namespace {

// Masks an extended result code down to its primary code, so SQLITE_IOERR_WRITE is handled as
// SQLITE_IOERR. Only the constraint case compares the full extended code, to tell a uniqueness or
// primary-key clash from other constraints.
std::int32_t numberFor(int rc, const QString& path) {
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) ? dberr::Duplicate
                                                                                      : dberr::Engine;
    case SQLITE_CANTOPEN:
        // A file that exists but cannot be opened is reported as a disk error, and a missing one
        // as not found.
        return QFileInfo::exists(path) ? dberr::DiskError : dberr::FileNotFound;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
        return dberr::DiskError;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return dberr::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return dberr::Locked;
    case SQLITE_READONLY:
        return dberr::ReadOnly;
    default:
        return dberr::Engine;
    }
}

} // namespace

// CreateNew refuses an existing file before the engine is involved, since SQLITE_OPEN_CREATE alone
// would simply open it.
SqliteConnection::SqliteConnection(const QString& path, Mode mode) : path_(path) {
    if (mode == Mode::CreateNew && QFileInfo::exists(path))
        throw RuntimeError(dberr::AlreadyExists, "Database", QStringLiteral("Database '%1' already exists.").arg(path));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE;
    if (mode == Mode::CreateNew)
        flags |= SQLITE_OPEN_CREATE;
    // An injected result from the fault hook stands in for the open, and db_ stays null.
    int rc = DatabaseFaults::check("open");
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errstr(rc));
        // The engine may allocate a handle even when the open fails, so it is closed before
        // throwing; closing a null handle does nothing.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw RuntimeError(numberFor(rc, path), "Database",
                           QStringLiteral("Cannot open database '%1': %2.").arg(path, message));
    }
    // Extended codes are what fail compares with sqlite3_extended_errcode, and what numberFor
    // examines for constraints.
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the program may hold the file for the length of one commit.
    sqlite3_busy_timeout(db_, 2000);
}

SqliteConnection::~SqliteConnection() {
    // Kept statements are finalised before the connection is closed; an entry whose prepare failed
    // holds a null statement, which finalise ignores.
    for (const auto& [sql, k] : kept_)
        sqlite3_finalize(k.stmt);
    sqlite3_close_v2(db_);
}

SqliteConnection::Kept* SqliteConnection::lend(const QByteArray& sql) const {
    // operator[] creates an empty entry on first use, which the Query fills once it has prepared;
    // an entry already lent yields nullptr, and the caller then prepares its own.
    Kept& k = kept_[sql.toStdString()];
    if (k.lent)
        return nullptr;
    k.lent = true;
    return &k;
}

void SqliteConnection::fail(int rc, const char* source, const QString& what) const {
    // An injected failure never reached the engine, whose last message is then about something else.
    const bool fromEngine = db_ && sqlite3_extended_errcode(db_) == rc;
    const QString message = QString::fromUtf8(fromEngine ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    throw RuntimeError(numberFor(rc, path_), QString::fromLatin1(source),
                       QStringLiteral("%1 (%2, database '%3').").arg(message, what, path_));
}

Query::Query(const SqliteConnection& connection, const Statement& statement, const char* source)
    : connection_(connection), name_(statement.name), source_(source) {
    // fromRawData wraps the constant text without copying it, with its length taken from strlen.
    prepare(QByteArray::fromRawData(statement.sql, qsizetype(std::strlen(statement.sql))), 0);
}

Query::Query(const SqliteConnection& connection, const char* name, const QString& sql, const char* source)
    : connection_(connection), name_(name), source_(source) {
    prepare(sql.toUtf8(), 0);
}

Query::Query(const SqliteConnection& connection, const char* name, const QByteArray& sql, const char* source, Kept)
    : connection_(connection), name_(name), source_(source) {
    // There are three cases. A kept statement is reused as is. An entry lent without a statement
    // yet is prepared persistent and stored. A nullptr gives a private statement that the
    // destructor finalises.
    kept_ = connection_.lend(sql);
    if (kept_ && kept_->stmt) {
        stmt_ = kept_->stmt;
        return;
    }
    try {
        prepare(sql, kept_ ? SQLITE_PREPARE_PERSISTENT : 0);
    } catch (...) {
        // A failed prepare hands the entry back, so the text can be lent again.
        if (kept_)
            kept_->lent = false;
        throw;
    }
    if (kept_)
        kept_->stmt = stmt_;
}

Query::~Query() {
    // The destructor body runs before texts_ is destroyed, so the bound bytes outlive the
    // statement's use of them. The next borrower of the statement relies on this reset and on the
    // cleared bindings.
    if (kept_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        kept_->lent = false;
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Query::prepare(const QByteArray& utf8, unsigned flags) {
    const char* tail = nullptr;
    // The text's size is passed, so the text needs no terminating zero; tail points just past the
    // first statement.
    const int rc = sqlite3_prepare_v3(connection_.handle(), utf8.constData(), int(utf8.size()), flags, &stmt_, &tail);
    if (rc != SQLITE_OK)
        connection_.fail(rc, source_, QString::fromLatin1(name_));
    // One statement per Query: a second one in the text would otherwise be silently dropped.
    if (stmt_ == nullptr || !QByteArray(tail, utf8.constData() + utf8.size() - tail).trimmed().isEmpty()) {
        // Thrown from the constructor: the destructor will not run to finalise it.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw RuntimeError(dberr::Engine, QString::fromLatin1(source_),
                           QStringLiteral("Not exactly one SQL statement (%1).").arg(QString::fromLatin1(name_)));
    }
}

void Query::bindNull(int index) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        connection_.fail(rc, source_, QString::fromLatin1(name_));
}

void Query::bindText(int index, const QString& value) {
    texts_.push_back(value.toUtf8());
    const QByteArray& utf8 = texts_.back();
    // An empty text stays an empty text, never a NULL.
    const char* data = utf8.isNull() ? "" : utf8.constData();
    // Bound where it lies: the Query holds the bytes until the statement is reset or finalised.
    if (const int rc = sqlite3_bind_text64(stmt_, index, data, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
        rc != SQLITE_OK)
        connection_.fail(rc, source_, QString::fromLatin1(name_));
}

void Query::bindInteger(int index, std::int64_t value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        connection_.fail(rc, source_, QString::fromLatin1(name_));
}

void Query::bindDouble(int index, double value) {
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        connection_.fail(rc, source_, QString::fromLatin1(name_));
}

bool Query::step() {
    // The fault hook is asked by the statement's name before each step; an injected code skips the
    // engine.
    int rc = DatabaseFaults::check(name_);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, injected or real, raises through fail, which never returns.
    connection_.fail(rc, source_, QString::fromLatin1(name_));
}

void Query::run() {
    // Any rows are stepped over and discarded.
    while (step()) {
    }
}

int Query::columnCount() const {
    return sqlite3_column_count(stmt_);
}

bool Query::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Query::text(int column) const {
    // column_text is called before column_bytes, so the byte count is that of the UTF-8 text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

std::int64_t Query::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QVariant Query::value(int column) const {
    // Follows each value's storage class rather than the declared column type; NULL and any other
    // class give an invalid QVariant.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                          sqlite3_column_bytes(stmt_, column));
    default:
        return QVariant();
    }
}

} // namespace vellumo
