/*
 * Checks StoreUpgrades: a file with the unnumbered schema kept here, or in the old format, is
 * opened through MessageStore::openMessages and must end at CurrentVersion with every row and the
 * same columns as a store made today. Partial upgrades are built by marking the file Unnumbered
 * and running a prefix of StoreUpgrades::Steps, so every numbered start is covered. The failure
 * tests run their own step lists, ending in a step that throws or a statement made to fail, and
 * require the file unchanged byte for byte and a later upgrade to succeed. Files of a newer
 * program must be refused with no journal or backup left beside them.
 */
#include "app/store/store_upgrades.h"

#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/sqlite_connection.h"
#include "tests/support/sample_messages.h"
#include "tests/support/scoped_database_fault.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumo {
namespace {

// The tables as the files written before the numbering hold them (version 1), kept here as they
// were: the steps must bring exactly these to the current schema.
constexpr const char* UnnumberedSchema[] = {
    "CREATE TABLE Recived (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, \"FROM\" TEXT, \"TO\" TEXT, "
    "OnDate TEXT, ReceiptDate DATETIME, Text TEXT, RTF TEXT)",
    "CREATE INDEX RecivedReceiptDate ON Recived (ReceiptDate)",
    "CREATE TABLE Sended (\"FROM\" TEXT, \"TO\" TEXT, OnDate TEXT, SendedDate DATETIME, Text TEXT, RTF TEXT)",
    "CREATE INDEX SendedSendedDate ON Sended (SendedDate)",
};

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StoreUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store file sits in the folder that openMessages is given, so the folder's store and
        // path are the same file.
        path = dir.filePath(QString::fromLatin1(MessageStore::MessageDatabase));
    }

    // A store of the given format text and the tables of version 1, with two messages received (a
    // third deleted) and one sent.
    void makeUnnumbered(const QString& format) {
        // The format text "4.0" makes a file of the current format; any other text makes one of
        // the old format.
        Database db = Database::create(path, format);
        for (const char* definition : UnnumberedSchema)
            db.define(definition);
        test::addSampleMessages(db);
    }

    // The rows, as "counter:sender", then the sent rows' recipients.
    QStringList rows() {
        Database db = Database::open(path);
        QStringList out;
        auto rs = db.openRecordset(StoreStatements::SelectRecived);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << QString("%1:%2:%3").arg(rs->field("Compteur").toLongLong()).arg(rs->text("FROM"), rs->text("RTF"));
        auto sent = db.openRecordset(StoreStatements::SendedTable);
        for (sent->moveFirst(); !sent->eof(); sent->moveNext())
            out << sent->text("TO");
        return out;
    }

    static QStringList columns(const QString& file) {
        Database db = Database::open(file);
        // Both tables' columns in the order the store reports them, so the comparison with a fresh
        // store checks order as well as names.
        return db.openRecordset("Recived")->fieldNames() + db.openRecordset("Sended")->fieldNames();
    }

    QTemporaryDir dir;
    QString path;
    // Two received rows, counters 1 and 2, followed by the recipient of the single sent row.
    const QStringList expectedRows{QString::fromLatin1("1:A:{\\rtf1 \xe9}"), QString::fromLatin1("2:B:{\\rtf1 \xe9}"),
                                   "X;"};
};

// Start versions: the old format, a file of before the numbering, and every numbered version.
struct StartVersion {
    std::string name;
    const char* format;
    int numbered; // 0: the file carries no number; n: brought to version n by the first steps
};

void PrintTo(const StartVersion& c, std::ostream* os) {
    *os << c.name;
}

std::vector<StartVersion> startVersions() {
    // Two old-format starts and an unnumbered 4.0 file with no number set, followed by one case
    // for every version from Unnumbered to CurrentVersion.
    std::vector<StartVersion> out{{"OldFormat", "3.0", 0}, {"OldFormatJet10", "1.0", 0}, {"Unnumbered", "4.0", 0}};
    for (int v = StoreUpgrades::Unnumbered; v <= StoreUpgrades::CurrentVersion; ++v)
        out.push_back({"Version" + std::to_string(v), "4.0", v});
    return out;
}

class UpgradeFrom : public StoreUpgradeTest, public ::testing::WithParamInterface<StartVersion> {};

