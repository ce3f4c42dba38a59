/*
 * Maps a table's columns to storage kinds and converts values between Qt types and what SQLite
 * stores. load reads the table's name and columns once, and columnIndex then finds a field by
 * name. bind passes a value through storage, which checks it against the column's kind and yields
 * a long long, a double, a QString or null, and then bindStorage binds that result. Dates are
 * written as local text in one fixed form by dateText, and read turns such text back into a
 * QDateTime for date columns.
 */
#include "platform/store/table_schema.h"

#include "platform/runtime/local_clock.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/database_statements.h"
#include "platform/store/sqlite_connection.h"

namespace vellumo {

namespace {

// The one form that dates are stored and parsed in: seconds are the finest part kept, so
// milliseconds are lost on write.
const QString dateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Picks the kind by substring of the upper-cased declared type, first match wins: "bigint" is
// Integer, "DATETIME" and "TIMESTAMP" are DateTime, "double precision" is Real, and "VARCHAR" or
// an empty type falls to Text.
ColumnInfo::Kind kindOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(u"INT"))
        return ColumnInfo::Kind::Integer;
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return ColumnInfo::Kind::DateTime;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return ColumnInfo::Kind::Real;
    return ColumnInfo::Kind::Text;
}

// Marked noreturn so that the branches calling it need no value of their own.
[[noreturn]] void typeMismatch(const char* source) {
    throw RuntimeError(err::TypeMismatch, QString::fromLatin1(source), "Data type conversion error.");
}

} // namespace

// Doubles each embedded quote and wraps the result in quotes: a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

TableSchema TableSchema::load(const SqliteConnection& connection, const QString& table, const char* source) {
    TableSchema schema;
    {
        Query find(connection, DatabaseStatements::FindTable, source);
        find.bindText(1, table);
        if (!find.step())
            throw RuntimeError(dberr::TableNotFound, QString::fromLatin1(source),
                               QStringLiteral("Table '%1' not found in database '%2'.").arg(table, connection.path()));
        // The name as the lookup returns it, not the caller's spelling, is what the column query
        // binds and what later messages use.
        schema.name = find.text(0);
    }
    Query columns(connection, DatabaseStatements::TableColumns, source);
    columns.bindText(1, schema.name);
    int keys = 0;
    while (columns.step()) {
        // A column whose third result is above zero starts as a counter candidate. keys counts
        // them so the loop below can tell a lone key from a composite one: with two key columns,
        // keys is 2 and both lose the mark.
        ColumnInfo c{columns.text(0), kindOf(columns.text(1)), columns.integer(2) > 0};
        keys += c.counter ? 1 : 0;
        schema.columns.push_back(c);
    }
    // Only a lone INTEGER PRIMARY KEY is the rowid itself; a composite key is ordinary data.
    for (ColumnInfo& c : schema.columns)
        c.counter = c.counter && keys == 1 && c.kind == ColumnInfo::Kind::Integer;
    return schema;
}

// Searches linearly and returns the first case-insensitive match; an unknown field throws
// FieldNotFound rather than returning -1.
int TableSchema::columnIndex(const QString& field, const char* source) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Names of another length never match (the comparison folds one character at a time).
        if (columns[i].name.size() == field.size() && columns[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    throw RuntimeError(dberr::FieldNotFound, QString::fromLatin1(source),
                       QStringLiteral("Item '%1' not found in table '%2'.").arg(field, name));
}

QString TableSchema::dateText(const QDateTime& when) {
    // A time already at the local offset of its instant (LocalClock's, which is UTC's where the zone is
    // UTC) is written as it stands: converting it would ask the zone rules again for every row.
    const Qt::TimeSpec spec = when.timeSpec();
    const bool local =
        spec == Qt::LocalTime || ((spec == Qt::OffsetFromUTC || spec == Qt::UTC) &&
                                  LocalClock::keptOffsetAt(when.toMSecsSinceEpoch()) == when.offsetFromUtc());
    const QDateTime at = local ? when : when.toLocalTime();
    const QDate day = at.date();
    // Years outside 1 to 9999 do not fit the four digits below, so they go through Qt's formatter
    // instead.
    if (day.year() < 1 || day.year() > 9999)
        return at.toString(dateFormat);
    // The fixed form by hand: QDateTime::toString reads its pattern anew each time.
    const QTime time = at.time();
    char16_t text[19] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0, u'T', 0, 0, u':', 0, 0, u':', 0, 0};
    // Writes the last count digits of value from right to left, zero-padded: a month of 3 with
    // count 2 puts '0' at 5 and '3' at 6.
    auto digits = [&text](int at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    digits(0, day.year(), 4);
    digits(5, day.month(), 2);
    digits(8, day.day(), 2);
    digits(11, time.hour(), 2);
    digits(14, time.minute(), 2);
    digits(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

// Null or invalid values become an empty QVariant, which bindStorage binds as null. Any QDateTime
// or QDate becomes date text whatever the column kind, a QDate at its day's start. Other values
// are converted by kind, and any failed conversion throws TypeMismatch.
QVariant TableSchema::storage(const QVariant& value, ColumnInfo::Kind kind, const char* source) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        const QDateTime when = type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        if (!when.isValid())
            typeMismatch(source);
        return dateText(when);
    }
    if (type == QMetaType::QByteArray)
        typeMismatch(source); // bytes have no one meaning as text; callers pass QString
    bool ok = true;
    switch (kind) {
    case ColumnInfo::Kind::Integer: {
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            typeMismatch(source);
        return n;
    }
    case ColumnInfo::Kind::Real: {
        const double d = value.toDouble(&ok);
        if (!ok)
            typeMismatch(source);
        return d;
    }
    case ColumnInfo::Kind::DateTime: {
        // A text for a date field must already be a date of the file's form.
        const QDateTime when = QDateTime::fromString(value.toString(), dateFormat);
        if (!when.isValid())
            typeMismatch(source);
        return dateText(when);
    }
    case ColumnInfo::Kind::Text:
        break;
    }
    if (!value.canConvert<QString>())
        typeMismatch(source);
    return value.toString();
}

// Only the three types that storage produces are bound by value; anything else, including the
// empty QVariant, is bound as null.
void TableSchema::bindStorage(Query& query, int index, const QVariant& stored) {
    switch (stored.metaType().id()) {
    case QMetaType::LongLong:
        query.bindInteger(index, stored.toLongLong());
        break;
    case QMetaType::Double:
        query.bindDouble(index, stored.toDouble());
        break;
    case QMetaType::QString:
        query.bindText(index, stored.toString());
        break;
    default:
        query.bindNull(index);
        break;
    }
}

void TableSchema::bind(Query& query, int index, const QVariant& value, ColumnInfo::Kind kind, const char* source) {
    bindStorage(query, index, storage(value, kind, source));
}

// Undoes storage for date columns only: text in the stored form becomes a QDateTime, and text in
// any other form, like any non-text value, is returned unchanged.
QVariant TableSchema::read(const QVariant& stored, ColumnInfo::Kind kind) {
    if (kind != ColumnInfo::Kind::DateTime || stored.metaType().id() != QMetaType::QString)
        return stored;
    const QDateTime when = QDateTime::fromString(stored.toString(), dateFormat);
    return when.isValid() ? QVariant(when) : stored;
}

} // namespace vellumo
