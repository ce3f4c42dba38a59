// store_bench: rows per second added to table Recived the way the receive handler adds them (one
// add, six fields, update, move last; one commit per row), with a 1 KiB text and a 4 KiB RTF body,
// beside the yardstick: raw SQLite adding the same rows to the same kind of file with one statement
// prepared once, its texts already in UTF-8. Both run with the store's durability settings (WAL,
// synchronous FULL) and with synchronous NORMAL, where the commit no longer waits for the disk and
// the layer's own CPU shows. Rounds alternate between the two (and an older build's store_bench, given
// with --before, whose figures are read from its output), so that a loaded machine weighs on each
// alike; the medians are printed, with the CPU time per row of this process and the load average.
//
// The files live in temporary folders under the given folder (default: the current one), so that it
// measures the disk the program would use.
//
// Usage: store_bench [rows] [folder] [--full-rows N] [--rounds N] [--before STORE_BENCH]
#include "app/store/message_store.h"
#include "app/store/store_statements.h"
#include "bench/common/figures.h"
#include "platform/runtime/local_clock.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

using vellumo::Database;
using vellumo::MessageStore;
using vellumo::bench::loadAverage;
using vellumo::bench::median;

struct Figure {
    double rowsPerSecond = 0;
    double cpuMicrosPerRow = 0;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const QString text(1024, u't');
const QString rtf = QStringLiteral("{\\rtf1\\ansi ") + QString(4096 - 13, u'r') + u'}';

// A fresh, empty message store in its own temporary folder.
struct Store {
    explicit Store(const QString& folder) : dir(QDir(folder).filePath("store-bench-XXXXXX")) {
        path = QDir(dir.path()).filePath(MessageStore::MessageDatabase);
        MessageStore::createFile(path, MessageStore::Kind::Messages);
    }
    QTemporaryDir dir;
    QString path;
};

template <typename Add> Figure measure(int rows, Add add) {
    QElapsedTimer timer;
    const double cpu0 = cpuSeconds();
    timer.start();
    for (int i = 0; i < rows; ++i)
        add();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {rows / seconds, (cpuSeconds() - cpu0) * 1e6 / rows};
}

Figure storeLayer(const QString& folder, int rows, Database::Durability durability) {
    Store store(folder);
    Database db = Database::open(store.path, durability);
    auto rs = db.openRecordset(vellumo::StoreStatements::SelectRecived);
    const Figure f = measure(rows, [&] {
        rs->addNew();
        rs->setField("FROM", "STATION-42");
        rs->setField("TO", "ME;");
        rs->setField("OnDate", "01/03/2026 à 10:00:00");
        rs->setField("ReceiptDate", vellumo::LocalClock::now());
        rs->setField("Text", text);
        rs->setField("RTF", rtf);
        rs->update();
        rs->moveLast();
    });
    if (rs->recordCount() != rows)
        std::fprintf(stderr, "store_bench: %d rows stored of %d\n", rs->recordCount(), rows);
    return f;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "store_bench: raw SQLite, %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

Figure rawSqlite(const QString& folder, int rows, Database::Durability durability) {
    Store store(folder);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(store.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), db, "WAL");
    check(sqlite3_exec(db,
                       durability == Database::Durability::Full ? "PRAGMA synchronous = FULL"
                                                                : "PRAGMA synchronous = NORMAL",
                       nullptr, nullptr, nullptr),
          db, "synchronous");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v3(db,
                             "INSERT INTO Recived (\"FROM\", \"TO\", OnDate, ReceiptDate, Text, RTF) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr),
          db, "prepare");
    const QByteArray text8 = text.toUtf8(), rtf8 = rtf.toUtf8();
    const QByteArray onDate = QStringLiteral("01/03/2026 à 10:00:00").toUtf8();
    const Figure f = measure(rows, [&] {
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::size_t n = std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
        sqlite3_bind_text(insert, 1, "STATION-42", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "ME;", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, onDate.constData(), int(onDate.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, when, int(n), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, text8.constData(), int(text8.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, rtf8.constData(), int(rtf8.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return f;
}

// An older build's store_bench: its FULL and NORMAL rows per second, read from its output.
std::optional<std::pair<double, double>> before(const QString& program, int rows, const QString& folder) {
    QProcess p;
    p.start(program, {QString::number(rows), folder});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "store_bench: %s did not run\n", qPrintable(program));
        return std::nullopt;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression full(QStringLiteral("FULL[^\\n]*?([0-9.]+) rows/s"));
    static const QRegularExpression normal(QStringLiteral("NORMAL[^\\n]*?([0-9.]+) rows/s"));
    const auto f = full.match(out), n = normal.match(out);
    if (!f.hasMatch() || !n.hasMatch())
        return std::nullopt;
    return std::pair{f.captured(1).toDouble(), n.captured(1).toDouble()};
}

struct Series {
    std::vector<double> rate, cpu;
    void add(const Figure& f) {
        rate.push_back(f.rowsPerSecond);
        cpu.push_back(f.cpuMicrosPerRow);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList positional;
    int fullRows = 300, rounds = 5;
    QString beforeProgram;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--full-rows" && i + 1 < args.size())
            fullRows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == "--before" && i + 1 < args.size())
            beforeProgram = args[++i];
        else
            positional << args[i];
    }
    const int rows = !positional.isEmpty() ? positional[0].toInt() : 2000;
    const QString folder = positional.size() > 1 ? positional[1] : QDir::currentPath();
    if (rows <= 0 || fullRows <= 0 || rounds <= 0) {
        std::fprintf(stderr,
                     "usage: store_bench [rows] [folder] [--full-rows N] [--rounds N] [--before STORE_BENCH]\n");
        return 2;
    }
    const double loadBefore = loadAverage();
    Series rawFull, rawNormal, layerFull, layerNormal;
    std::vector<double> beforeFull, beforeNormal;
    try {
        for (int r = 0; r < rounds; ++r) {
            // Each round in the other order, so that neither side always runs on a warmer disk.
            const bool rawFirst = r % 2 == 0;
            for (const auto durability : {Database::Durability::Full, Database::Durability::Normal}) {
                const bool full = durability == Database::Durability::Full;
                const int n = full ? fullRows : rows;
                Series& raw = full ? rawFull : rawNormal;
                Series& layer = full ? layerFull : layerNormal;
                if (rawFirst)
                    raw.add(rawSqlite(folder, n, durability));
                layer.add(storeLayer(folder, n, durability));
                if (!rawFirst)
                    raw.add(rawSqlite(folder, n, durability));
            }
            if (!beforeProgram.isEmpty()) {
                if (const auto b = before(beforeProgram, rows, folder)) {
                    beforeFull.push_back(b->first);
                    beforeNormal.push_back(b->second);
                }
            }
        }
    } catch (const vellumo::RuntimeError& e) {
        std::fprintf(stderr, "store_bench: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("Recived adds of 1 KiB text + 4 KiB RTF, one commit each, in %s: %d rounds alternating, medians; "
                "load average %.1f -> %.1f\n",
                qPrintable(QDir(folder).absolutePath()), rounds, loadBefore, loadAverage());
    std::printf("                                   FULL (%4d rows)             NORMAL (%5d rows)\n", fullRows, rows);
    std::printf("                                   rows/s   CPU us/row           rows/s   CPU us/row\n");
    const double rf = median(rawFull.rate), rn = median(rawNormal.rate);
    std::printf("  raw SQLite, one statement       %8.0f   %8.1f           %8.0f   %8.1f\n", rf, median(rawFull.cpu),
                rn, median(rawNormal.cpu));
    const double lf = median(layerFull.rate), ln = median(layerNormal.rate);
    std::printf("  store layer (this build)        %8.0f   %8.1f           %8.0f   %8.1f\n", lf, median(layerFull.cpu),
                ln, median(layerNormal.cpu));
    std::printf("    ratio to raw SQLite            %6.2f x                      %6.2f x   (goal >= 0.95 x)\n", lf / rf,
                ln / rn);
    if (!beforeProgram.isEmpty()) {
        const double bf = median(beforeFull), bn = median(beforeNormal);
        std::printf("  store layer (before: %s, %zu runs of %d rows each)\n", qPrintable(beforeProgram),
                    beforeNormal.size(), rows);
        std::printf("                                  %8.0f                      %8.0f\n", bf, bn);
        std::printf("    ratio to raw SQLite            %6.2f x                      %6.2f x\n", bf / rf, bn / rn);
    }
    std::printf("  durable (FULL) goal: >= 1000 rows/s\n");
    return 0;
}
