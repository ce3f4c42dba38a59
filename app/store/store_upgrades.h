#pragma once
// StoreUpgrades: brings the message store "Vellumo.dbo" up to the version this program writes, when
// the station opens it. The version is a number, kept in the file beside its format text:
//
//   version  the file                                       brought up by
//   0        an older format (StoreFormat.Version 1.0-3.9)  step 0, modMDBConvert: the whole file
//                                                           copied into a fresh one of the current
//                                                           version (the old file kept as ".DB", put
//                                                           back under its name on failure)
//   1        StoreFormat.Version 4.x, user version 0 or 1   Steps, from the file's version on, all in
//            (the files written before the numbering)      one transaction with the writing of the
//   2..      StoreFormat.Version 4.x, user version n        new number; a failure rolls them all back
//
// A file numbered above CurrentVersion, or of a format text above 4.9, was written by a newer
// program: it is refused (RuntimeError) and left as it is. A file whose version cannot be read, or
// lies between the known ones, is left as it is (its opening says what is wrong with it). A fresh
// store (template, missing template, conversion) is written at CurrentVersion from the schema of
// StoreStatements, which therefore always holds the tables as the last step leaves them.
//
// Adding a column: put it into the table's CREATE text in StoreStatements (fresh files), add the
// ALTER TABLE text beside it, and add a step running that text at the end of Steps (files already
// there). CurrentVersion follows from Steps.

#include "platform/store/database.h"

#include <QString>

#include <iterator>
#include <span>

namespace vellumo::StoreUpgrades {

// One step: brings the tables of a store at version `from` to version from + 1. It runs inside the
// transaction of the upgrade and raises RuntimeError to abandon it.
struct Step {
    int from;
    void (*run)(Database& db);
};

inline constexpr int OldFormat = 0;
inline constexpr int Unnumbered = 1;
// Not a store of a known format, or of one between the known ones: never upgraded.
inline constexpr int Unreadable = -1;

// The steps.
void numberTheStore(Database& db);

// In order, one per version from Unnumbered on.
inline constexpr Step Steps[] = {
    {1, &numberTheStore},
};

inline constexpr int CurrentVersion = std::end(Steps)[-1].from + 1;

// The version of the store at path: OldFormat, Unnumbered..., Unreadable, or a number above
// CurrentVersion for a store of a newer program.
int versionOf(const QString& path);
// The version that steps bring a store to.
int versionAfter(std::span<const Step> steps);
// Brings the store at path to versionAfter(steps). Raises RuntimeError when the store is newer or a
// step fails; the file is as it was then. A failed conversion of the old format leaves the old file
// as it was, without an error (it is opened as it is).
void upgrade(const QString& path, std::span<const Step> steps = Steps);

} // namespace vellumo::StoreUpgrades
