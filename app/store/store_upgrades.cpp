/*
 * Works out the numbered version of a store file and runs the upgrade steps from that version.
 * versionOf folds modMDBConvert's format text and the file's user version into one number. upgrade
 * converts an old format first, reads the version again, refuses a newer file, and runs the
 * remaining steps together with the new user version in a single transaction. Steps is checked at
 * compile time to be numbered one by one from Unnumbered.
 */
#include "app/store/store_upgrades.h"

#include "app/store/mod_mdb_convert.h"
#include "platform/runtime/runtime_error.h"
#include "platform/store/sqlite_connection.h"

#include <algorithm>
#include <limits>

namespace vellumo::StoreUpgrades {

namespace {

constexpr char source[] = "StoreUpgrades";
// Every format text from 4.0 to 4.9 is the current table format; the numbers tell its versions apart.
constexpr float CurrentFormatLow = 4.0f, CurrentFormatHigh = 4.9f;
// This lies above any CurrentVersion, so upgrade's version > current test refuses such a file.
constexpr int NewerFormat = std::numeric_limits<int>::max();

// The one step from 1 passes, since steps[0].from equals Unnumbered + 0. An empty list fails, so
// CurrentVersion always has a last step to count from.
constexpr bool numberedInOrder(std::span<const Step> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].from != Unnumbered + int(i))
            return false;
    }
    return !steps.empty();
}
static_assert(numberedInOrder(Steps), "each step brings one version to the next, from Unnumbered on");

} // namespace

// The files written before the numbering hold the tables of version 1 exactly; numbering them is all
// there is to do.
void numberTheStore(Database&) {}

// With the single step from 1, a store ends at version 2.
int versionAfter(std::span<const Step> steps) {
    return steps.empty() ? Unnumbered : steps.back().from + 1;
}

int versionOf(const QString& path) {
    const float format = modMDBConvert::GetDatabaseVersion(path);
    if (modMDBConvert::SourceEngineType(format) != 0)
        return OldFormat;
    if (format > CurrentFormatHigh)
        return NewerFormat;
    if (format < CurrentFormatLow)
        return Unreadable;
    try {
        // A user version of 0, from files written before the numbering, is raised to Unnumbered,
        // so 0 and 1 both start at step 1.
        return std::max(Unnumbered, Database::inspect(path).userVersion());
    } catch (const RuntimeError&) {
        return Unreadable;
    }
}

void upgrade(const QString& path, std::span<const Step> steps) {
    int version = versionOf(path);
    if (version == OldFormat) {
        // A failed conversion returns without an error, and the file is opened as it is.
        if (!modMDBConvert::ConvertDatabase(path))
            return;
        // Read again so that the converted file is judged by what the conversion wrote.
        version = versionOf(path);
    }
    if (version == Unreadable)
        return;
    const int current = versionAfter(steps);
    if (version > current)
        throw RuntimeError(dberr::NotADatabase, source,
                           QStringLiteral("The message store '%1' was written by a newer version of the program, "
                                          "which this one cannot read. The file is left as it is.")
                               .arg(path));
    if (version == current)
        return;
    Database db = Database::open(path);
    db.inTransaction([&] {
        for (const Step& step : steps) {
            // A store at 1 runs the step from 1, and one at 2 runs none. The user version is set
            // in the same transaction, so a failing step rolls back the number too.
            if (step.from >= version)
                step.run(db);
        }
        db.setUserVersion(current);
    });
}

} // namespace vellumo::StoreUpgrades