TEST_P(UpgradeFrom, OpensAtTheCurrentVersionWithEveryRow) {
    const StartVersion& start = GetParam();
    makeUnnumbered(start.format);
    if (start.numbered > 0) {
        // Marks the file Unnumbered, then runs the first numbered-1 steps. For numbered 3 the
        // first two steps run, and the assertion requires the file then to read as version 3.
        Database::open(path).setUserVersion(StoreUpgrades::Unnumbered);
        StoreUpgrades::upgrade(path, std::span(StoreUpgrades::Steps).first(std::size_t(start.numbered - 1)));
        ASSERT_EQ(StoreUpgrades::versionOf(path), start.numbered);
    }
    const bool old = QString(start.format) != "4.0";
    // versionOf reports OldFormat exactly when the format text is not "4.0".
    ASSERT_EQ(StoreUpgrades::versionOf(path) == StoreUpgrades::OldFormat, old);
    const QByteArray original = bytesOf(path);

    // Opening runs the upgrade, and the store is closed at once so the checks below read the file
    // from disk.
    MessageStore::openMessages(dir.path()).close();

    EXPECT_EQ(StoreUpgrades::versionOf(path), StoreUpgrades::CurrentVersion);
    EXPECT_EQ(Database::open(path).userVersion(), StoreUpgrades::CurrentVersion);
    EXPECT_EQ(rows(), expectedRows);
    // The tables are those of a store made today, whatever the road.
    const QString fresh = dir.filePath("fresh.dbo");
    // A store created now, in the same folder, for comparing columns.
    MessageStore::createFile(fresh, MessageStore::Kind::Messages);
    EXPECT_EQ(columns(path), columns(fresh));
    // The old format's file is kept beside it; nothing else makes a backup.
    EXPECT_EQ(QFile::exists(path + ".DB"), old);
    if (old) {
        EXPECT_EQ(bytesOf(path + ".DB"), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFrom, ::testing::ValuesIn(startVersions()),
                         [](const auto& info) { return info.param.name; });

TEST_F(StoreUpgradeTest, FreshStoresAreWrittenAtTheCurrentVersion) {
    MessageStore::createFile(path, MessageStore::Kind::Messages);
    EXPECT_EQ(StoreUpgrades::versionOf(path), StoreUpgrades::CurrentVersion);
}

// A step list of a next version: one column added, then a step that fails.
void addSubject(Database& db) {
    db.define("ALTER TABLE Recived ADD COLUMN Subject TEXT");
}
void failing(Database&) {
    throw RuntimeError(dberr::DiskError, "test", "The step fails.");
}
// Step 2 adds a column before step 3 throws, so that column must be undone along with the rest.
// NextSteps is the same list without the failing step and reaches version 3.
constexpr StoreUpgrades::Step FailingSteps[] = {{1, &StoreUpgrades::numberTheStore}, {2, &addSubject}, {3, &failing}};
constexpr StoreUpgrades::Step NextSteps[] = {{1, &StoreUpgrades::numberTheStore}, {2, &addSubject}};

struct FailPoint {
    const char* name;
    std::span<const StoreUpgrades::Step> steps;
    const char* fault; // a statement made to fail, or nullptr
};

void PrintTo(const FailPoint& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeFailure : public StoreUpgradeTest, public ::testing::WithParamInterface<FailPoint> {};

TEST_P(UpgradeFailure, LeavesTheFileAsItWas) {
    makeUnnumbered("4.0");
    const QByteArray original = bytesOf(path);
    {
        // Left empty when the case names no statement, so nothing is armed.
        std::optional<test::ScopedDatabaseFault> fault;
        if (GetParam().fault)
            fault.emplace(GetParam().fault);
        // Both a throwing step and a failed statement must surface as RuntimeError.
        EXPECT_THROW(StoreUpgrades::upgrade(path, GetParam().steps), RuntimeError);
        if (fault) {
            EXPECT_TRUE(fault->fired());
        }
    }
    // Unchanged bytes, still Unnumbered and no Subject column: the column added by step 2 was
    // undone with the rest.
    EXPECT_EQ(bytesOf(path), original);
    EXPECT_EQ(StoreUpgrades::versionOf(path), StoreUpgrades::Unnumbered);
    EXPECT_FALSE(columns(path).contains("Subject"));
    EXPECT_EQ(rows(), expectedRows);
    // Once the fault is gone the next open upgrades.
    StoreUpgrades::upgrade(path, NextSteps);
    EXPECT_EQ(StoreUpgrades::versionOf(path), 3);
    EXPECT_TRUE(columns(path).contains("Subject"));
    EXPECT_EQ(rows(), expectedRows);
}

INSTANTIATE_TEST_SUITE_P(Points, UpgradeFailure,
                         ::testing::Values(FailPoint{"AStepRaises", FailingSteps, nullptr},
                                           FailPoint{"WritingTheNumber", NextSteps, "WriteUserVersion"},
                                           FailPoint{"Committing", NextSteps, "Commit"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NewerFile {
    const char* name;
    const char* format;
    int numbered;
};

void PrintTo(const NewerFile& c, std::ostream* os) {
    *os << c.name;
}

class NewerStore : public StoreUpgradeTest, public ::testing::WithParamInterface<NewerFile> {};

TEST_P(NewerStore, IsRefusedAndLeftUntouched) {
    makeUnnumbered(GetParam().format);
    if (GetParam().numbered > 0)
        Database::open(path).setUserVersion(GetParam().numbered);
    const QByteArray original = bytesOf(path);
    try {
        // Opening must throw; reaching the next line means the newer store was accepted.
        MessageStore::openMessages(dir.path());
        ADD_FAILURE() << "a store of a newer program was opened";
    } catch (const RuntimeError& e) {
        EXPECT_TRUE(e.description().contains("newer version")) << e.description().toStdString();
    }
    EXPECT_EQ(bytesOf(path), original);
    // Neither a "-wal" journal nor a backup may be left beside the refused file.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + ".DB"));
}

// A file is newer either through a number above CurrentVersion or through the format text "5.0".
INSTANTIATE_TEST_SUITE_P(Files, NewerStore,
                         ::testing::Values(NewerFile{"NumberedAboveCurrent", "4.0", StoreUpgrades::CurrentVersion + 1},
                                           NewerFile{"NewerFormatText", "5.0", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumo
