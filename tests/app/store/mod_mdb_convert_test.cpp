/*
 * Checks modMDBConvert: GetDatabaseVersion reads the leading number of a store's version text, and
 * ConvertDatabase rewrites a store of a known older version into version "4.0", keeping the old
 * file unchanged as the ".DB" backup. The fixture builds such a store with the message schema and
 * the sample messages, records its bytes, and reads the Recived rows back as "counter:sender". The
 * tests cover which versions are converted, files that are not stores, a store held open by
 * another handle, and a fault injected at each conversion step. After a fault the old file must be
 * back under its name, and a later call must convert.
 */
#include "app/store/mod_mdb_convert.h"

#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "platform/store/database.h"
#include "tests/support/sample_messages.h"
#include "tests/support/scoped_database_fault.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

// Returns an empty array for a missing or unreadable file.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Vellumo.dbo");
        // The backup is the store path with ".DB" appended.
        backup = path + ".DB";
    }

    // A store of an older version: the same tables, three messages of which the newest was deleted.
    void makeStore(const QString& version) {
        {
            // db goes out of scope at the end of the block, before the file's bytes are read.
            Database db = Database::create(path, version);
            for (const char* definition : StoreStatements::MessageSchema)
                db.define(definition);
            test::addSampleMessages(db);
        }
        original = bytesOf(path);
        // An empty original would compare equal to the empty array bytesOf returns for a missing
        // file, so the byte checks would prove nothing.
        ASSERT_FALSE(original.isEmpty());
    }

    QStringList senders() {
        // Opens the file anew on each call, so it reads what is on disk after ConvertDatabase.
        auto rs = Database::open(path).openRecordset(StoreStatements::SelectRecived);
        QStringList out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << QString("%1:%2").arg(rs->field("Compteur").toLongLong()).arg(rs->text("FROM"));
        return out;
    }

    QTemporaryDir dir;
    QString path, backup;
    QByteArray original;
};

TEST_F(ConvertTest, OlderStoreIsCopiedIntoTheCurrentFormatAndKeptAsBackup) {
    makeStore("3.0");
    EXPECT_FLOAT_EQ(modMDBConvert::GetDatabaseVersion(path), 3.0f);
    EXPECT_TRUE(modMDBConvert::ConvertDatabase(path));
    // The backup must be byte for byte the file as it was before conversion.
    EXPECT_EQ(bytesOf(backup), original);
    EXPECT_EQ(Database::open(path).version(), "4.0");
    // Counters 1 and 2 survive; 3 belongs to the sample row that was deleted.
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B"}));
    {
        Database db = Database::open(path);
        auto rs = db.openRecordset(StoreStatements::SelectRecived);
        rs->moveLast();
        EXPECT_EQ(rs->text("RTF"), QString::fromLatin1("{\\rtf1 \xe9}"));
        EXPECT_EQ(rs->dateTime("ReceiptDate"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(db.openRecordset("Sended")->recordCount(), 1);
        // Adds a row after conversion to see which counter the converted table hands out next.
        rs->addNew();
        rs->setField("FROM", "D");
        rs->update();
    }
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B", "4:D"})); // 3 was used once: never again
    // The intermediate ".new" file must not be left behind.
    EXPECT_FALSE(QFile::exists(path + ".new"));
    // Converted once, left alone from then on.
    const QByteArray converted = bytesOf(path);
    // A second call on a "4.0" store returns true without touching the file.
    EXPECT_TRUE(modMDBConvert::ConvertDatabase(path));
    EXPECT_EQ(bytesOf(path), converted);
}

TEST_F(ConvertTest, AnEarlierBackupIsReplaced) {
    // A stale backup exists before the store is made, and conversion must overwrite it with the
    // original bytes.
    QFile old(backup);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier backup");
    old.close();
    makeStore("2.0");
    EXPECT_TRUE(modMDBConvert::ConvertDatabase(path));
    EXPECT_EQ(bytesOf(backup), original);
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B"}));
}

// converts says whether a backup and version "4.0" are expected; result is the expected return of
// ConvertDatabase. "4.0" and "4.9" return true without converting.
struct VersionCase {
    const char* name;
    const char* version;
    bool converts;
    bool result;
};

// Gives gtest the case's name to print instead of a dump of the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertVersion : public ConvertTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ConvertVersion, ConvertsOnlyTheKnownOlderVersions) {
    makeStore(GetParam().version);
    EXPECT_EQ(modMDBConvert::ConvertDatabase(path), GetParam().result);
    EXPECT_EQ(QFile::exists(backup), GetParam().converts);
    if (GetParam().converts)
        EXPECT_EQ(Database::open(path).version(), "4.0");
    else
        EXPECT_EQ(bytesOf(path), original);
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B"}));
}

// "1.5" and "2.95" lie between accepted older values yet are refused, as are "5.0", "beta" and the
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Versions, ConvertVersion,
    ::testing::Values(VersionCase{"Jet10", "1.0", true, true}, VersionCase{"Jet11", "1.1", true, true},
                      VersionCase{"Jet20", "2.0", true, true}, VersionCase{"Jet29", "2.9", true, true},
                      VersionCase{"Jet30", "3.0", true, true}, VersionCase{"Jet39", "3.9", true, true},
                      VersionCase{"Current", "4.0", false, true}, VersionCase{"Current49", "4.9", false, true},
                      VersionCase{"Between1", "1.5", false, false}, VersionCase{"Between2And3", "2.95", false, false},
                      VersionCase{"Newer", "5.0", false, false}, VersionCase{"NoNumber", "beta", false, false},
                      VersionCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertVersionText, LeadingNumberOfTheText) {
    QTemporaryDir dir;
    const struct {
        const char* text;
        float value;
    } cases[] = {{"3.0", 3.0f}, {" 4.0", 4.0f}, {"3.5 beta", 3.5f}, {"1.1", 1.1f}, {"x3", 0.0f}, {"", 0.0f}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file, named by its index.
        const QString path = dir.filePath(QString::number(n++));
        Database::create(path, c.text);
        EXPECT_FLOAT_EQ(modMDBConvert::GetDatabaseVersion(path), c.value) << c.text;
    }
    EXPECT_EQ(modMDBConvert::GetDatabaseVersion(dir.filePath("missing")), 0.0f);
}

TEST_F(ConvertTest, FilesThatAreNotStoresAreLeftAlone) {
    // A missing path returns false and no file is created.
    EXPECT_FALSE(modMDBConvert::ConvertDatabase(path)); // missing
    EXPECT_FALSE(QFile::exists(path));
    // Two contents: 4200 bytes made of the 21-character phrase repeated 200 times, and an empty
    // file. Both read as version 0 and stay byte for byte as written.
    for (const QByteArray& content : {QByteArray("not a database at all").repeated(200), QByteArray()}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        EXPECT_EQ(modMDBConvert::GetDatabaseVersion(path), 0.0f);
        EXPECT_FALSE(modMDBConvert::ConvertDatabase(path));
        EXPECT_EQ(bytesOf(path), content);
        EXPECT_FALSE(QFile::exists(backup));
    }
}

TEST_F(ConvertTest, AStoreOpenElsewhereIsNotMovedAway) {
    makeStore("3.0");
    // other stays open across the call. Its added row gets counter 4 and is still there
    // afterwards, so nothing was moved.
    Database other = Database::open(path); // its journal, beside the file, may hold rows
    auto rs = other.openRecordset(StoreStatements::SelectRecived);
    rs->addNew();
    rs->setField("FROM", "D");
    rs->update();
    EXPECT_FALSE(modMDBConvert::ConvertDatabase(path));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B", "4:D"}));
}

// step names the fault point, and occurrence says which call of it fails.
struct FailPoint {
    const char* name;
    const char* step;
    int occurrence;
};

void PrintTo(const FailPoint& c, std::ostream* os) {
    *os << c.name;
}

class ConvertFailure : public ConvertTest, public ::testing::WithParamInterface<FailPoint> {};

TEST_P(ConvertFailure, PutsTheOldFileBackUnderItsName) {
    makeStore("3.0");
    {
        // The fault lives only in this block, so the retry below runs without it.
        test::ScopedDatabaseFault fault(GetParam().step, GetParam().occurrence);
        EXPECT_FALSE(modMDBConvert::ConvertDatabase(path));
        // fired confirms that the failure came from the injected fault and not from elsewhere.
        EXPECT_TRUE(fault.fired());
    }
    EXPECT_EQ(bytesOf(path), original);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(path + ".new"));
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B"}));
    // Once the fault is gone the next start converts.
    EXPECT_TRUE(modMDBConvert::ConvertDatabase(path));
    EXPECT_EQ(senders(), QStringList({"1:A", "2:B"}));
}

// "open" comes once for reading the version, then for the fresh file.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConvertFailure,
    ::testing::Values(FailPoint{"CreatingTheFreshFile", "open", 2}, FailPoint{"DefiningTheTables", "Definition", 2},
                      FailPoint{"AttachingTheOldFile", "AttachSource", 1}, FailPoint{"CopyingRows", "CopyRows", 2},
                      FailPoint{"KeepingCounters", "RaiseSequences", 1}, FailPoint{"Committing", "Commit", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumo
